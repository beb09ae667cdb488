// A USB scanner types its code and Enter as keys, wherever the keyboard is. On the till, every scan reaches
// the barcode field with no click into it first: right after the till shows, after a tap on a card or a
// chip, after a sale's receipt and after any dialog over the till closes. Over a dialog or a menu it presses
// nothing and is refused in words. Keys typed into a dialog stay there.
#include "app/kit/app_overlay.h"
#include "app/kit/app_toast.h"
#include "app/kit/toast_card.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/scan_policy.h"
#include "app/pos/pos_screen.h"
#include "app/pos/pos_screen_state.h"
#include "app/pos/pos_top_notice.h"
#include "app/pos/product_grid.h"
#include "tests/pos/pos_state_fixture.h"
#include "tests/support/platform_mouse.h"
#include "tests/support/scanner_keys.h"
#include "tests/support/test_main.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <QCoro/QCoroSignal>

using app::pos::PosScreen;
using app::pos::PosScreenState;
using posfixture::kAmericano;
using posfixture::kLatte;
using posfixture::kStore;

namespace {

const QString kLatteCode = QStringLiteral("8850000000002");
const char *const kCappuccino = "c36c24c8-91f2-5e25-916a-1feef98606a3"; // sold with its choices
const char *const kKaprao = "778017f2-5eab-564c-8839-6eefe17fabd4";     // sold in sizes

void scanInto(QWindow *window, const QString &code)
{
    testing::KeyTyping::scan(window, code);
}

int quantityOf(const PosScreenState &state, const char *productId)
{
    int quantity = 0;
    for (const Json &line : state._cartItems)
        if (line.value("id", std::string()) == productId)
            quantity += line.value("qty", 0);
    return quantity;
}

QPoint centreOf(QWidget *widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

} // namespace

class TestTillScans : public QObject {
    Q_OBJECT

    posfixture::StateFixture _fixture;
    app::pos::PaymentSeams _realSeams;
    std::unique_ptr<QWidget> _root;
    PosScreen *_screen = nullptr;
    testing::PlatformMouse _mouse;
    int _sales = 0;
    QList<double> _received; // the cash received of each sale stored

    QWindow *window() const { return _root->windowHandle(); }
    PosScreenState &state() const { return *_screen->state(); }
    QLineEdit *scanField() const { return _screen->productGrid()->barcodeField(); }

    // The widget once it shows; none (the test failed) when it never does.
    template <typename T = QWidget>
    T *shown(const QString &name)
    {
        T *found = nullptr;
        const bool showed = testing::waitUntil(
            [&] {
                found = _root->findChild<T *>(name);
                return found && found->isVisible();
            },
            qPrintable(name + QStringLiteral(" shown")));
        return showed ? found : nullptr;
    }

    // A click on the widget once it shows; false when it never does.
    bool clickShown(const QString &name)
    {
        QWidget *widget = shown(name);
        if (!widget)
            return false;
        _mouse.clickResting(widget->mapToGlobal(widget->rect().center()));
        return true;
    }

    bool nothingOpen()
    {
        return testing::waitUntil(
            [this] {
                for (app::ResponsiveModal *modal : _root->findChildren<app::ResponsiveModal *>())
                    if (modal->isVisible())
                        return false;
                return true;
            },
            "every dialog closed");
    }

    // False when the grid has no such card. A card shown pressed ignores a tap, as a bounce of the one
    // before: a cashier's next tap on it comes once it is up again, whatever ran between (a hold, a sale).
    bool tapCard(const char *productId)
    {
        app::pos::ProductGridView *grid = _screen->productGrid()->view();
        for (int row = 0; row < grid->model().count(); ++row) {
            if (grid->model().product(row).value("id", std::string()) == productId) {
                if (!testing::waitUntil([&] { return !grid->isPressed(row); }, "the card up again"))
                    return false;
                const QPoint at = grid->cellRect(row).center().toPoint();
                _mouse.clickResting(grid->viewport()->mapToGlobal(at));
                return true;
            }
        }
        return false;
    }

    // The cash sale of an americano, up to its receipt on screen.
    bool payAmericanoInCash()
    {
        return addAmericano() && clickShown(QStringLiteral("CartPayButton"))
               && clickShown(QStringLiteral("CashExactButton")) && clickShown(QStringLiteral("CashConfirmButton"))
               && shown(QStringLiteral("CompletedReceiptModal"));
    }

    // One of the store's open table orders chosen on the tables view; false when there is none.
    bool chooseATable()
    {
        const Json groups = state()._unpaidTableOrders();
        if (!groups.is_array() || groups.empty())
            return false;
        state()._selectTableOrder(groups.front());
        return !state()._selectedTableOrder.is_null();
    }

    // The notice of a refused scan, once it shows; false when none says `words`.
    bool noticeSays(const QString &words)
    {
        return testing::waitUntil(
            [&] { return app::AppToast::current() && app::AppToast::current()->message().contains(words); },
            qPrintable(QStringLiteral("a notice saying ") + words));
    }

    bool addAmericano()
    {
        const int before = quantityOf(state(), kAmericano);
        return tapCard(kAmericano)
               && testing::waitUntil([&] { return quantityOf(state(), kAmericano) == before + 1; }, "the americano added");
    }

private slots:
    void initTestCase()
    {
        _fixture.initTestCase();
        _realSeams = PosScreenState::paymentSeams();
    }

    void init()
    {
        _fixture.init();
        // Two products sold as they are (no choices, one size), so that a tap or a scan adds them at once.
        for (Json &product : _fixture.server->store()["products"]) {
            if (product["id"] == Json(kAmericano) || product["id"] == Json(kLatte)) {
                product["options"] = Json::array();
                product["price_special"] = 0;
                product["price_jumbo"] = 0;
            }
        }
        PosScreenState::paymentSeams().print = [](Json, QString) -> QCoro::Task<bool> { co_return true; };
        PosScreenState::paymentSeams().pushToken = []() -> QCoro::Task<QString> { co_return QStringLiteral("device-1"); };
        _sales = 0;
        _received.clear();
        PosScreenState::paymentSeams().save = [this, save = _realSeams.save](Json items, Json order, Json payment,
                                                                             Json sync) -> QCoro::Task<> {
            ++_sales;
            _received << payment.value("received_amount", -1.0);
            return save(std::move(items), std::move(order), std::move(payment), std::move(sync));
        };

        _root = std::make_unique<QWidget>();
        _root->resize(1280, 720);
        app::AppOverlay::setRoot(new app::AppOverlay(_root.get()));
        _screen = new PosScreen(kStore, PosScreen::Options{false}, _root.get());
        _screen->setGeometry(_root->rect());
        _root->show();
        _root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_root.get()));
        QVERIFY(testing::waitUntil([this] { return state().isInitialised() && !state()._products.empty(); },
                                   "the till's catalogue"));
    }

    void cleanup()
    {
        if (_screen)
            _screen->state()->dispose();
        _screen = nullptr;
        app::AppToast::hide();
        app::AppOverlay::setRoot(nullptr);
        _root.reset();
        PosScreenState::paymentSeams() = _realSeams;
        _fixture.cleanup();
    }

    void cleanupTestCase() { app::AutoPrintQueue::setCurrent(nullptr); }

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

    // The cash amount is typed, never scanned: a quick typist's amount and Enter right after, or an amount
    // rolled (two keys down at once) and its Enter a moment later, pay the sale with that amount received; a
    // code scanned over the dialog, its Enter on time or late, a short code too, is refused and the amount
    // stays as it was.
    void theCashAmountIsTypedNotScanned_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("enterAfter");
        QTest::newRow("1000 typed quickly, Enter at once") << QStringLiteral("1000 typed") << 60;
        QTest::newRow("50 rolled, Enter 0.15 s later") << QStringLiteral("50 rolled") << 150;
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
        if (keys.endsWith(QLatin1String(" typed")) || keys.endsWith(QLatin1String(" rolled"))) {
            const QString amount = keys.section(QLatin1Char(' '), 0, 0);
            if (keys.endsWith(QLatin1String(" typed")))
                testing::KeyTyping::typeByHand(window(), amount, testing::KeyTyping::kQuickTypistGapMs);
            else
                testing::KeyTyping::typeRolling(window(), amount, 0, int(amount.size()));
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
