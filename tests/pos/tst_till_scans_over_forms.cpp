// A scan over a dialog or a menu on the till presses nothing and is refused in words, its Enter included: it
// never pays a sale, and what it was refused under stays open. Keys typed into a dialog stay there, the
// cash amount as the cashier's own keys made it.
#include "app/kit/app_toast.h"
#include "app/kit/toast_card.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/scan_policy.h"
#include "app/kit/scan_reader.h"
#include "app/pos/pos_screen_state.h"
#include "tests/pos/till_scans_fixture.h"
#include "tests/support/scanner_keys.h"
#include "tests/support/test_main.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using posfixture::kLatte;
using posfixture::kStore;

class TestTillScansOverForms : public QObject, tillscans::TillScreen {
    Q_OBJECT

private slots:
    void initTestCase() { TillScreen::initTestCase(); }
    void init() { TillScreen::init(); }
    void cleanup() { TillScreen::cleanup(); }
    void cleanupTestCase() { TillScreen::cleanupTestCase(); }

    // The cash amount is typed, never scanned: a quick typist's amount and Enter right after, an amount rolled
    // (two keys down at once) and its Enter a moment later, or a 1 and a keypad's 00 key, pay the sale with
    // that amount received; a code scanned over the dialog, its Enter on time or late, a short code too, is
    // refused and the amount stays as it was.
    void theCashAmountIsTypedNotScanned_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("enterAfter");
        QTest::newRow("1000 typed quickly, Enter at once") << QStringLiteral("1000 typed") << 60;
        QTest::newRow("50 rolled, Enter 0.15 s later") << QStringLiteral("50 rolled") << 150;
        // A keypad's 00 key types its two zeros at a scanner's pace, right after the person's 1.
        QTest::newRow("1 and the 00 key, Enter 0.3 s later") << QStringLiteral("100 keypad") << 300;
        for (const int late : {5, 150, 400})
            QTest::addRow("a code scanned, Enter after %d ms", late) << kLatteCode << late;
        for (const int late : {5, 60, 150, 300}) {
            QTest::addRow("12 scanned, Enter after %d ms", late) << QStringLiteral("12") << late;
            QTest::addRow("123 scanned, Enter after %d ms", late) << QStringLiteral("123") << late;
        }
    }

    void theCashAmountIsTypedNotScanned()
    {
        QFETCH(QString, keys);
        QFETCH(int, enterAfter);
        QVERIFY(addAmericano());
        QVERIFY(clickShown(QStringLiteral("CartPayButton")));
        auto *received = shown<QLabel>(QStringLiteral("CashReceived"));
        QVERIFY(received);
        const QString before = received->text();
        if (const QString way = keys.section(QLatin1Char(' '), 1); !way.isEmpty()) {
            const QString amount = keys.section(QLatin1Char(' '), 0, 0);
            if (way == QLatin1String("typed")) {
                testing::KeyTyping::typeByHand(window(), amount, testing::KeyTyping::kQuickTypistGapMs);
            } else if (way == QLatin1String("rolled")) {
                testing::KeyTyping::typeRolling(window(), amount, 0, int(amount.size()));
            } else {
                testing::KeyTyping::typeByHand(window(), amount.left(1));
                testing::KeyTyping::key(window(), Qt::Key_0, QStringLiteral("0"), 300);
                testing::KeyTyping::key(window(), Qt::Key_0, QStringLiteral("0"), testing::KeyTyping::kScannerGapMs);
            }
            testing::KeyTyping::enter(window(), ulong(enterAfter));
            QVERIFY(shown(QStringLiteral("CompletedReceiptModal")));
            QCOMPARE(_sales, 1);
            QCOMPARE(_received, QList<double>{amount.toDouble()});
            return;
        }
        testing::KeyTyping::scan(window(), keys, true, false, ulong(enterAfter));
        // The dialog's own refusal: the code was read whole, its Enter taken as a scan's.
        QVERIFY(noticeSays(app::defaultScanRefusal()));
        QCoreApplication::processEvents();
        QCOMPARE(received->text(), before);
        QVERIFY(shown(QStringLiteral("CashModal")));
        QCOMPARE(_sales, 0);
        QCOMPARE(quantityOf(state(), kLatte), 0);
    }

    // A scan over an amount the cashier typed pays nothing, however its keys come, and leaves the amount as
    // the cashier's own keys made it: a key tapped just before the scan (Backspace deletes a digit, a digit
    // adds itself, Left and a letter do nothing), a pause before the code's last key, its keys sent in one
    // go. No digit of the code is in the amount.
    void aScanLeavesTheAmountTyped_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("held");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("amount");
        struct Tapped {
            const char *name;
            int key;
            const char *text;
            const char *amount;
        };
        const Tapped keys[] = {{"Left", Qt::Key_Left, "", "100"},
                               {"Backspace", Qt::Key_Backspace, "\b", "10"},
                               {"5", Qt::Key_5, "5", "1005"},
                               {"a", Qt::Key_A, "a", "100"}};
        for (const Tapped &tapped : keys)
            for (const int before : {40, 60})
                QTest::addRow("%s tapped %d ms before 123", tapped.name, before)
                    << QStringLiteral("held") << QStringLiteral("123") << before << tapped.key
                    << QString::fromLatin1(tapped.text) << QString::fromLatin1(tapped.amount);
        for (const int pause : {80, 120})
            QTest::addRow("a pause of %d ms before a code's last key", pause)
                << QStringLiteral("paused") << QStringLiteral("8850000000012") << pause << 0 << QString()
                << QStringLiteral("100");
        QTest::newRow("55 sent in one go, repeats marked")
            << QStringLiteral("alike") << QStringLiteral("55") << 1 << 0 << QString() << QStringLiteral("100");
        QTest::newRow("55 sent in one go, repeats unmarked")
            << QStringLiteral("alike") << QStringLiteral("55") << 0 << 0 << QString() << QStringLiteral("100");
    }

    void aScanLeavesTheAmountTyped()
    {
        QFETCH(QString, how);
        QFETCH(QString, code);
        QFETCH(int, ms);
        QFETCH(int, held);
        QFETCH(QString, text);
        QFETCH(QString, amount);
        QVERIFY(addAmericano());
        QVERIFY(clickShown(QStringLiteral("CartPayButton")));
        QWidget *dialog = shown(QStringLiteral("CashModal"));
        auto *received = shown<QLabel>(QStringLiteral("CashReceived"));
        QVERIFY(dialog && received);
        testing::KeyTyping::typeByHand(window(), QStringLiteral("100"));
        QVERIFY(testing::waitUntil([&] { return received->text() == QLatin1String("100"); },
                                   qPrintable(QStringLiteral("100 received, not ") + received->text())));

        scanCome(how, code, ms, held, text);
        QVERIFY(noticeSays(app::defaultScanRefusal()));
        QVERIFY(testing::waitUntil([] { return !app::scanUnderWay(); }, "the scan's keys let go"));
        QCoreApplication::processEvents();
        QCOMPARE(received->text(), amount);
        auto *modal = app::ResponsiveModal::of(dialog);
        QVERIFY(modal && modal->isVisible() && !modal->isClosing());
        QCOMPARE(_sales, 0);
    }

    // Keys typed into a dialog over the till are the dialog's: the cash amount takes its digits and Enter,
    // and the barcode field none of them.
    void typingInADialogStaysThere()
    {
        QVERIFY(addAmericano());
        QVERIFY(clickShown(QStringLiteral("CartPayButton")));
        auto *received = shown<QLabel>(QStringLiteral("CashReceived"));
        QVERIFY(received);
        testing::KeyTyping::typeByHand(window(), QStringLiteral("100"));
        QVERIFY(testing::waitUntil([&] { return received->text().contains(QStringLiteral("100")); },
                                   qPrintable(QStringLiteral("100 received, not ") + received->text())));
        QVERIFY(scanField()->text().isEmpty());
        QTest::keyClick(window(), Qt::Key_Escape);
        QVERIFY(nothingOpen());
        QCOMPARE(quantityOf(state(), kLatte), 0);
    }

    // What refuses a scan under the receipt keeps the receipt: nothing ends and the scan is refused, never
    // both. Also a print failure that opened over the receipt: it is on top and says what to finish.
    void aScanRefusedUnderTheReceiptLeavesItOpen_data()
    {
        QTest::addColumn<QString>("under");
        QTest::newRow("a table chosen on the tables view") << QStringLiteral("table");
        QTest::newRow("a print failure over it") << QStringLiteral("failure");
    }

    void aScanRefusedUnderTheReceiptLeavesItOpen()
    {
        QFETCH(QString, under);
        QVERIFY(payAmericanoInCash());
        QWidget *receipt = shown(QStringLiteral("CompletedReceiptModal"));
        QVERIFY(receipt);
        QString notice;
        if (under == QLatin1String("table")) {
            state().setState([this] { state()._viewMode = QStringLiteral("tables"); });
            QVERIFY(testing::waitUntil([this] { return !scanField()->isVisible(); }, "the tables view"));
            QVERIFY(chooseATable());
            notice = QStringLiteral("เลือกโต๊ะไว้อยู่");
        } else {
            app::PrintJob retry = []() -> QCoro::Task<bool> { co_return true; };
            _screen->showPrinterFailure(kStore, std::move(retry), QStringLiteral("พิมพ์ใบเสร็จไม่สำเร็จ"), std::nullopt);
            QVERIFY(shown(QStringLiteral("printerFailureDialog")));
            notice = QStringLiteral("พิมพ์ไม่สำเร็จ");
        }
        scanInto(window(), kLatteCode);
        QVERIFY(noticeSays(notice));
        QCoreApplication::processEvents();
        auto *modal = app::ResponsiveModal::of(receipt);
        QVERIFY(modal && modal->isVisible() && !modal->isClosing());
        QCOMPARE(quantityOf(state(), kLatte), 0);
        QCOMPARE(quantityOf(state(), kAmericano), 1);
    }

    // Two forms over the till: the one on top says what to finish first, and both stay.
    void theFormOnTopSaysWhatToFinish()
    {
        QVERIFY(addAmericano());
        QVERIFY(clickShown(QStringLiteral("CartSplitButton")));
        QWidget *split = shown(QStringLiteral("SplitBillDialog"));
        QVERIFY(split);
        app::PrintJob retry = []() -> QCoro::Task<bool> { co_return true; };
        _screen->showPrinterFailure(kStore, std::move(retry), QStringLiteral("พิมพ์ใบเสร็จไม่สำเร็จ"), std::nullopt);
        QVERIFY(shown(QStringLiteral("printerFailureDialog")));
        scanInto(window(), kLatteCode);
        QVERIFY(noticeSays(QStringLiteral("พิมพ์ไม่สำเร็จ")));
        QVERIFY(split->isVisible() && !app::ResponsiveModal::of(split)->isClosing());
        QCOMPARE(quantityOf(state(), kLatte), 0);
    }

    // Over a dialog that has no field for a code, a scan presses nothing, its Enter included: the dialog
    // stays as it was, nothing is added, paid or split, and a notice says what to finish first. A PromptPay
    // payment is confirmed only by the cashier's own press.
    void aScanOverADialogPressesNothing_data()
    {
        QTest::addColumn<QString>("dialog");
        for (const char *dialog : {"PromptPayModal", "ProductOptionsDialog", "VariantModal", "SplitBillDialog",
                                   "TableSelectorModal"})
            QTest::newRow(dialog) << QString::fromLatin1(dialog);
    }

    void aScanOverADialogPressesNothing()
    {
        QFETCH(QString, dialog);
        if (dialog == QLatin1String("PromptPayModal")) {
            state()._brand["promptpay_number"] = "0812345678";
            QVERIFY(addAmericano());
            QVERIFY(clickShown(QStringLiteral("CartPromptPaySegment")));
            QVERIFY(clickShown(QStringLiteral("CartPayButton")));
        } else if (dialog == QLatin1String("ProductOptionsDialog")) {
            QVERIFY(tapCard(kCappuccino));
        } else if (dialog == QLatin1String("VariantModal")) {
            QVERIFY(tapCard(kKaprao));
        } else if (dialog == QLatin1String("SplitBillDialog")) {
            QVERIFY(addAmericano());
            QVERIFY(clickShown(QStringLiteral("CartSplitButton")));
        } else {
            QVERIFY(clickShown(QStringLiteral("TableQrButton")));
        }
        QWidget *form = shown(dialog);
        QVERIFY(form);
        const Json cart = state()._cartItems;
        const int people = state()._splitPeople;

        scanInto(window(), kLatteCode);
        QVERIFY(testing::waitUntil([] { return app::AppToast::current() != nullptr; }, "the notice"));
        QVERIFY2(app::AppToast::current()->message().endsWith(QStringLiteral("แล้วจึงสแกนสินค้า")),
                 qPrintable(app::AppToast::current()->message()));
        QCoreApplication::processEvents();
        auto *modal = app::ResponsiveModal::of(form);
        QVERIFY(modal && modal->isVisible() && !modal->isClosing());
        QCOMPARE(state()._cartItems, cart);
        QCOMPARE(state()._splitPeople, people);
        QCOMPARE(_sales, 0);
        QVERIFY(scanField()->text().isEmpty());

        // The dialog is as it was: Escape closes it as ever, and the next scan counts.
        QTest::keyClick(window(), Qt::Key_Escape);
        QVERIFY(nothingOpen());
        QCOMPARE(_sales, 0);
        scanInto(window(), kLatteCode);
        QVERIFY(testing::waitUntil([this] { return quantityOf(state(), kLatte) == 1; }, "the next scan's latte"));
    }

    // A menu is a window of its own: a scanner's Enter there presses none of its entries, even the one the
    // pointer rests on. The menu stays open, the notice says to close it, and the code is on no bill.
    void aScanOverAMenuPressesNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("held bills") << QStringLiteral("CartHoldMenuButton");
        QTest::newRow("remove") << QStringLiteral("CartRemoveMenuButton");
    }

    void aScanOverAMenuPressesNothing()
    {
        QFETCH(QString, button);
        QVERIFY(addAmericano());
        if (button == QLatin1String("CartHoldMenuButton")) {
            QVERIFY(clickShown(QStringLiteral("CartHoldButton")));
            QVERIFY(testing::waitUntil([this] { return state()._cartItems.empty(); }, "the bill held"));
            QVERIFY(addAmericano());
        }
        auto *opener = shown<QPushButton>(button);
        QVERIFY(opener);
        auto *menu = qobject_cast<QMenu *>(opener->property("menuObject").value<QObject *>());
        QVERIFY(menu);
        _mouse.clickResting(centreOf(opener));
        QVERIFY(testing::waitUntil([&] { return menu->isVisible(); }, "the menu open"));
        menu->setActiveAction(menu->actions().constFirst());
        QSignalSpy pressed(menu, &QMenu::triggered);
        const Json cart = state()._cartItems;

        scanInto(window(), kLatteCode);
        scanInto(window(), kLatteCode);
        QVERIFY(noticeSays(app::menuScanRefusal()));
        QCoreApplication::processEvents();
        QVERIFY(menu->isVisible());
        QCOMPARE(pressed.count(), 0);
        QCOMPARE(state()._cartItems, cart);
        menu->close();
    }

    // Keys that were no scan are not put in front of the next one: a person's stray key over a dialog the
    // cashier then closes by a click, or a scanner's keys that no Enter ended (over a dialog, or on the till).
    void aStrayKeyComesBeforeNoScan_data()
    {
        QTest::addColumn<QString>("stray");
        QTest::newRow("a person's key over a dialog") << QStringLiteral("key over dialog");
        QTest::newRow("an unended scan over a dialog") << QStringLiteral("unended over dialog");
        QTest::newRow("an unended scan on the till") << QStringLiteral("unended on till");
    }

    void aStrayKeyComesBeforeNoScan()
    {
        QFETCH(QString, stray);
        if (stray != QLatin1String("unended on till")) {
            QVERIFY(addAmericano());
            QVERIFY(clickShown(QStringLiteral("CartSplitButton")));
            QVERIFY(shown(QStringLiteral("SplitBillDialog")));
            if (stray == QLatin1String("key over dialog"))
                testing::KeyTyping::typeByHand(window(), QStringLiteral("7"));
            else
                testing::KeyTyping::scan(window(), QStringLiteral("885000"), false);
            QVERIFY(clickShown(QStringLiteral("SplitCancelButton")));
            QVERIFY(nothingOpen());
        } else {
            QVERIFY(testing::waitUntil([this] { return QApplication::focusWidget() == scanField(); },
                                       "the keyboard in the barcode field"));
            scanField()->clearFocus();
            testing::KeyTyping::scan(window(), QStringLiteral("885000"), false);
        }
        scanInto(window(), kLatteCode);
        QVERIFY(testing::waitUntil([this] { return quantityOf(state(), kLatte) > 0; }, "the scanned latte in the cart"));
        QCOMPARE(quantityOf(state(), kLatte), 1);
        QVERIFY(scanField()->text().isEmpty());
    }
};

PLATTERA_TEST_MAIN(TestTillScansOverForms)
#include "tst_till_scans_over_forms.moc"
