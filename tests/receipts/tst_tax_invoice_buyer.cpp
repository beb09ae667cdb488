/*
 * Checks how the buyer on a tax invoice is read from JSON, kept in a short list of recent buyers
 * per store, and entered through the buyer dialog. All tests share the one PreferencesStore, which
 * is pointed at a temporary file once and emptied before each test. The list functions are called
 * directly; the dialog tests fill the fields found by object name, call proceed(), and read the
 * outcome back with RecentTaxBuyers::load().
 */
#include "app/core/preferences_store.h"
#include "app/receipts/buyer_tax_info.h"
#include "app/kit/app_toast.h"
#include "app/kit/scan_reader.h"
#include "app/receipts/tax_invoice_buyer_dialog.h"
#include "tests/support/scanner_keys.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

using app::BuyerTaxInfo;
using app::RecentTaxBuyers;

namespace {

// The head office flag and branch number keep their defaults, so a test about a branch sets both
// itself.
BuyerTaxInfo buyer(const QString &name, const QString &taxId, const QString &phone = QString())
{
    BuyerTaxInfo info;
    info.name = name;
    info.taxId = taxId;
    info.phone = phone;
    return info;
}

} // namespace

class TestTaxInvoiceBuyer : public QObject {
    Q_OBJECT

    QTemporaryDir _prefs;

private slots:
    // Qt Test runs this before the first init(), so the clear() there already works on the
    // temporary file.
    void initTestCase() { app::PreferencesStore::instance().setFilePath(_prefs.filePath(QStringLiteral("prefs.json"))); }
    // Several tests save under store "b1" and then expect exactly one buyer; one left by an
    // earlier test would break that count.
    void init() { app::PreferencesStore::instance().clear(); }

    void buyersReadTolerantlyFromJson()
    {
        // A tax id stored as a number is read as text, and a missing isHeadOffice means head
        // office.
        const BuyerTaxInfo bare = BuyerTaxInfo::fromJson(Json::parse(R"({"name":"ก","taxId":123})"));
        QCOMPARE(bare.taxId, QStringLiteral("123"));
        QVERIFY(bare.isHeadOffice);
        QCOMPARE(bare.branchNumber, QStringLiteral("00000"));
        const BuyerTaxInfo branch = BuyerTaxInfo::fromJson(Json::parse(R"({"name":"ก","isHeadOffice":false})"));
        QVERIFY(!branch.isHeadOffice);
        QCOMPARE(branch.branchNumber, QStringLiteral("00000"));
        // A value of the wrong type is not treated like a missing one: the text "true" reads as
        // false, while no key at all reads as true.
        QVERIFY(!BuyerTaxInfo::fromJson(Json::parse(R"({"isHeadOffice":"true"})")).isHeadOffice);
        // Both branch fields are moved off their defaults below, so the round trip cannot pass
        // merely because fromJson() fills in missing keys.
        BuyerTaxInfo full = buyer(QStringLiteral("บริษัท ก"), QStringLiteral("0105551234567"), QStringLiteral("0812345678"));
        full.isHeadOffice = false;
        full.branchNumber = QStringLiteral("00002");
        QCOMPARE(BuyerTaxInfo::fromJson(full.toJson()), full);
    }

    void theRecentListReplacesTheSameBuyerAndKeepsEight()
    {
        QList<BuyerTaxInfo> list;
        // Each buyer goes to the front, so the list ends up as 8, 7, 6 down to 1.
        for (int i = 1; i <= 8; ++i)
            list = RecentTaxBuyers::withBuyer(list, buyer(QStringLiteral("ลูกค้า %1").arg(i), QString::number(i)));
        QCOMPARE(list.size(), 8);
        // Same name and tax id: replaced with the new details and moved to the front.
        list = RecentTaxBuyers::withBuyer(list, buyer(QStringLiteral("ลูกค้า 3"), QStringLiteral("3"), QStringLiteral("02")));
        QCOMPARE(list.size(), 8);
        QCOMPARE(list.first().phone, QStringLiteral("02"));
        // The old entry has to go, not just move down: the order is now 3, 8, 7, 6, 5, 4, 2, 1.
        QCOMPARE(std::count_if(list.begin(), list.end(), [](const BuyerTaxInfo &b) { return b.taxId == QLatin1String("3"); }), 1);
        // Same tax id under another name stays apart; the ninth drops the oldest.
        list = RecentTaxBuyers::withBuyer(list, buyer(QStringLiteral("อีกชื่อ"), QStringLiteral("3")));
        QCOMPARE(list.size(), 8);
        QCOMPARE(list.first().name, QStringLiteral("อีกชื่อ"));
        // The new name goes before 3, 8, 7, 6, 5, 4, 2, 1 and pushes out the last of them, buyer
        // 1, which leaves buyer 2 at the end.
        QCOMPARE(list.last().name, QStringLiteral("ลูกค้า 2"));
        // Kept per store; unreadable entries are skipped.
        QVERIFY(RecentTaxBuyers::save(QStringLiteral("b1"), list));
        QCOMPARE(RecentTaxBuyers::load(QStringLiteral("b1")), list);
        QVERIFY(RecentTaxBuyers::load(QStringLiteral("b2")).isEmpty());
        // The key with nothing after its prefix is the one load() reads for an empty store id. The
        // first entry does not parse and the second parses but is no object, so only the third
        // counts.
        app::PreferencesStore::instance().setStringList(QStringLiteral("recent_tax_buyers_"),
                                                        {QStringLiteral("{bad"), QStringLiteral("[1]"),
                                                         QString::fromStdString(list.first().toJson().dump())});
        QCOMPARE(RecentTaxBuyers::load(QString()).size(), 1);
        // The cut is made by characters, not UTF-8 bytes: 20 of the 25 Thai letters stay, then
        // three dots.
        QCOMPARE(RecentTaxBuyers::chipLabel(QStringLiteral("ก").repeated(25)), QStringLiteral("ก").repeated(20) + "...");
    }

    void theFormRefusesABlankNameAndRemembersTheBuyer()
    {
        app::TaxInvoiceBuyerDialog form(QStringLiteral("b1"), std::nullopt);
        auto *name = form.findChild<QLineEdit *>(QStringLiteral("TaxInvoiceBuyerName"));
        auto *taxId = form.findChild<QLineEdit *>(QStringLiteral("TaxInvoiceBuyerTaxId"));
        auto *branch = form.findChild<QLineEdit *>(QStringLiteral("TaxInvoiceBuyerBranchNumber"));
        // Without a buyer to start from, the form stands at head office; the branch field exists
        // but is hidden and already holds the head office number.
        QVERIFY(branch->isHidden());
        QCOMPARE(branch->text(), QStringLiteral("00000"));
        // Spaces alone count as no name. proceed() then fills the error label and remembers
        // nobody.
        name->setText(QStringLiteral("   "));
        form.proceed();
        QCOMPARE(form.findChild<QLabel *>(QStringLiteral("TaxInvoiceBuyerNameError"))->text(), QStringLiteral("กรุณากรอกชื่อผู้ซื้อ"));
        QVERIFY(RecentTaxBuyers::load(QStringLiteral("b1")).isEmpty());

        // The tax id takes digits only, at most 13.
        QTest::keyClicks(taxId, QStringLiteral("01a0555123456789"));
        // The letter is skipped without ending the entry. That leaves 15 digits, of which the last
        // two, 8 and 9, no longer fit.
        QCOMPARE(taxId->text(), QStringLiteral("0105551234567"));
        // Thai digits from a Thai keyboard layout are digits too; the buyer keeps them as ASCII ones.
        taxId->clear();
        testing::typeKeys(taxId, QStringLiteral("๐๑ก๐๕๕๕๑๒๓๔๕๖๗๘๙"));
        // The field shows the Thai digits as typed; the change to ASCII is seen only in the saved
        // buyer below.
        QCOMPARE(taxId->text(), QStringLiteral("๐๑๐๕๕๕๑๒๓๔๕๖๗"));

        // A branch typed, then head office chosen again: it goes as head office "00000".
        form.setHeadOffice(false);
        branch->setText(QStringLiteral("7"));
        // The typed 7 must not survive this switch, or a head office would be saved with a
        // branch's number.
        form.setHeadOffice(true);
        // The space at the end is trimmed before saving.
        name->setText(QStringLiteral("บริษัท สยาม ฟู๊ด จำกัด "));
        form.proceed();
        const QList<BuyerTaxInfo> saved = RecentTaxBuyers::load(QStringLiteral("b1"));
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first().name, QStringLiteral("บริษัท สยาม ฟู๊ด จำกัด"));
        QCOMPARE(saved.first().branchNumber, QStringLiteral("00000"));
        QCOMPARE(saved.first().taxId, QStringLiteral("0105551234567"));

        // Reopened with a branch buyer, the form shows its number; a chip fills every field.
        BuyerTaxInfo branchBuyer = buyer(QStringLiteral("สาขา"), QStringLiteral("1"));
        branchBuyer.isHeadOffice = false;
        branchBuyer.branchNumber = QStringLiteral("00003");
        app::TaxInvoiceBuyerDialog again(QStringLiteral("b1"), branchBuyer);
        QCOMPARE(again.findChild<QLineEdit *>(QStringLiteral("TaxInvoiceBuyerBranchNumber"))->text(), QStringLiteral("00003"));
        // The one recent buyer is the one saved by the first form, read back for the same store;
        // the branch buyer handed to this form is not added by opening it.
        QCOMPARE(again.recentBuyers().size(), 1);
        again.applyBuyer(again.recentBuyers().first());
        QCOMPARE(again.findChild<QLineEdit *>(QStringLiteral("TaxInvoiceBuyerTaxId"))->text(), QStringLiteral("0105551234567"));
    }

    // A quick typist rolls a few of the buyer's keys at a scanner's pace, with no Enter after them: the buyer
    // keeps every key and is remembered so.
    void aRolledBuyerNameIsKeptWhole()
    {
        app::TaxInvoiceBuyerDialog form(QStringLiteral("b1"), std::nullopt);
        form.show();
        form.activateWindow();
        // A widget gets the keyboard focus only in an active window, so this wait must come before
        // setFocus().
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto *name = form.findChild<QLineEdit *>(QStringLiteral("TaxInvoiceBuyerName"));
        name->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(name));

        const QString typed = QStringLiteral("Somchai Trading");
        // The keys go to the window, not to the field, so they reach the name through the focus as
        // real ones do.
        testing::KeyTyping::typeRolling(form.windowHandle(), typed, 2, 5);
        // The text is compared only once no scan is taken to be under way, not while that is still
        // being decided.
        QTRY_VERIFY(!app::scanUnderWay());
        QCOMPARE(name->text(), typed);
        QVERIFY(!app::AppToast::current());
        form.proceed();
        const QList<BuyerTaxInfo> saved = RecentTaxBuyers::load(QStringLiteral("b1"));
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first().name, typed);
    }
};

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included after it.
PLATTERA_TEST_MAIN(TestTaxInvoiceBuyer)
#include "tst_tax_invoice_buyer.moc"
