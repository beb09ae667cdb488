#include "app/inventory/inventory_screen.h"
#include "app/kit/app_overlay.h"
#include "app/kit/icon_label.h"
#include "app/kit/navigator.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/touch_scrolling.h"
#include "app/pos/product_grid.h"
#include "app/receipts/buyer_tax_info.h"
#include "app/receipts/tax_invoice_a4_dialog.h"
#include "app/themes/carousel_motion.h"
#include "app/themes/device_switch.h"
#include "app/themes/theme_detail_screen.h"
#include "tests/data/db_test_support.h"
#include "tests/kit/touch_input.h"
#include "tests/support/test_main.h"

#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QStackedWidget>
#include <QtTest>

using app::TouchScrolling;
using touchinput::Input;

namespace {

Json product(int id)
{
    return Json{{"id", std::to_string(id)}, {"name", "สินค้า " + std::to_string(id)}, {"price", 45}, {"category_id", "c1"}};
}

// A sale long enough for two A4 pages.
Json twoPageSale()
{
    Json items = Json::array();
    for (int i = 0; i < 15; ++i)
        items.push_back({{"product_name", "กาแฟเย็น"}, {"quantity", 1}, {"price", 40 + i}});
    return {{"order_id", "c0ffee00-0000-4000-8000-00000000abcd"}, {"brand_id", "brand-1"}, {"brand_name", "บ้านสวนคาเฟ่"},
            {"created_at", "2025-03-05T03:15:00.000Z"}, {"payment_method", "CASH"}, {"vat_rate", 7},
            {"vat_mode", "included"}, {"items", items}};
}

// A theme with three phone pictures and two tablet ones; the addresses lead nowhere, the frames are enough.
Json galleryTheme()
{
    return {{"name", "Classic"},
            {"gallery_urls",
             {{"mobile", {"http://127.0.0.1:9/b.png", "http://127.0.0.1:9/c.png"}},
              {"ipad", {"http://127.0.0.1:9/d.png", "http://127.0.0.1:9/e.png"}}}}};
}

void waitForStill(QAbstractScrollArea *area)
{
    QTRY_VERIFY(!QScroller::hasScroller(area->viewport()) ||
                QScroller::scroller(area->viewport())->state() == QScroller::Inactive);
}

} // namespace

class TestTouchScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<dbtest::DatabaseFolder> _database;
    std::unique_ptr<QWidget> _window;

    // The A4 tax invoice of a two-page sale filling a window, its pages drawn; none if they never are.
    app::TaxInvoiceA4Dialog *openA4()
    {
        _database = std::make_unique<dbtest::DatabaseFolder>();
        _window = std::make_unique<QWidget>();
        _window->resize(1000, 760);
        app::AppOverlay::setRoot(new app::AppOverlay(_window.get()));
        auto *dialog = new app::TaxInvoiceA4Dialog(QStringLiteral("brand-1"), app::BuyerTaxInfo{QStringLiteral("ลูกค้า")},
                                                   twoPageSale(), _window.get());
        dialog->setGeometry(_window->rect());
        _window->show();
        const bool ready = QTest::qWaitFor([dialog] { return dialog->isReady(); }, 15000);
        return ready && dialog->pageCount() == 2 ? dialog : nullptr;
    }

private slots:
    void init() { TouchScrolling::install(); }
    void cleanup()
    {
        TouchScrolling::uninstall();
        app::AppOverlay::setRoot(nullptr);
        _window.reset();
        _database.reset();
    }

    void inputs_data()
    {
        QTest::addColumn<Input>("input");
        QTest::newRow("finger") << Input::Finger;
        QTest::newRow("mouse") << Input::Mouse;
    }

    // The sales screen's grid scrolls under a drag and adds no product; a tap adds the one tapped.
    void theProductGridScrollsWithoutTapping_data() { inputs_data(); }
    void theProductGridScrollsWithoutTapping()
    {
        QFETCH(Input, input);
        QWidget window;
        window.resize(1280, 720);
        auto *grid = new app::pos::ProductGrid(&window);
        grid->setGeometry(window.rect());
        QStringList tapped;
        app::pos::ProductGridInputs inputs;
        for (int i = 0; i < 120; ++i)
            inputs.productItems.push_back(product(i));
        inputs.onProductTap = [&tapped](const Json &item) { tapped << QString::fromStdString(item["id"].get<std::string>()); };
        inputs.calculatePrice = [](const Json &, const QString &) { return Json{{"final", 45}, {"discount", 0}}; };
        inputs.formatCurrency = [](double value) { return QString::number(value); };
        grid->setInputs(inputs);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        app::pos::ProductGridView *view = grid->view();

        const QPoint start = view->cellRect(view->columns() * 3).center().toPoint();
        touchinput::drag(input, view, start, start - QPoint(0, 300));
        QTRY_VERIFY(view->verticalScrollBar()->value() > 200);
        waitForStill(view);
        QVERIFY(tapped.isEmpty());
        int row = 0;
        while (!view->viewport()->rect().contains(view->cellRect(row).toRect()))
            ++row;
        QVERIFY(row > 0);
        touchinput::tap(input, view, view->cellRect(row).center().toPoint());
        QCOMPARE(tapped, QStringList{QString::number(row)});
    }

    // A sideways swipe moves the theme preview to the next picture with its slide, and the page dots follow
    // over their own 260 ms; the arrows' way back is a swipe the other way.
    void aSwipeTurnsTheThemePicture_data() { inputs_data(); }
    void aSwipeTurnsTheThemePicture()
    {
        QFETCH(Input, input);
        app::ThemeDetailScreen detail(galleryTheme(), QStringLiteral("http://127.0.0.1:9/a.png"));
        detail.resize(800, 600);
        detail.show();
        QVERIFY(QTest::qWaitForWindowExposed(&detail));
        QCOMPARE(detail.pictures().size(), 3);
        auto *carousel = detail.findChild<QWidget *>(QStringLiteral("ThemeCarousel"));
        QVERIFY(carousel);
        const QPoint middle = carousel->rect().center();

        touchinput::drag(input, carousel, middle + QPoint(120, 0), middle - QPoint(120, 0));
        QCOMPARE(detail.currentPicture(), 1);
        QVERIFY(detail.carouselMotion()->isRunning());
        QCOMPARE(detail.pageDots()->current(), 1);
        QVERIFY(detail.pageDots()->dotWidth(1) < app::themes::PageDots::kWide); // still widening
        QTRY_COMPARE(detail.pageDots()->dotWidth(1), double(app::themes::PageDots::kWide));
        QCOMPARE(detail.pageDots()->dotWidth(0), double(app::themes::PageDots::kDot));

        touchinput::drag(input, carousel, middle - QPoint(120, 0), middle + QPoint(120, 0));
        QCOMPARE(detail.currentPicture(), 0);
        // From the first picture the previous one is the last.
        touchinput::drag(input, carousel, middle - QPoint(120, 0), middle + QPoint(120, 0));
        QCOMPARE(detail.currentPicture(), 2);
    }

    // The device switch's thumb slides to the tablet half (ease-out-back, 360 ms) and comes to rest under it.
    void theDeviceThumbSlides()
    {
        app::ThemeDetailScreen detail(galleryTheme(), QStringLiteral("http://127.0.0.1:9/a.png"));
        detail.resize(800, 600);
        detail.show();
        QVERIFY(QTest::qWaitForWindowExposed(&detail));
        auto *tablet = detail.findChild<QPushButton *>(QStringLiteral("DeviceTablet"));
        app::themes::DeviceSwitchThumb *thumb = detail.deviceThumb();
        QTRY_COMPARE(thumb->geometry(), detail.findChild<QPushButton *>(QStringLiteral("DevicePhone"))->geometry());
        touchinput::tap(Input::Finger, tablet, tablet->rect().center());
        QVERIFY(!detail.phoneMode());
        QCOMPARE(thumb->slide()->state(), QAbstractAnimation::Running);
        QCOMPARE(thumb->slide()->duration(), app::themes::DeviceSwitchThumb::kSlideMs);
        QCOMPARE(thumb->slide()->easingCurve().type(), QEasingCurve::OutBack);
        QTRY_COMPARE(thumb->geometry(), tablet->geometry());
    }

    // The A4 preview turns a page on a quick sideways swipe, not on a slow one, and not past either end.
    void aSwipeTurnsTheA4Page_data() { inputs_data(); }
    void aSwipeTurnsTheA4Page()
    {
        QFETCH(Input, input);
        app::TaxInvoiceA4Dialog *dialog = openA4();
        QVERIFY(dialog);
        auto *preview = dialog->findChild<QWidget *>(QStringLiteral("TaxInvoicePreview"));
        const QPoint middle = preview->rect().center();

        touchinput::drag(input, preview, middle + QPoint(100, 0), middle - QPoint(100, 0));
        QCOMPARE(dialog->currentPage(), 1);
        touchinput::drag(input, preview, middle + QPoint(100, 0), middle - QPoint(100, 0));
        QCOMPARE(dialog->currentPage(), 1); // the last page stays

        // Slowly: the finger rests before it lifts, so the swipe ends without speed.
        touchinput::press(input, preview, middle - QPoint(100, 0));
        for (int step = 1; step <= 8; ++step)
            touchinput::move(input, preview, middle - QPoint(100 - 25 * step, 0));
        touchinput::pause(input, 150);
        touchinput::release(input, preview, middle + QPoint(100, 0));
        QCOMPARE(dialog->currentPage(), 1);

        touchinput::drag(input, preview, middle - QPoint(100, 0), middle + QPoint(100, 0));
        QCOMPARE(dialog->currentPage(), 0);
    }

    // A busy till hands a quick swipe over late: its speed is the one its events carry (made a frame apart),
    // however long each waited to be handled.
    void aQuickSwipeHandedOverLateStillTurnsThePage()
    {
        app::TaxInvoiceA4Dialog *dialog = openA4();
        QVERIFY(dialog);
        auto *preview = dialog->findChild<QWidget *>(QStringLiteral("TaxInvoicePreview"));
        const QPoint start = preview->rect().center() + QPoint(100, 0);
        touchinput::lateDrag(preview, start, start - QPoint(200, 0), 8, 200);
        QCOMPARE(dialog->currentPage(), 1);
    }

    // Sideways over the hub's cards changes the tab (the tile marking follows) and opens no card; past the
    // last tab the page only springs back.
    void aSwipeChangesTheHubTab_data() { inputs_data(); }
    void aSwipeChangesTheHubTab()
    {
        QFETCH(Input, input);
        app::Navigator navigator([](const app::RouteSettings &) { return nullptr; });
        navigator.resize(1280, 720);
        auto *hub = new app::InventoryScreen;
        navigator.push(hub);
        navigator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&navigator));
        QTRY_VERIFY(hub->isVisible() && hub->cards().first()->isVisible());
        auto *tabs = hub->findChild<QStackedWidget *>(QStringLiteral("InventoryTabs"));
        QWidget *card = hub->cards().first();
        const QPoint on = card->mapTo(tabs, card->rect().center());

        // A tile is marked by its icon in the brand's deep colour.
        const auto marked = [hub](int tab) {
            return hub->tabTile(tab)->findChild<app::IconLabel *>()->colour() == app::theme::AppColors::brandDeep;
        };
        QVERIFY(marked(0) && !marked(1));
        touchinput::drag(input, tabs, on + QPoint(150, 0), on - QPoint(150, 0));
        QCOMPARE(hub->currentTab(), 1);
        QVERIFY(!marked(0) && marked(1));
        QWidget *page = tabs->currentWidget();
        const QPoint home = page->pos();
        touchinput::drag(input, tabs, on + QPoint(150, 0), on - QPoint(150, 0));
        QCOMPARE(hub->currentTab(), 1);
        QTRY_VERIFY(page->pos() != home); // gives a little at the edge
        QTRY_COMPARE(page->pos(), home);  // and springs back
        touchinput::drag(input, tabs, on - QPoint(150, 0), on + QPoint(150, 0));
        QCOMPARE(hub->currentTab(), 0);
        QVERIFY(marked(0) && !marked(1));
        QTest::qWait(50);
        QCOMPARE(navigator.currentPage(), static_cast<QWidget *>(hub));
        QCOMPARE(navigator.depth(), 1);
    }
};

PLATTERA_TEST_MAIN(TestTouchScreens)
#include "tst_touch_screens.moc"
