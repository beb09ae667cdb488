// Every button given its size in code is shown at it with the application's style sheet in place. A style
// sheet that states a min-height replaces the button's minimum height, a fixed one included, and the button
// was squeezed to its text: the print-failure dialog's ✕ 15 of 36 px, the cart's payment switch 23 of 38,
// the cash keypad's ⌫ 26 px beside 32 px digits, its rounded corners lost.
// A sheet given its height in code is shown that tall, its buttons inside the window.
#include "app/kit/app_overlay.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/theme/app_style_sheet.h"
#include "app/pos/barcode_scanner_modal.h"
#include "app/pos/cart_panel.h"
#include "app/pos/cash_modal.h"
#include "app/pos/pos_bill_dialogs.h"
#include "app/pos/pos_item_dialogs.h"
#include "app/pos/product_grid.h"
#include "app/pos/split_bill_dialog.h"
#include "app/printing/printer_failure_dialog.h"
#include "tests/support/platform_mouse.h"
#include "tests/support/test_main.h"
#include "tests/support/wait_until.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

using namespace app::pos;

namespace {

QString twoPlaces(double value)
{
    return QString::number(value, 'f', 2);
}

// The buttons of `root` shown other than the size set for them in code, by name: "name: shown, set".
QStringList squeezedButtons(QWidget *root)
{
    QStringList found;
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (!button->isVisible())
            continue;
        const QString name = button->objectName().isEmpty() ? button->text() : button->objectName();
        const QSize set(button->maximumWidth() < QWIDGETSIZE_MAX ? button->maximumWidth() : button->width(),
                        button->maximumHeight() < QWIDGETSIZE_MAX ? button->maximumHeight() : button->height());
        if (button->size() != set)
            found << QStringLiteral("%1: %2x%3, set %4x%5")
                         .arg(name)
                         .arg(button->width())
                         .arg(button->height())
                         .arg(set.width())
                         .arg(set.height());
    }
    return found;
}

} // namespace

class TestFixedSizes : public QObject {
    Q_OBJECT

    // `content` alone in a window `width` wide, shown and laid out.
    static std::unique_ptr<QWidget> shown(QWidget *content, int width)
    {
        auto window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(content);
        window->resize(width, 720);
        window->show();
        QCoreApplication::processEvents();
        return window;
    }

private slots:
    void initTestCase() { app::theme::AppStyleSheet::apply(qobject_cast<QApplication *>(QCoreApplication::instance())); }
    void cleanup() { app::AppOverlay::setRoot(nullptr); }

    void buttonsAreShownAtTheirSetSize_data()
    {
        QTest::addColumn<std::function<QWidget *()>>("build");
        QTest::addColumn<int>("width");
        QTest::newRow("print failure") << std::function<QWidget *()>([] {
            return new app::PrinterFailureDialog(QStringLiteral("brand-1"), nullptr, app::PrintJob{},
                                                 QStringLiteral("พิมพ์ใบเสร็จไม่สำเร็จ"), std::nullopt, {});
        }) << 360;
        QTest::newRow("cash") << std::function<QWidget *()>([] { return new CashModal(1, 100); }) << 460;
        QTest::newRow("cart") << std::function<QWidget *()>([] {
            auto *panel = new CartPanel;
            CartPanelInputs inputs;
            inputs.cartItems = Json::array({Json{{"name", "ลาเต้"}, {"price", 40}, {"quantity", 1}, {"product_id", 1}}});
            inputs.rawTotal = inputs.payableAmount = 40;
            inputs.formatCurrency = twoPlaces;
            inputs.onPay = [] {};
            inputs.onClearCart = [] {};
            inputs.onHoldAction = [](int) {};
            inputs.onPaymentMethodChanged = [](const QString &) {};
            inputs.onRemoveItem = [](int) -> QCoro::Task<> { co_return; };
            panel->setInputs(inputs);
            return static_cast<QWidget *>(panel);
        }) << 400;
        QTest::newRow("product grid") << std::function<QWidget *()>([] {
            auto *grid = new ProductGrid;
            ProductGridInputs inputs;
            inputs.productItems = Json::array({Json{{"id", "1"}, {"name", "ลาเต้"}, {"price", 45}, {"category_id", "c1"}}});
            inputs.calculatePrice = [](const Json &, const QString &) { return Json{{"final", 45}, {"discount", 0}}; };
            inputs.formatCurrency = twoPlaces;
            grid->setInputs(inputs);
            return static_cast<QWidget *>(grid);
        }) << 1280;
        QTest::newRow("split bill") << std::function<QWidget *()>([] { return new SplitBillDialog(2, 100, twoPlaces); }) << 400;
        QTest::newRow("held bills") << std::function<QWidget *()>([] {
            return new PausedBillListDialog(Json::array({Json{{"id", "b1"}, {"total", 40}, {"items", Json::array()}}}),
                                            false, {});
        }) << 480;
        QTest::newRow("toppings") << std::function<QWidget *()>([] {
            const Json groups = Json::array({Json{{"name", "ท็อปปิ้ง"},
                                                  {"choices", Json::array({Json{{"id", "t1"}, {"name", "ไข่มุก"}, {"price", 10}}})}}});
            return new ToppingsDialog(groups, Json::array(), twoPlaces);
        }) << 480;
    }
    void buttonsAreShownAtTheirSetSize()
    {
        QFETCH(std::function<QWidget *()>, build);
        QFETCH(int, width);
        const std::unique_ptr<QWidget> window = shown(build(), width);
        const QStringList squeezed = squeezedButtons(window.get());
        QVERIFY2(squeezed.isEmpty(), qPrintable(squeezed.join(QStringLiteral("; "))));
    }

    // The barcode sheet is set 380 px tall, and the sheet around it is as tall: its "ยกเลิก" lies inside the
    // window and a tap there closes it. Measured by its layout alone the sheet was 290 px, and the button
    // below the window's bottom.
    void theBarcodeSheetShowsItsCancel_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("800x600") << QSize(800, 600);
    }
    void theBarcodeSheetShowsItsCancel()
    {
        QFETCH(QSize, size);
        QWidget window;
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        app::AppOverlay::setRoot(new app::AppOverlay(&window));
        BarcodeScannerModal::show(&window, [](const QString &) {});
        QPointer<app::ResponsiveModal> modal;
        QVERIFY(testing::waitUntil([&] {
            modal = app::ResponsiveModal::of(window.findChild<BarcodeScannerModal *>());
            return modal && modal->frameGeometry().bottom() == window.height() - 1;
        }, "the sheet at rest at the window's bottom"));
        auto *cancel = modal->findChild<QAbstractButton *>(QStringLiteral("BarcodeCancelButton"));
        QVERIFY(cancel && cancel->text() == QStringLiteral("ยกเลิก"));
        const QRect shown(cancel->mapTo(&window, QPoint()), cancel->size());
        QVERIFY2(window.rect().contains(shown), qPrintable(QStringLiteral("ยกเลิก at %1,%2 %3x%4")
                                                               .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())));
        QCOMPARE(window.childAt(shown.center()), static_cast<QWidget *>(cancel));

        testing::PlatformMouse().click(cancel->mapToGlobal(cancel->rect().center()));
        QVERIFY(testing::waitUntil([&] { return !modal || modal->isClosing(); }, "the sheet closing"));
    }

    // The keypad's keys are set 32 px tall at least (their rounded corners take 28), the ⌫ as the digits.
    void theCashKeysKeepTheirHeight()
    {
        const std::unique_ptr<QWidget> window = shown(new CashModal(1, 100), 460);
        const QList<QAbstractButton *> keys =
            window->findChildren<QAbstractButton *>(QRegularExpression(QStringLiteral("^CashKey_")));
        QCOMPARE(keys.size(), 12);
        for (QAbstractButton *key : keys)
            QVERIFY2(key->height() >= 32 && key->height() == keys.first()->height(),
                     qPrintable(key->objectName() + QLatin1Char(' ') + QString::number(key->height())));
    }
};

PLATTERA_TEST_MAIN(TestFixedSizes)
#include "tst_fixed_sizes.moc"
