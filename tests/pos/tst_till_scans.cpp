// A USB scanner types its code and Enter as keys, wherever the keyboard is. On the till, every scan reaches
// the barcode field with no click into it first: right after the till shows, after a tap on a card or a
// chip, after a sale's receipt and after any dialog over the till closes; its code is looked up whole
// however its keys come.
#include "app/kit/app_toast.h"
#include "app/kit/toast_card.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/scan_reader.h"
#include "app/pos/pos_screen.h"
#include "app/pos/pos_screen_state.h"
#include "app/pos/pos_top_notice.h"
#include "tests/pos/till_scans_fixture.h"
#include "tests/support/scanner_keys.h"
#include "tests/support/test_main.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QPushButton>
#include <QtTest>

#include <QCoro/QCoroSignal>

using app::pos::PosScreenState;
using posfixture::kAmericano;
using posfixture::kLatte;
using posfixture::kStore;

class TestTillScans : public QObject, tillscans::TillScreen {
    Q_OBJECT

private slots:
    void initTestCase() { TillScreen::initTestCase(); }
    void init() { TillScreen::init(); }
    void cleanup() { TillScreen::cleanup(); }
    void cleanupTestCase() { TillScreen::cleanupTestCase(); }

    // What the cashier did last, with no click into the barcode field: the scan still adds its product once,
    // and the field has the keyboard for the next one. Keys that reach a control of the till that types
    // nothing, or the bare window with the keyboard on nothing, are handed to the field.
    void aScanReachesTheTillWhateverWasDoneLast_data()
    {
        QTest::addColumn<QString>("last");
        for (const char *last : {"the till shown", "a card tapped", "a chip tapped", "a cash sale's receipt done",
                                 "the product's choices closed", "the cash dialog closed", "the barcode sheet closed",
                                 "the split bill closed", "the table selector closed", "the tables view and back",
                                 "the keyboard Tabbed onto the sale tab", "the keyboard on nothing"})
            QTest::newRow(last) << QString::fromLatin1(last);
    }

    void aScanReachesTheTillWhateverWasDoneLast()
    {
        QFETCH(QString, last);
        const auto escape = [this] {
            QTest::keyClick(window(), Qt::Key_Escape);
            QVERIFY(nothingOpen());
        };
        if (last == QLatin1String("a card tapped")) {
            QVERIFY(addAmericano());
        } else if (last == QLatin1String("a chip tapped")) {
            const QList<QPushButton *> chips = _screen->productGrid()->categories()->findChildren<QPushButton *>();
            QVERIFY(chips.size() > 1);
            _mouse.clickResting(centreOf(chips.first()));
        } else if (last == QLatin1String("a cash sale's receipt done")) {
            QVERIFY(addAmericano());
            QVERIFY(clickShown(QStringLiteral("CartPayButton")));
            QVERIFY(clickShown(QStringLiteral("CashExactButton")));
            QVERIFY(clickShown(QStringLiteral("CashConfirmButton")));
            QVERIFY(clickShown(QStringLiteral("CompletedReceiptDone")));
            QVERIFY(nothingOpen());
            QVERIFY(testing::waitUntil([this] { return state()._cartItems.empty(); }, "the cart emptied"));
        } else if (last == QLatin1String("the product's choices closed")) {
            QVERIFY(tapCard(kCappuccino));
            QVERIFY(shown(QStringLiteral("ProductOptionsDialog")));
            escape();
        } else if (last == QLatin1String("the cash dialog closed")) {
            QVERIFY(addAmericano());
            QVERIFY(clickShown(QStringLiteral("CartPayButton")));
            QVERIFY(shown(QStringLiteral("CashModal")));
            escape();
        } else if (last == QLatin1String("the barcode sheet closed")) {
            QVERIFY(clickShown(QStringLiteral("PosCameraButton")));
            QVERIFY(shown(QStringLiteral("BarcodeScannerModal")));
            escape();
        } else if (last == QLatin1String("the split bill closed")) {
            QVERIFY(addAmericano());
            QVERIFY(clickShown(QStringLiteral("CartSplitButton")));
            QVERIFY(shown(QStringLiteral("SplitBillDialog")));
            escape();
        } else if (last == QLatin1String("the table selector closed")) {
            QVERIFY(clickShown(QStringLiteral("TableQrButton")));
            QVERIFY(shown(QStringLiteral("TableSelectorModal")));
            escape();
        } else if (last == QLatin1String("the tables view and back")) {
            QVERIFY(clickShown(QStringLiteral("PosTablesTab")));
            QVERIFY(testing::waitUntil([this] { return !scanField()->isVisible(); }, "the tables view"));
            QVERIFY(clickShown(QStringLiteral("PosSellTab")));
        }
        if (QTest::currentTestFailed())
            return;
        QVERIFY(testing::waitUntil([this] { return QApplication::focusWidget() == scanField(); },
                                   "the keyboard in the barcode field"));
        // Moved at once before the scan, with nothing run between: the field has not taken it back.
        if (last == QLatin1String("the keyboard Tabbed onto the sale tab")) {
            QWidget *tab = shown(QStringLiteral("PosSellTab"));
            QVERIFY(tab);
            tab->setFocus(Qt::TabFocusReason);
            QCOMPARE(QApplication::focusWidget(), tab);
        } else if (last == QLatin1String("the keyboard on nothing")) {
            scanField()->clearFocus();
            QVERIFY(!QApplication::focusWidget());
        }
        const int americanos = quantityOf(state(), kAmericano);

        scanInto(window(), kLatteCode);
        QVERIFY(testing::waitUntil([this] { return quantityOf(state(), kLatte) > 0; }, "the scanned latte in the cart"));
        QCoreApplication::processEvents();
        QCOMPARE(quantityOf(state(), kLatte), 1);
        QCOMPARE(quantityOf(state(), kAmericano), americanos);
        QVERIFY(scanField()->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(scanField()));
    }

    // A code is looked up whole as a scanner types it: capitals with their Shift, an Enter that comes late;
    // and a code a person types by hand is theirs whole, however fast its last keys and Enter come.
    void aCodeIsFoundWhole_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("enterAfter");
        QTest::addColumn<bool>("byHand");
        QTest::newRow("a SKU in capitals") << QStringLiteral("SKU-002") << 5 << false;
        QTest::newRow("Enter 0.15 s late") << kLatteCode << 150 << false;
        QTest::newRow("typed by hand, the last keys fast") << kLatteCode << 5 << true;
        // A pause, then the last keys rolled (two down at once) and an Enter a moment later: a person's.
        QTest::newRow("typed by hand, the last keys rolled") << kLatteCode << 200 << true;
        // A shop's own short codes are looked up whole too, their Enter on time or late.
        QTest::newRow("a code of two keys, Enter after 5 ms") << QStringLiteral("12") << 5 << false;
        QTest::newRow("a code of three keys, Enter after 60 ms") << QStringLiteral("A12") << 60 << false;
        QTest::newRow("a code of two keys, Enter after 150 ms") << QStringLiteral("12") << 150 << false;
        QTest::newRow("a code of three keys, Enter after 300 ms") << QStringLiteral("A12") << 300 << false;
    }

    void aCodeIsFoundWhole()
    {
        QFETCH(QString, code);
        QFETCH(int, enterAfter);
        QFETCH(bool, byHand);
        QVERIFY(testing::waitUntil([this] { return QApplication::focusWidget() == scanField(); },
                                   "the keyboard in the barcode field"));
        if (byHand && enterAfter > 5) {
            testing::KeyTyping::typeByHand(window(), code.chopped(2), 150);
            testing::KeyTyping::wait(testing::KeyTyping::kBeforeScanMs);
            testing::KeyTyping::typeRolling(window(), code.right(2), 0, 2);
            testing::KeyTyping::enter(window(), ulong(enterAfter));
        } else if (byHand) {
            testing::KeyTyping::typeByHand(window(), code.chopped(2), 150);
            testing::KeyTyping::typeByHand(window(), code.right(2), 5);
            testing::KeyTyping::key(window(), Qt::Key_Return, QStringLiteral("\r"), 5);
        } else {
            // A key typed by hand long before: the scan replaces it.
            testing::KeyTyping::typeByHand(window(), QStringLiteral("7"));
            QVERIFY(testing::waitUntil([this] { return scanField()->text() == QLatin1String("7"); }, "the stray 7"));
            testing::KeyTyping::scan(window(), code, true, false, ulong(enterAfter));
        }
        if (code.size() < 4) {
            // No product has it: the till says so, naming the code whole.
            const QString notFound = QStringLiteral("ไม่พบสินค้ารหัส: ") + code;
            QVERIFY(testing::waitUntil(
                [&] { return _screen->notices()->current() && _screen->notices()->current()->message() == notFound; },
                qPrintable(notFound)));
            QVERIFY(state()._cartItems.empty());
            QVERIFY(scanField()->text().isEmpty());
            return;
        }
        QVERIFY(testing::waitUntil([this] { return quantityOf(state(), kLatte) > 0 || app::AppToast::current(); },
                                   "the latte added or a notice"));
        QCoreApplication::processEvents();
        if (app::ToastCard *notice = app::AppToast::current())
            QFAIL(qPrintable(QStringLiteral("a notice: ") + notice->message()));
        QCOMPARE(quantityOf(state(), kLatte), 1);
        QVERIFY(scanField()->text().isEmpty());
    }

    // However a scanner's keys come, its code is looked up whole and its product added once: cut by a pause
    // before its last key, sent in one go (Qt marking a doubled key's release and press as a repeat, or
    // not), or begun while a person's digit is still down, which is no part of it. With the keyboard in the
    // code field, and right after a tap on a card.
    void aCodeIsOneScanHoweverItsKeysCome_data()
    {
        QTest::addColumn<bool>("cardTapped");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("ms");
        for (const bool tapped : {false, true}) {
            const char *after = tapped ? "right after a card's tap" : "the keyboard in the code field";
            for (const int pause : {80, 120})
                QTest::addRow("a pause of %d ms before its last key, %s", pause, after)
                    << tapped << QStringLiteral("paused") << pause;
            QTest::addRow("sent in one go, repeats marked, %s", after) << tapped << QStringLiteral("alike") << 1;
            QTest::addRow("sent in one go, repeats unmarked, %s", after) << tapped << QStringLiteral("alike") << 0;
            QTest::addRow("a digit tapped 40 ms before it, %s", after) << tapped << QStringLiteral("held") << 40;
        }
    }

    void aCodeIsOneScanHoweverItsKeysCome()
    {
        QFETCH(bool, cardTapped);
        QFETCH(QString, how);
        QFETCH(int, ms);
        if (cardTapped)
            QVERIFY(addAmericano());
        else
            QVERIFY(testing::waitUntil([this] { return QApplication::focusWidget() == scanField(); },
                                       "the keyboard in the barcode field"));
        scanCome(how, kLatteCode, ms);
        QVERIFY(testing::waitUntil([this] { return quantityOf(state(), kLatte) > 0 || app::AppToast::current(); },
                                   "the latte added or a notice"));
        QVERIFY(testing::waitUntil([] { return !app::scanUnderWay(); }, "the scan's keys let go"));
        QCoreApplication::processEvents();
        if (app::ToastCard *notice = app::AppToast::current())
            QFAIL(qPrintable(QStringLiteral("a notice: ") + notice->message()));
        QCOMPARE(quantityOf(state(), kLatte), 1);
        QCOMPARE(quantityOf(state(), kAmericano), cardTapped ? 1 : 0);
        QVERIFY(scanField()->text().isEmpty());
    }

    // The till stays on its tables view after a table is paid: a scan there starts the walk-in sale in the
    // sale view. With a table's order chosen there, whose bill the code is for is the cashier's to say: it
    // is refused in words, the view as it was.
    void aScanOnTheTablesView_data()
    {
        QTest::addColumn<bool>("tableChosen");
        QTest::addColumn<bool>("onePaidBefore");
        QTest::newRow("no table chosen") << false << false;
        QTest::newRow("a table chosen") << true << false;
        // The table paid before is chosen only until its receipt ends; the next one chosen is the cashier's.
        QTest::newRow("a table chosen after another's receipt ended") << true << true;
    }

    void aScanOnTheTablesView()
    {
        QFETCH(bool, tableChosen);
        QFETCH(bool, onePaidBefore);
        QVERIFY(clickShown(QStringLiteral("PosTablesTab")));
        QVERIFY(testing::waitUntil([this] { return !scanField()->isVisible(); }, "the tables view"));
        if (onePaidBefore) {
            // Another table's order at the back end, there once the till reads its orders after the sale.
            Json &open = _fixture.server->store()["unpaid_orders"];
            Json another = open.front();
            another["id"] = "order-at-table-1";
            another["table_id"] = "e3b381d5-4b49-5f7d-8a9d-665a89d60bf4";
            another["table_label"] = "โต๊ะ 1";
            another["table_access_token"] = "T1AAAA";
            for (Json &item : another["order_items"]) {
                item["id"] = item["id"].get<std::string>() + "-t1";
                item["order_id"] = "order-at-table-1";
            }
            open.push_back(another);
            QVERIFY(chooseATable());
            QVERIFY(clickShown(QStringLiteral("CartPayButton")));
            QVERIFY(clickShown(QStringLiteral("CashExactButton")));
            QVERIFY(clickShown(QStringLiteral("CashConfirmButton")));
            QVERIFY(clickShown(QStringLiteral("CompletedReceiptDone")));
            QVERIFY(nothingOpen());
            QVERIFY(testing::waitUntil(
                [this] {
                    const Json groups = state()._unpaidTableOrders();
                    return state()._selectedTableOrder.is_null() && groups.is_array() && groups.size() == 1
                           && groups.front().dump().find("order-at-table-1") != std::string::npos;
                },
                "the paid table let go, the other table's order read"));
            QCOMPARE(state()._viewMode, QStringLiteral("tables"));
        }
        if (tableChosen)
            QVERIFY(chooseATable());
        scanInto(window(), kLatteCode);
        if (tableChosen) {
            QVERIFY(noticeSays(QStringLiteral("เลือกโต๊ะไว้อยู่")));
            QVERIFY(!scanField()->isVisible());
            QCOMPARE(state()._viewMode, QStringLiteral("tables"));
            QVERIFY(state()._cartItems.empty());
            return;
        }
        QVERIFY(testing::waitUntil([this] { return quantityOf(state(), kLatte) > 0; }, "the scanned latte in the cart"));
        QCOMPARE(quantityOf(state(), kLatte), 1);
        QVERIFY(scanField()->isVisible());
        QVERIFY(scanField()->text().isEmpty());
    }

    // The cashier hands the change and scans the next customer's first item: the code is the next sale's first
    // line, once, whether the receipt still shows (it ends as "เสร็จสิ้น" ends it), the scan begins under the
    // press on "เสร็จสิ้น", at once after its click, or while the receipt slides away; the sale paid by
    // "จ่ายพอดี" or by an amount typed and Enter.
    void aScanOverTheReceiptStartsTheNextSale_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<bool>("amountTyped");
        QTest::newRow("while the receipt shows") << QStringLiteral("shows") << false;
        QTest::newRow("as เสร็จสิ้น is pressed") << QStringLiteral("pressed") << false;
        QTest::newRow("at once after the click on เสร็จสิ้น") << QStringLiteral("clicked") << false;
        QTest::newRow("its Enter 0.15 s late") << QStringLiteral("late enter") << false;
        QTest::newRow("at once after the click, the amount typed") << QStringLiteral("clicked") << true;
        QTest::newRow("as the receipt closes, the amount typed") << QStringLiteral("closing") << true;
        QTest::newRow("a table's sale, the tables view under it") << QStringLiteral("table paid") << false;
    }

    void aScanOverTheReceiptStartsTheNextSale()
    {
        QFETCH(QString, when);
        QFETCH(bool, amountTyped);
        if (amountTyped) {
            QVERIFY(addAmericano());
            QVERIFY(clickShown(QStringLiteral("CartPayButton")));
            QVERIFY(shown(QStringLiteral("CashModal")));
            testing::KeyTyping::typeByHand(window(), QStringLiteral("500"));
            testing::KeyTyping::key(window(), Qt::Key_Return, QStringLiteral("\r"), testing::KeyTyping::kPersonGapMs);
            QVERIFY(shown(QStringLiteral("CompletedReceiptModal")));
        } else if (when == QLatin1String("table paid")) {
            // The till stays on the tables view, the paid table chosen until its receipt ends.
            QVERIFY(clickShown(QStringLiteral("PosTablesTab")));
            QVERIFY(testing::waitUntil([this] { return !scanField()->isVisible(); }, "the tables view"));
            QVERIFY(chooseATable());
            QVERIFY(clickShown(QStringLiteral("CartPayButton")));
            QVERIFY(clickShown(QStringLiteral("CashExactButton")));
            QVERIFY(clickShown(QStringLiteral("CashConfirmButton")));
            QVERIFY(shown(QStringLiteral("CompletedReceiptModal")));
            QCOMPARE(state()._viewMode, QStringLiteral("tables"));
            QVERIFY(!state()._selectedTableOrder.is_null());
        } else {
            QVERIFY(payAmericanoInCash());
        }
        QWidget *done = shown(QStringLiteral("CompletedReceiptDone"));
        QVERIFY(done);
        if (when == QLatin1String("pressed")) {
            _mouse.press(centreOf(done));
            testing::KeyTyping::scan(window(), kLatteCode.left(5), false);
            _mouse.release();
            testing::KeyTyping::scan(window(), kLatteCode.mid(5), true, true);
        } else if (when == QLatin1String("clicked")) {
            _mouse.clickResting(centreOf(done));
            scanInto(window(), kLatteCode);
        } else if (when == QLatin1String("late enter")) {
            testing::KeyTyping::scan(window(), kLatteCode, true, false, 150);
        } else if (when == QLatin1String("closing")) {
            _mouse.clickResting(centreOf(done));
            QVERIFY(testing::waitUntil([&] { return app::ResponsiveModal::of(done)->isClosing(); }, "the receipt closing"));
            scanInto(window(), kLatteCode);
        } else {
            scanInto(window(), kLatteCode);
        }
        QVERIFY(nothingOpen());
        // The receipt's close has reset the paid cart, and the latte came after it: a latte added before the
        // reset would be gone with it.
        QVERIFY(testing::waitUntil(
            [this] { return quantityOf(state(), kAmericano) == 0 && quantityOf(state(), kLatte) > 0; },
            "the paid cart reset, then the scanned latte in it"));
        QCoreApplication::processEvents();
        QCOMPARE(quantityOf(state(), kLatte), 1);
        QCOMPARE(_sales, 1);
        QVERIFY(scanField()->text().isEmpty());
    }

    // On a narrow window the cart is a sheet over the till: a scan goes through it into the cart it shows,
    // once, and the sheet stays open.
    void aScanOverTheCartSheetAddsToIt()
    {
        _root->resize(800, 600);
        _screen->setGeometry(_root->rect());
        QVERIFY(testing::waitUntil([this] { return !_screen->wideLayout(); }, "the narrow layout"));
        QVERIFY(addAmericano());
        QVERIFY(clickShown(QStringLiteral("MobileBottomCart")));
        QWidget *sheet = shown(QStringLiteral("MobileCartSheet"));
        QVERIFY(sheet);
        scanInto(window(), kLatteCode);
        QVERIFY(testing::waitUntil([this] { return quantityOf(state(), kLatte) > 0; }, "the scanned latte in the cart"));
        QCoreApplication::processEvents();
        QCOMPARE(quantityOf(state(), kLatte), 1);
        QCOMPARE(quantityOf(state(), kAmericano), 1);
        auto *modal = app::ResponsiveModal::of(sheet);
        QVERIFY(modal && modal->isVisible() && !modal->isClosing());
    }

    // While the paid cart is being stored (before its receipt shows), a scan is refused in words: a line
    // added then would go with the cart's reset after the sale.
    void aScanWhileTheSaleIsStoredIsRefused()
    {
        QObject gate; // its name set: the store goes on
        PosScreenState::paymentSeams().save = [this, &gate, save = _realSeams.save](Json items, Json order, Json payment,
                                                                                    Json sync) -> QCoro::Task<> {
            ++_sales;
            if (gate.objectName().isEmpty())
                co_await qCoro(&gate, &QObject::objectNameChanged);
            co_await save(std::move(items), std::move(order), std::move(payment), std::move(sync));
        };
        QVERIFY(addAmericano());
        QVERIFY(clickShown(QStringLiteral("CartPayButton")));
        QVERIFY(clickShown(QStringLiteral("CashExactButton")));
        QVERIFY(clickShown(QStringLiteral("CashConfirmButton")));
        QVERIFY(testing::waitUntil([this] { return _sales == 1; }, "the sale being stored"));
        QVERIFY(nothingOpen());

        scanInto(window(), kLatteCode);
        QVERIFY(noticeSays(QStringLiteral("กำลังบันทึกการขาย")));
        gate.setObjectName(QStringLiteral("go on"));
        QVERIFY(clickShown(QStringLiteral("CompletedReceiptDone")));
        QVERIFY(nothingOpen());
        QVERIFY(testing::waitUntil([this] { return state()._cartItems.empty(); }, "the cart reset"));
        QCOMPARE(_sales, 1);
    }

    // A person's keys go where the keyboard is, as ever: typed on the till they fill the barcode field.
    void aPersonsKeysAreTheirs()
    {
        QVERIFY(testing::waitUntil([this] { return QApplication::focusWidget() == scanField(); },
                                   "the keyboard in the barcode field"));
        testing::KeyTyping::typeByHand(window(), QStringLiteral("885"));
        QVERIFY(testing::waitUntil([this] { return scanField()->text() == QLatin1String("885"); }, "885 typed"));
        QVERIFY(state()._cartItems.empty());
    }
};

PLATTERA_TEST_MAIN(TestTillScans)
#include "tst_till_scans.moc"
