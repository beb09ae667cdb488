// A USB scanner types its code and Enter as keys, wherever the keyboard is. On the till, every scan reaches
// the barcode field with no click into it first: right after the till shows, after a tap on a card or a
// chip, after a sale's receipt and after any dialog over the till closes. Keys typed into a dialog stay there.
#include "app/kit/app_overlay.h"
#include "app/kit/app_toast.h"
#include "app/kit/toast_card.h"
#include "app/kit/responsive_modal.h"
#include "app/pos/pos_screen.h"
#include "app/pos/pos_screen_state.h"
#include "app/pos/product_grid.h"
#include "tests/pos/pos_state_fixture.h"
#include "tests/support/platform_mouse.h"
#include "tests/support/test_main.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using app::pos::PosScreen;
using app::pos::PosScreenState;
using posfixture::kAmericano;
using posfixture::kLatte;
using posfixture::kStore;

namespace {

const QString kLatteCode = QStringLiteral("8850000000002");
const char *const kCappuccino = "c36c24c8-91f2-5e25-916a-1feef98606a3"; // sold with its choices
const char *const kKaprao = "778017f2-5eab-564c-8839-6eefe17fabd4";     // sold in sizes

// As the window gets them from a scanner: the code's keys, then Enter.
void scanInto(QWindow *window, const QString &code)
{
    for (const QChar c : code)
        QTest::keyClick(window, c.toLatin1());
    QTest::keyClick(window, Qt::Key_Return);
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

    // False when the grid has no such card.
    bool tapCard(const char *productId)
    {
        app::pos::ProductGridView *grid = _screen->productGrid()->view();
        for (int row = 0; row < grid->model().count(); ++row) {
            if (grid->model().product(row).value("id", std::string()) == productId) {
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
        PosScreenState::paymentSeams().save = [this, save = _realSeams.save](Json items, Json order, Json payment,
                                                                             Json sync) -> QCoro::Task<> {
            ++_sales;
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

    // The tables view hides the barcode field: a code typed there adds nothing to a cart out of sight, and
    // is not kept to be looked up once the sale view is back.
    void theTablesViewTakesNoScan()
    {
        QVERIFY(clickShown(QStringLiteral("PosTablesTab")));
        QVERIFY(testing::waitUntil([this] { return !scanField()->isVisible(); }, "the tables view"));
        scanInto(window(), kLatteCode);
        QCoreApplication::processEvents();
        QVERIFY(clickShown(QStringLiteral("PosSellTab")));
        QVERIFY(testing::waitUntil([this] { return QApplication::focusWidget() == scanField(); },
                                   "the keyboard in the barcode field"));
        QVERIFY(scanField()->text().isEmpty());
        QVERIFY(state()._cartItems.empty());
    }

    // Keys typed into a dialog over the till are the dialog's: the cash amount takes its digits and Enter,
    // and the barcode field none of them.
    void typingInADialogStaysThere()
    {
        QVERIFY(addAmericano());
        QVERIFY(clickShown(QStringLiteral("CartPayButton")));
        auto *received = shown<QLabel>(QStringLiteral("CashReceived"));
        QVERIFY(received);
        const QString before = received->text();
        QTest::keyClick(window(), '1');
        QTest::keyClick(window(), '0');
        QTest::keyClick(window(), '0');
        QVERIFY(received->text() != before);
        QVERIFY2(received->text().contains(QStringLiteral("100")), qPrintable(received->text()));
        QVERIFY(scanField()->text().isEmpty());
        QTest::keyClick(window(), Qt::Key_Escape);
        QVERIFY(nothingOpen());
        QCOMPARE(quantityOf(state(), kLatte), 0);
    }
    // The cashier hands the change and scans the next customer's first item while the receipt still shows:
    // the receipt ends as "เสร็จสิ้น" ends it, and the code is the next sale's first line, once. Also when
    // the scan begins under the press on "เสร็จสิ้น".
    void aScanOverTheReceiptStartsTheNextSale_data()
    {
        QTest::addColumn<bool>("underThePress");
        QTest::newRow("while the receipt shows") << false;
        QTest::newRow("as เสร็จสิ้น is pressed") << true;
    }

    void aScanOverTheReceiptStartsTheNextSale()
    {
        QFETCH(bool, underThePress);
        QVERIFY(payAmericanoInCash());
        if (underThePress) {
            QWidget *done = shown(QStringLiteral("CompletedReceiptDone"));
            QVERIFY(done);
            _mouse.press(centreOf(done));
            for (const QChar c : kLatteCode.left(5)) {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_0 + c.digitValue(), Qt::NoModifier, QString(c));
                QCoreApplication::sendEvent(QApplication::focusWidget(), &key);
            }
            _mouse.release();
            // The click has run before the scanner's next key comes, as on a real display.
            QVERIFY(testing::waitUntil([&] { return app::ResponsiveModal::of(done)->isClosing(); }, "the receipt closing"));
            for (const QChar c : kLatteCode.mid(5))
                QTest::keyClick(window(), c.toLatin1());
            QTest::keyClick(window(), Qt::Key_Return);
        } else {
            scanInto(window(), kLatteCode);
        }
        QVERIFY(nothingOpen());
        QVERIFY(testing::waitUntil([this] { return quantityOf(state(), kLatte) > 0; }, "the scanned latte in the cart"));
        QCoreApplication::processEvents();
        QCOMPARE(quantityOf(state(), kLatte), 1);
        QCOMPARE(quantityOf(state(), kAmericano), 0);
        QCOMPARE(_sales, 1);
        QVERIFY(scanField()->text().isEmpty());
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
};

PLATTERA_TEST_MAIN(TestTillScans)
#include "tst_till_scans.moc"
