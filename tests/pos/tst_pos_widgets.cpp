// The sales screen's components, offscreen, found by their object names.
#include "app/core/manual_scheduler.h"
#include "engine/method_channel.h"
#include "plugins/channel_names.h"
#include <QScopeGuard>
#include "app/kit/app_overlay.h"
#include "app/kit/elided_label.h"
#include "app/kit/responsive_modal.h"
#include "app/pos/barcode_scanner_modal.h"
#include "app/pos/cart_item_row.h"
#include "app/pos/cart_panel.h"
#include "app/pos/pos_screen.h"
#include "app/pos/pos_screen_state.h"
#include "app/pos/pos_style.h"
#include "app/pos/pos_top_bar.h"
#include "app/pos/pos_top_notice.h"
#include "app/pos/pos_tour_targets.h"
#include "app/pos/mobile_bottom_cart.h"
#include "app/kit/press_scale_effect.h"
#include "app/pos/pos_view_values.h"
#include "app/pos/product_grid.h"
#include "app/pos/split_bill_dialog.h"
#include "app/pos/table_list.h"
#include "app/core/currency_helper.h"
#include "app/core/preferences_store.h"
#include "app/kit/navigator.h"
#include "app/plattera_app.h"
#include "app/session/storage_service.h"
#include "app/session/session_loss.h"
#include "tests/data/db_test_support.h"
#include "tests/support/resize_sweep.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QtTest>

using namespace app::pos;

namespace {

// Currency formatter handed to the widgets as formatCurrency. It goes through CurrencyHelper, and
// tableListCountsAndCharges formats its expected amount with it too, so that comparison checks the
// number and not the style of the text.
QString money(double value)
{
    return app::CurrencyHelper::format(value);
}

// Builds a product whose id is the number as text and whose name carries the same number, so 40 of
// them stay distinct. They share category c1, and picture, barcode and SKU are left out.
Json gridProduct(int id, double price)
{
    return Json{{"id", std::to_string(id)}, {"name", "สินค้า " + std::to_string(id)}, {"price", price},
                {"category_id", "c1"}};
}

// A table order with one active line of 40 and a total to match. Its label already starts with
// "โต๊ะ", which the cart chip test needs to show that the word is not put in front twice.
// tableListSelectsAndClears copies it and changes the id alone, so two rows there differ by
// nothing else.
Json tableGroup()
{
    return Json{{"id", "table-group-table:7"},
                {"table_label", "โต๊ะ 7"},
                {"order_items", Json::array({Json{{"id", "i1"}, {"product_id", "1"}, {"product_name", "ชาเย็น"}, {"price", 40},
                                                  {"quantity", 1}, {"status", "active"}}})},
                {"total_price", 40}};
}

// Names of the buttons the cart header offers now. A button counts when it is visible relative to
// the panel, its name starts with "Cart" and its direct parent is CartHeader; buttons in rows or
// the footer are left out by the parent check.
QStringList headerButtons(CartPanel *panel)
{
    QCoreApplication::processEvents(); // a layout shows the children it gets while visible on the next turn
    QStringList names;
    for (QPushButton *button : panel->findChildren<QPushButton *>())
        if (button->isVisibleTo(panel) && button->objectName().startsWith(QLatin1String("Cart")) &&
            button->parentWidget()->objectName() == QLatin1String("CartHeader"))
            names << button->objectName();
    // Sorted, so the lists expected by the callers must be in alphabetical order, not in the order
    // on screen.
    names.sort();
    return names;
}

// Texts of a button's menu in menu order. The menu is reached through the button's dynamic
// property "menuObject"; without that property, or when it is no QMenu, the cast gives null and
// the list is empty. The button itself must exist, as it is used unchecked.
QStringList menuEntries(QPushButton *button)
{
    QStringList entries;
    if (auto *menu = qobject_cast<QMenu *>(button->property("menuObject").value<QObject *>()))
        for (QAction *action : menu->actions())
            entries << action->text();
    return entries;
}

} // namespace

// Each test opens its own window with openWindow, puts the widget under test in it with placed,
// feeds it an inputs struct or screen state, and reads the result back from child widgets found by
// object name. The window owns what is placed in it, and cleanup destroys it after each test, so
// no widget is carried over. Preferences and database folder are set up once and shared by the
// whole run.
class TestPosWidgets : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> _window;
    // Holds the preferences file for the run and is removed with the test object, so the tests
    // neither read nor write the user's own preferences.
    QTemporaryDir _prefs;
    // Made in initTestCase and not with the object, so that the test mode and the preferences path
    // are already in place when it is built.
    std::unique_ptr<dbtest::DatabaseFolder> _database;

    // Makes the host window and its overlay root. Call it before placed, which uses _window
    // unchecked. A second call within a test destroys the first window with everything placed in
    // it. The returned pointer stays owned by _window.
    QWidget *openWindow(int width, int height = 720)
    {
        _window = std::make_unique<QWidget>();
        _window->resize(width, height);
        _window->show();
        app::AppOverlay::setRoot(new app::AppOverlay(_window.get()));
        return _window.get();
    }

    // Moves a widget into the test window, which then owns and deletes it, and stretches it over
    // the window. The order matters: setParent hides a widget, so show has to come after it.
    template <typename T>
    T *placed(T *widget)
    {
        widget->setParent(_window.get());
        // Taken once: no layout ties the widget to the window, so a test that resizes the window
        // itself has to set the geometry again, as tourKeysSitOnTheirControls does.
        widget->setGeometry(_window->rect());
        static_cast<QWidget *>(widget)->show(); // dialogs hide QWidget::show behind their own
        return widget;
    }

private slots:
    void initTestCase()
    {
        // Test mode comes first, so that standard paths asked for from here on point to the test
        // locations and not to the user's folders.
        QStandardPaths::setTestModeEnabled(true);
        app::PreferencesStore::instance().setFilePath(_prefs.filePath(QStringLiteral("prefs.json")));
        _database = std::make_unique<dbtest::DatabaseFolder>();
    }

    void cleanup()
    {
        // The overlay is a child of the window and dies with it. The root is cleared first, so it
        // never points to a deleted overlay while the window is taken down.
        app::AppOverlay::setRoot(nullptr);
        _window.reset();
    }

    // The rows sit on both sides of two limits: the tables tab gets its short label from 390 px,
    // and from 768 px the long label and a bar of 64 instead of 48.
    void topBarFollowsTheWindowWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("height");
        QTest::newRow("389") << 389 << QString() << 48;
        QTest::newRow("390") << 390 << QStringLiteral("โต๊ะ") << 48;
        QTest::newRow("767") << 767 << QStringLiteral("โต๊ะ") << 48;
        QTest::newRow("768") << 768 << QStringLiteral("โต๊ะ & รายการ") << 64;
    }
    void topBarFollowsTheWindowWidth()
    {
        QFETCH(int, width);
        QFETCH(QString, label);
        QFETCH(int, height);
        openWindow(width);
        auto *bar = placed(new PosTopBar);
        PosTopBarInputs inputs;
        inputs.tableGroupCount = 3;
        bar->setInputs(inputs);
        auto *tables = bar->findChild<PosModeButton *>(QStringLiteral("PosTablesTab"));
        QVERIFY(tables);
        QCOMPARE(tables->label(), label);
        QCOMPARE(tables->badge(), 3);
        QCOMPARE(bar->height(), height);
        // The QR button is as wide as the bar is high, 48 or 64, so it grows together with the bar
        // at 768 px.
        QCOMPARE(bar->findChild<TableQrButton *>(QStringLiteral("TableQrButton"))->width(), height);
    }

    // Taps the tab that is already active, then the other tab, then the QR button. The QR tap has
    // its own callback and must not show up among the modes.
    void topBarTapsReportTheirMode()
    {
        openWindow(1280);
        auto *bar = placed(new PosTopBar);
        QStringList modes;
        int qr = 0;
        PosTopBarInputs inputs;
        inputs.viewMode = QStringLiteral("pos");
        inputs.onModeChange = [&](const QString &mode) { modes << mode; };
        inputs.onTableQr = [&] { ++qr; };
        bar->setInputs(inputs);
        QVERIFY(bar->findChild<PosModeButton *>(QStringLiteral("PosSellTab"))->isActive());
        QTest::mouseClick(bar->findChild<PosModeButton *>(QStringLiteral("PosSellTab")), Qt::LeftButton);
        QTest::mouseClick(bar->findChild<PosModeButton *>(QStringLiteral("PosTablesTab")), Qt::LeftButton);
        QTest::mouseClick(bar->findChild<TableQrButton *>(QStringLiteral("TableQrButton")), Qt::LeftButton);
        // The active mode reports itself too; the screen decides.
        QCOMPARE(modes, (QStringList{QStringLiteral("pos"), QStringLiteral("tables")}));
        QCOMPARE(qr, 1);
    }

    // maxCell is the widest a card may be for a tile size, with one set of limits for the narrow
    // window and one for the wide. A size word the grid does not know, "huge", gets 125 at 1280
    // px, between small (100) and large (155).
    void gridColumnsFollowWidthAndSize_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("maxCell");
        QTest::newRow("small at 700") << 700 << QStringLiteral("small") << 78;
        QTest::newRow("normal at 700") << 700 << QStringLiteral("normal") << 95;
        QTest::newRow("large at 700") << 700 << QStringLiteral("large") << 125;
        QTest::newRow("small at 1280") << 1280 << QStringLiteral("small") << 100;
        QTest::newRow("other word at 1280") << 1280 << QStringLiteral("huge") << 125;
        QTest::newRow("large at 1280") << 1280 << QStringLiteral("large") << 155;
    }
    void gridColumnsFollowWidthAndSize()
    {
        QFETCH(int, window);
        QFETCH(QString, size);
        QFETCH(int, maxCell);
        openWindow(window);
        auto *grid = placed(new ProductGrid);
        ProductGridInputs inputs;
        for (int i = 0; i < 40; ++i)
            inputs.productItems.push_back(gridProduct(i, 45));
        inputs.productSize = size;
        // A fixed price without discount stands in for the screen's price calculation, as this
        // test is about the cells' measures alone.
        inputs.calculatePrice = [](const Json &, const QString &) { return Json{{"final", 45}, {"discount", 0}}; };
        inputs.formatCurrency = money;
        grid->setInputs(inputs);
        // Lets the pending layout run, since the cell size is worked out from the width the view
        // really gets.
        QApplication::processEvents();
        ProductGridView *view = grid->view();
        QVERIFY(view->cellWidth() <= maxCell + 0.001);
        // The lower bound catches a grid with far too many columns, which the upper bound alone
        // would let through: at a limit of 155 a card must be wider than 93 and at most 155.
        QVERIFY(view->cellWidth() > maxCell * 0.6);
        // Pictures on: 0.70 for large, 0.73 otherwise.
        const double aspect = size == QLatin1String("large") ? 0.70 : 0.73;
        // Width divided by height, so a card 73 wide is 100 high. The comparison has a small
        // tolerance because the cell measures are fractions.
        QVERIFY(qAbs(view->cellWidth() / view->cellHeight() - aspect) < 0.001);
        // The view must agree with the shared column function when that is given the view's inner
        // width. The wide flag comes from the window's width, not from the view's.
        QCOMPARE(view->columns(), view_columnsFor(view, size, window >= 768));
    }

    // The cards' height follows the view's width and the bar narrows the view. At heights where the cards
    // fitted only once narrowed, the bar came and went for ever (a flicker and a busy core). Swept over
    // window widths, every tile size, pictures on and off, and the heights around the one where the cards
    // stop fitting: once the window stops, nothing is resized again; without a bar the last row is whole;
    // the bar comes at the first height at which the cards, laid out without it, do not fit.
    void theGridSettlesAtEverySize_data()
    {
        // Three sizes with pictures on and off make six rows, each named after its pair, so a
        // failure tells which combination did not settle.
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("pictures");
        for (const char *size : {"small", "normal", "large"})
            for (const bool pictures : {true, false})
                QTest::addRow("%s, pictures %s", size, pictures ? "on" : "off") << QString::fromLatin1(size) << pictures;
    }
    void theGridSettlesAtEverySize()
    {
        QFETCH(QString, size);
        QFETCH(bool, pictures);
        // Tall enough for the 40 cards to fit without a bar at each width tried; the check on the
        // bar in the loop fails if that ever stops being so.
        openWindow(1280, 3000);
        auto *grid = placed(new ProductGrid);
        ProductGridInputs inputs;
        for (int i = 0; i < 40; ++i)
            inputs.productItems.push_back(gridProduct(i, 45));
        inputs.productSize = size;
        inputs.showImages = pictures;
        inputs.calculatePrice = [](const Json &, const QString &) { return Json{{"final", 45}, {"discount", 0}}; };
        inputs.formatCurrency = money;
        grid->setInputs(inputs);
        ProductGridView *view = grid->view();
        // Bottom edge of the last card measured from the top of the content: the scroll position
        // is added back to where the card is now, so the result does not depend on how far the
        // view is scrolled.
        auto lastBottom = [view] {
            return view->cellRect(view->model().count() - 1).bottom() + view->verticalScrollBar()->value();
        };
        // For each width the window is first made tall to measure the content without a bar, then
        // low to measure it with one. From the two come the heights worth testing.
        for (const int width : {360, 600, 800, 1024, 1280}) {
            // Where the cards stop fitting at this width: the content with no bar, and the window's height
            // around the view; then the content a bar narrows.
            QCOMPARE(testing::resizesOnceStopped(_window.get(), QSize(width, 3000), view->viewport(), grid), 0);
            QVERIFY(!view->verticalScrollBar()->isVisible());
            // Height the view needs to show all cards without a bar: the last card's edge rounded
            // up to whole pixels, plus the padding below it.
            const int content = int(std::ceil(lastBottom())) + ProductGridView::kBottomPadding;
            // The part of the window's height that is not viewport. Content plus this is the
            // window height at which the cards just fit: with a viewport of 2900 it is 100, so a
            // content of 900 fits from a window height of 1000.
            const int around = 3000 - view->viewport()->height();
            // Low enough to force the bar, so that the cards are now laid out in the narrower
            // viewport and can be measured again.
            QCOMPARE(testing::resizesOnceStopped(_window.get(), QSize(width, 200), view->viewport(), grid), 0);
            QVERIFY(view->verticalScrollBar()->isVisible());
            // How much shorter the content gets once the bar has taken its width. The window
            // heights within this span are the delicate ones: the cards do not fit without the bar
            // but would fit with it.
            const int narrowed = content - (int(std::ceil(lastBottom())) + ProductGridView::kBottomPadding);
            for (const int height : testing::heightsAroundTheFit(content + around, narrowed)) {
                // Empty when the window came to rest at this size with the bar as expected;
                // otherwise the text says what went wrong and becomes the failure message.
                const QString fault = testing::unsettledAt(_window.get(), QSize(width, height), view, content, grid);
                QVERIFY2(fault.isEmpty(), qPrintable(fault));
                // With a bar, scrolling to the end must reach the last card: a range of 100 and a
                // viewport of 500 cover an edge at 590. Without a bar, the card must lie wholly
                // inside the viewport.
                if (view->verticalScrollBar()->isVisible())
                    QVERIFY(view->verticalScrollBar()->maximum() + view->viewport()->height() >= lastBottom());
                else
                    QVERIFY2(lastBottom() <= view->viewport()->height(), qPrintable(QStringLiteral("last row cut at %1").arg(height)));
            }
        }
    }

    // The same inside the sales screen, beside the cart, at the window widths where the till flickered
    // (1280, 1024 and 800 px) and the heights around the one where the cards stop fitting.
    void theSalesScreensGridSettlesAtEverySize()
    {
        // Measures as theGridSettlesAtEverySize does, but with the whole screen in the window, so
        // the cart and the bars take their share of the space and the grid's width follows from
        // the screen's own layout.
        openWindow(1280, 3000);
        auto *screen = placed(new PosScreen(QStringLiteral("brand-1"), PosScreen::Options{false}));
        // The products go in through setState, so the screen is told of the change. The view may
        // take them over on a later turn, which is why the count is then waited for and not read
        // at once.
        screen->state()->setState([state = screen->state()] {
            state->_products = Json::array();
            for (int i = 0; i < 40; ++i)
                state->_products.push_back(gridProduct(i, 45));
        });
        ProductGridView *view = screen->productGrid()->view();
        QTRY_COMPARE(view->model().count(), 40);
        for (const int width : {1280, 1024, 800}) {
            QCOMPARE(testing::resizesOnceStopped(_window.get(), QSize(width, 3000), view->viewport(), screen), 0);
            QVERIFY(!view->verticalScrollBar()->isVisible());
            // Card 39 is the last of the 40. It is called once without the bar and once with it,
            // and the difference is what the bar narrows away.
            auto contentHeight = [view] {
                return int(std::ceil(view->cellRect(39).bottom() + view->verticalScrollBar()->value())) +
                       ProductGridView::kBottomPadding;
            };
            const int content = contentHeight();
            // Read while no bar shows and the window is still 3000 high; after the next resize the
            // same sum would give another value.
            const int around = 3000 - view->contentsRect().height();
            QCOMPARE(testing::resizesOnceStopped(_window.get(), QSize(width, 400), view->viewport(), screen), 0);
            QVERIFY(view->verticalScrollBar()->isVisible());
            const int narrowed = content - contentHeight();
            for (const int height : testing::heightsAroundTheFit(content + around, narrowed)) {
                const QString fault = testing::unsettledAt(_window.get(), QSize(width, height), view, content, screen);
                QVERIFY2(fault.isEmpty(), qPrintable(fault));
            }
        }
    }

    // Without pictures the cards lie flat: 1.75 times as wide as high, so a card 175 wide is 100
    // high.
    void gridWithoutPicturesUsesShortTiles()
    {
        openWindow(1280);
        auto *grid = placed(new ProductGrid);
        ProductGridInputs inputs;
        inputs.productItems.push_back(gridProduct(1, 45));
        inputs.showImages = false;
        grid->setInputs(inputs);
        QVERIFY(qAbs(grid->view()->cellWidth() / grid->view()->cellHeight() - 1.75) < 0.001);
    }

    // The placeholder takes the view's place. Both are checked, since an empty view left visible
    // beside the text would pass the first check alone.
    void anEmptyGridSaysSo()
    {
        openWindow(1280);
        auto *grid = placed(new ProductGrid);
        grid->setInputs(ProductGridInputs{});
        auto *empty = grid->findChild<QWidget *>(QStringLiteral("ProductGridEmpty"));
        QVERIFY(empty && empty->isVisible());
        QVERIFY(!grid->view()->isVisible());
    }

    // The second tap comes a set time after the first. Up to 119 ms it falls into the first press
    // and adds nothing; at 150 ms it counts as a tap of its own.
    void aCardIgnoresATapWhilePressed_data()
    {
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<int>("adds");
        QTest::newRow("50 ms") << 50 << 1;
        QTest::newRow("119 ms") << 119 << 1;
        QTest::newRow("150 ms") << 150 << 2;
    }
    void aCardIgnoresATapWhilePressed()
    {
        QFETCH(int, gapMs);
        QFETCH(int, adds);
        openWindow(1280);
        auto *grid = placed(new ProductGrid);
        qint64 now = 1000;
        // The view reads the time from the test's variable, so the gap is exact and does not
        // depend on how fast the machine runs: the first tap is at 1000, the second at 1119 in the
        // middle row.
        grid->view()->setClock([&now] { return now; });
        int tapped = 0;
        ProductGridInputs inputs;
        inputs.productItems.push_back(gridProduct(1, 45));
        inputs.onProductTap = [&](const Json &) { ++tapped; };
        grid->setInputs(inputs);
        QApplication::processEvents();
        // The cell has to be laid out before its centre is read. The clicks go to the viewport,
        // because a scroll area takes its mouse events there and not on the outer widget.
        const QPoint centre = grid->view()->cellRect(0).center().toPoint();
        QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, centre);
        now += gapMs;
        QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, centre);
        QCOMPARE(tapped, adds);
    }

    // A selected id that no category has leaves all chips plain; the grid does not fall back to
    // "ALL". A tap hands over the category's id, not its name.
    void categoryChipsHighlightTheSelectedOne()
    {
        openWindow(1280);
        auto *grid = placed(new ProductGrid);
        QString chosen;
        ProductGridInputs inputs;
        inputs.categoryItems = Json::array({Json{{"id", "ALL"}, {"name", "ทั้งหมด"}}, Json{{"id", "c1"}, {"name", "กาแฟ"}}});
        inputs.selectedCategoryId = QStringLiteral("nowhere");
        inputs.onCategorySelected = [&](const QString &id) { chosen = id; };
        grid->setInputs(inputs);
        const auto chips = grid->findChildren<QPushButton *>(QRegularExpression(QStringLiteral("^CategoryChip_")));
        QCOMPARE(chips.size(), 2);
        for (QPushButton *chip : chips)
            QVERIFY(!chip->property("selected").toBool());
        QTest::mouseClick(grid->findChild<QPushButton *>(QStringLiteral("CategoryChip_c1")), Qt::LeftButton);
        QCOMPARE(chosen, QStringLiteral("c1"));
    }

    // The text is handed over exactly as typed, blanks included. The screen treats them as part of
    // the code, unlike the scanner sheet, which trims before it reports.
    void barcodeBarSubmitsTheFieldText()
    {
        openWindow(1280);
        auto *grid = placed(new ProductGrid);
        QStringList submitted;
        ProductGridInputs inputs;
        inputs.onBarcodeSubmitted = [&](const QString &code) { submitted << code; };
        grid->setInputs(inputs);
        QTest::keyClicks(grid->barcodeField(), QStringLiteral(" 885 "));
        QTest::keyClick(grid->barcodeField(), Qt::Key_Return);
        QCOMPARE(submitted, QStringList{QStringLiteral(" 885 ")});
    }

    // The screen's wiring: which whole-order actions the cart panel gets in each situation.
    void cartPanelActionsFollowTheSituation_data()
    {
        // The button lists are in the sorted order headerButtons returns. Hold and remove belong
        // to the walk-in cart and the table menu to a table group; the kitchen and split buttons
        // are there in all three situations.
        QTest::addColumn<QString>("viewMode");
        QTest::addColumn<bool>("table");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("table group kept in pos mode")
            << QStringLiteral("pos") << true
            << QStringList{QStringLiteral("CartKitchenButton"), QStringLiteral("CartSplitButton"),
                           QStringLiteral("CartTableMenuButton")};
        QTest::newRow("table group in tables mode")
            << QStringLiteral("tables") << true
            << QStringList{QStringLiteral("CartKitchenButton"), QStringLiteral("CartSplitButton"),
                           QStringLiteral("CartTableMenuButton"), QStringLiteral("CartTableRemoveMenuButton")};
        QTest::newRow("walk-in cart")
            << QStringLiteral("pos") << false
            << QStringList{QStringLiteral("CartHoldButton"), QStringLiteral("CartKitchenButton"),
                           QStringLiteral("CartRemoveMenuButton"), QStringLiteral("CartSplitButton")};
    }
    void cartPanelActionsFollowTheSituation()
    {
        QFETCH(QString, viewMode);
        QFETCH(bool, table);
        QFETCH(QStringList, buttons);
        openWindow(1280);
        auto *screen = new PosScreen(QStringLiteral("brand-1"), PosScreen::Options{false});
        // The screen is never placed in the window and so has no parent to delete it; this pointer
        // does so when the test ends, also when a check fails and returns early.
        std::unique_ptr<PosScreen> owner(screen);
        PosScreenState *state = screen->state();
        // The state's fields are set directly, without setState, because cartInputs is called by
        // hand right after and reads them as they are.
        state->_viewMode = viewMode;
        state->_cartItems = Json::array({Json{{"order_item_id", "a"}, {"id", "1"}, {"name", "ชาเย็น"}, {"price", 40},
                                              {"qty", 1}, {"variant", "normal"}}});
        if (table)
            state->_selectedTableOrder = tableGroup();
        // The panel knows nothing of modes by itself: a callback that is set is an action on
        // offer. The checks below pin down which callbacks the screen fills in, and headerButtons
        // then shows what the panel makes of them.
        const CartPanelInputs inputs = screen->cartInputs(false);
        QCOMPARE(bool(inputs.onHoldAction), !table);
        QCOMPARE(bool(inputs.onClearCart), !table && viewMode == QLatin1String("pos"));
        QCOMPARE(bool(inputs.onCancelTableOrder), viewMode == QLatin1String("tables"));
        QCOMPARE(bool(inputs.onMoveTable), table);
        QCOMPARE(bool(inputs.onMergeTable), table);
        auto *panel = placed(new CartPanel);
        panel->setInputs(inputs);
        QCOMPARE(headerButtons(panel), buttons);
        if (table) {
            QCOMPARE(menuEntries(panel->findChild<QPushButton *>(QStringLiteral("CartTableMenuButton"))),
                     (QStringList{QStringLiteral("ย้ายโต๊ะ"), QStringLiteral("รวมโต๊ะ")}));
            // The label as the back end gives it ("โต๊ะ 7"), whole and without a second "โต๊ะ".
            auto *chip = panel->findChild<app::ElidedLabel *>(QStringLiteral("CartTableChip"));
            QVERIFY(chip);
            // The full text is there at once. What the label shows may be cut to the chip's width,
            // so it is polled until the layout has given it room for the whole label.
            QCOMPARE(chip->fullText(), QStringLiteral("โต๊ะ 7"));
            QTRY_COMPARE(chip->text(), QStringLiteral("โต๊ะ 7"));
        }
    }

    // With nothing in the cart a callback is not enough for a button: the kitchen callback is set,
    // yet no kitchen button appears. The hold button stays while there are paused bills, under the
    // recall wording, and goes when there are none.
    void anEmptyCartOffersOnlyTheRecall()
    {
        openWindow(1280);
        auto *panel = placed(new CartPanel);
        CartPanelInputs inputs;
        inputs.onHoldAction = [](int) {};
        inputs.onPrintKitchen = [] {};
        inputs.hasPausedBills = true;
        panel->setInputs(inputs);
        QCOMPARE(headerButtons(panel), QStringList{QStringLiteral("CartHoldButton")});
        QVERIFY(panel->findChild<QPushButton *>(QStringLiteral("CartHoldButton"))->text().contains(QStringLiteral("เรียกคืนบิล")));
        QVERIFY(!panel->findChild<QWidget *>(QStringLiteral("CartFooter")));
        inputs.hasPausedBills = false;
        panel->setInputs(inputs);
        QVERIFY(headerButtons(panel).isEmpty());
    }

    // Both rows sell one item of 107 at 7 %. Included, the 107 already holds 100 plus 7 VAT, so
    // the amount to pay equals the raw total. Excluded, 7.49 comes on top, which makes 114.49 and
    // is rounded to 114.50; the raw total is then shown as well.
    void theSummaryFollowsVatAndPayment_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("method");
        QTest::addColumn<double>("raw");
        QTest::addColumn<double>("payable");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("struck");
        QTest::newRow("included, cash") << QStringLiteral("included") << QStringLiteral("cash") << 107.0 << 107.0
                                        << QStringList{QStringLiteral("มูลค่าก่อน VAT"), QStringLiteral("VAT 7% (รวมในราคา)")}
                                        << false;
        QTest::newRow("excluded, cash") << QStringLiteral("excluded") << QStringLiteral("cash") << 107.0 << 114.5
                                        << QStringList{QStringLiteral("ยอดก่อน VAT"), QStringLiteral("VAT 7% (คิดเพิ่ม)"),
                                                       QStringLiteral("ยอดรวม VAT")}
                                        << true;
    }
    void theSummaryFollowsVatAndPayment()
    {
        QFETCH(QString, mode);
        QFETCH(QString, method);
        QFETCH(double, raw);
        QFETCH(double, payable);
        QFETCH(QStringList, lines);
        QFETCH(bool, struck);
        openWindow(1280);
        auto *panel = placed(new CartPanel);
        CartPanelInputs inputs;
        inputs.cartItems = Json::array({Json{{"name", "ข้าว"}, {"price", 107}, {"qty", 1}}});
        inputs.vatRate = 7;
        inputs.vatMode = mode;
        inputs.paymentMethod = method;
        // Both totals are handed in from the row and not worked out by the panel; the test covers
        // which lines and labels the panel shows for them.
        inputs.rawTotal = raw;
        inputs.payableAmount = payable;
        inputs.formatCurrency = money;
        panel->setInputs(inputs);
        QStringList shown;
        // The labels are asked for in the order the expected lists use. One that does not exist is
        // skipped, so the result shows both the wording and which lines are there at all.
        for (const char *name : {"CartSubtotalLineLabel", "CartVatLineLabel", "CartTotalWithVatLineLabel"})
            if (auto *label = panel->findChild<QLabel *>(QLatin1String(name)))
                shown << label->text();
        QCOMPARE(shown, lines);
        // The raw total has a label of its own that exists only when it differs from the amount to
        // pay; its absence is what the included row checks.
        QCOMPARE(bool(panel->findChild<QLabel *>(QStringLiteral("CartRawTotal"))), struck);
        QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("CartNetLabel"))->text(), QStringLiteral("ยอดสุทธิ (ปัดเศษ)"));
        // Words and mark both: the check mark is the button's icon, not a glyph lost in its text.
        QCOMPARE(panel->payButton()->text(), QStringLiteral("รับชำระเงิน"));
        // Icons cannot be compared with each other, so both are drawn at the same size and
        // compared as images. The last check shows that the two marks really differ, without which
        // a match would prove nothing.
        const QImage mark = panel->payButton()->icon().pixmap(app::pos::CartPanel::kPayMarkSize).toImage();
        QCOMPARE(mark, app::pos::CartPanel::payMark(false).pixmap(app::pos::CartPanel::kPayMarkSize).toImage());
        QVERIFY(mark != app::pos::CartPanel::payMark(true).pixmap(app::pos::CartPanel::kPayMarkSize).toImage());
    }

    // The rows go by position, and each removal moves the later ones up. Taking 1 before 3 out of
    // four rows would leave positions 0 to 2, and 3 would point past the end; from the highest
    // down, the positions still to come stay right.
    void removingSelectedRowsGoesFromTheHighest()
    {
        openWindow(1280);
        auto *panel = placed(new CartPanel);
        QList<int> removed;
        CartPanelInputs inputs;
        for (int i = 0; i < 4; ++i)
            inputs.cartItems.push_back(Json{{"name", "สินค้า"}, {"price", 10}, {"qty", 1}});
        inputs.onClearCart = [] {};
        // Notes the position and finishes without suspending, so the list holds the order in which
        // the panel asked for the removals.
        inputs.onRemoveItem = [&removed](int position) -> QCoro::Task<> {
            removed << position;
            co_return;
        };
        panel->setInputs(inputs);
        panel->enterSelectMode();
        panel->toggle(1);
        panel->toggle(3);
        QCOMPARE(panel->findChild<QPushButton *>(QStringLiteral("CartConfirmRemoveButton"))->text().endsWith(
                     QStringLiteral("ยืนยันลบ (2)")),
                 true);
        // Removal is a coroutine that awaits each row; it is run to its end here, as the order and
        // the end of the select mode can be checked only then.
        testing::await(panel->confirmRemoval());
        QCOMPARE(removed, (QList<int>{3, 1}));
        QVERIFY(!panel->selectMode());
    }

    void selectAllSkipsCancelledRows()
    {
        openWindow(1280);
        auto *panel = placed(new CartPanel);
        CartPanelInputs inputs;
        Json group = tableGroup();
        // Replaces the single line of the helper with four, of which the one at position 2 is
        // cancelled.
        group["order_items"] = Json::array();
        for (int i = 0; i < 4; ++i)
            group["order_items"].push_back(Json{{"product_name", "ชา"}, {"price", 10}, {"quantity", 1},
                                                {"status", i == 2 ? "cancelled" : "active"}});
        inputs.viewMode = QStringLiteral("tables");
        inputs.selectedTableOrder = group;
        inputs.onCancelTableOrder = [] {};
        panel->setInputs(inputs);
        panel->enterSelectMode();
        auto *selectAll = panel->findChild<QPushButton *>(QStringLiteral("CartSelectAllButton"));
        QCOMPARE(selectAll->text(), QStringLiteral("เลือกทั้งหมด"));
        QTest::mouseClick(selectAll, Qt::LeftButton);
        QTRY_COMPARE(panel->selectedIndices(), (QSet<int>{0, 1, 3}));
        // Looked up by name again and not through selectAll, so the check also holds when the
        // panel has built its buttons anew after the selection changed.
        QCOMPARE(panel->findChild<QPushButton *>(QStringLiteral("CartSelectAllButton"))->text(), QStringLiteral("ยกเลิกเลือก"));
        // A cancelled row cannot be picked by hand either.
        auto *cancelledRow = panel->findChild<CartItemRow *>(QStringLiteral("CartItemRow_2"));
        QVERIFY(cancelledRow->isCancelled());
        QTest::mouseClick(cancelledRow, Qt::LeftButton);
        // Gives a late change the chance to arrive. Since nothing is expected to change, a
        // retrying check would pass at once and miss it.
        QApplication::processEvents();
        QCOMPARE(panel->selectedIndices(), (QSet<int>{0, 1, 3}));
    }

    // The cart empties while the select mode is on, as when its last row is removed elsewhere. The
    // panel has to leave the mode by itself, if need be on a later turn, so the check retries.
    void selectionModeEndsWhenNothingIsLeft()
    {
        openWindow(1280);
        auto *panel = placed(new CartPanel);
        CartPanelInputs inputs;
        inputs.cartItems = Json::array({Json{{"name", "ชา"}, {"price", 10}, {"qty", 1}}});
        panel->setInputs(inputs);
        panel->enterSelectMode();
        inputs.cartItems = Json::array();
        panel->setInputs(inputs);
        QTRY_VERIFY(!panel->selectMode());
    }

    // The items are JSON text, so that each row fixes whether a value is a number, a text or
    // missing. The amount is price times quantity.
    void cartRowsShowTheirChips_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<bool>("hasOptions");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QStringList>("chips");
        // The price comes as text and still counts: 45 times 2 is 90.
        QTest::newRow("special size, price as text")
            << QByteArray("{\"name\":\"ชาเย็น\",\"price\":\"45\",\"qty\":2,\"variant\":\"special\"}") << false << QStringLiteral("฿90")
            << QStringLiteral("x2") << QStringList{QStringLiteral("พิเศษ"), QStringLiteral("เพิ่มท็อปปิ้ง")};
        QTest::newRow("NORMAL shows no size")
            << QByteArray("{\"name\":\"ชา\",\"price\":10,\"qty\":1,\"variant\":\"NORMAL\"}") << false << QStringLiteral("฿10")
            << QStringLiteral("x1") << QStringList{QStringLiteral("เพิ่มท็อปปิ้ง")};
        // The amount uses the full quantity, 10 times 2.5 is 25, while the label drops the
        // fraction and shows x2. The size may also be sent under "quantity" instead of "qty".
        QTest::newRow("large in capitals, fractional quantity")
            << QByteArray("{\"name\":\"ชา\",\"price\":10,\"quantity\":2.5,\"variant\":\"large\"}") << false << QStringLiteral("฿25")
            << QStringLiteral("x2") << QStringList{QStringLiteral("LARGE"), QStringLiteral("เพิ่มท็อปปิ้ง")};
        // The toppings arrive as a JSON text within the item. Pearls cost 10 times 2, hence +฿20;
        // a free single topping shows its name alone. The line's amount stays 50. With options on
        // offer the last chip has no text and takes the place of the add-topping chip.
        QTest::newRow("toppings as text, options chip")
            << QByteArray("{\"name\":\"ชา\",\"price\":50,\"qty\":1,\"note\":\"หวาน: น้อย\",\"toppings_snapshot\":\"[{\\\"name\\\":\\\"ไข่มุก\\\",\\\"price\\\":10,\\\"qty\\\":2},{\\\"name\\\":\\\"วุ้น\\\",\\\"price\\\":0,\\\"qty\\\":1}]\"}")
            << true << QStringLiteral("฿50") << QStringLiteral("x1")
            << QStringList{QStringLiteral("หวาน: น้อย"), QStringLiteral("ไข่มุก x2 +฿20"), QStringLiteral("วุ้น"), QString()};
        QTest::newRow("standalone topping")
            << QByteArray("{\"name\":\"ไข่มุก\",\"price\":10,\"qty\":1,\"is_pos_topping_standalone\":true}") << false
            << QStringLiteral("฿10") << QStringLiteral("x1") << QStringList{};
        // A toppings text that cannot be read counts as no toppings, and a missing price as 0, so
        // a damaged line still gets a row.
        QTest::newRow("unreadable toppings, missing price")
            << QByteArray("{\"name\":\"ชา\",\"qty\":1,\"toppings_snapshot\":\"not json\"}") << false << QStringLiteral("฿0")
            << QStringLiteral("x1") << QStringList{QStringLiteral("เพิ่มท็อปปิ้ง")};
    }
    void cartRowsShowTheirChips()
    {
        QFETCH(QByteArray, item);
        QFETCH(bool, hasOptions);
        QFETCH(QString, amount);
        QFETCH(QString, quantity);
        QFETCH(QStringList, chips);
        openWindow(1280);
        CartRowInputs inputs;
        inputs.item = Json::parse(item.toStdString());
        inputs.hasOptions = hasOptions;
        inputs.formatCurrency = money;
        auto *row = placed(new CartItemRow(inputs));
        QCOMPARE(row->amountText(), amount);
        QCOMPARE(row->quantityText(), quantity);
        QCOMPARE(row->chipTexts(), chips);
    }

    // The line is marked as local and has options, and either would normally show. Being cancelled
    // wins over both: it is not new and gets no options chip. Its note stays readable.
    void aCancelledTableLineOffersNothing()
    {
        openWindow(1280);
        CartRowInputs inputs;
        inputs.item = Json{{"product_name", "ชา"}, {"product_id", "1"}, {"price", 10}, {"quantity", 1}, {"status", "cancelled"},
                           {"is_local", true}, {"note", "หวาน: น้อย"}};
        inputs.tableOrder = true;
        inputs.hasOptions = true;
        inputs.formatCurrency = money;
        auto *row = placed(new CartItemRow(inputs));
        QVERIFY(row->isCancelled());
        QVERIFY(!row->isNew());
        QCOMPARE(row->chipTexts(), QStringList{QStringLiteral("หวาน: น้อย")});
        QVERIFY(!row->findChild<QWidget *>(QStringLiteral("OptionsChip")));
    }

    // Count and amount come from the lines when there are some; total_price serves only when the
    // list is missing or empty. That is why the wholly cancelled table shows 0 and not its 99.
    void tableListCountsAndCharges_data()
    {
        QTest::addColumn<QByteArray>("group");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("title");
        QTest::newRow("all cancelled") << QByteArray("{\"table_label\":\"โต๊ะ 7\",\"total_price\":99,\"order_items\":[{\"price\":40,\"quantity\":1,\"status\":\"CANCELLED\"}]}")
                                       << 0 << 0.0 << QStringLiteral("โต๊ะ 7");
        QTest::newRow("no items") << QByteArray("{\"table_label\":\"โต๊ะ7\",\"total_price\":\"99\"}") << 0 << 99.0
                                  << QStringLiteral("โต๊ะ 7");
        QTest::newRow("empty items") << QByteArray("{\"table_label\":\" 7 \",\"total_price\":55,\"order_items\":[]}") << 0 << 55.0
                                     << QStringLiteral("โต๊ะ 7");
        // 40 times "2.5" is 100, while the count keeps the whole part, 2. A group without a label
        // gets a dash for its number.
        QTest::newRow("fractional quantity") << QByteArray("{\"order_items\":[{\"price\":40,\"quantity\":\"2.5\"}]}") << 2 << 100.0
                                             << QStringLiteral("โต๊ะ -");
        // Three at 10 and one at 5 make 4 items and 35: "qty" is read where "quantity" is missing,
        // a line with neither counts as one, and an entry that is no object is passed over.
        QTest::newRow("qty and missing quantity")
            << QByteArray("{\"table_label\":\"A1\",\"order_items\":[{\"price\":10,\"qty\":3},{\"price\":5},\"junk\"]}") << 4 << 35.0
            << QStringLiteral("โต๊ะ A1");
        // The amount is what the table will be charged: toppings count.
        QTest::newRow("toppings charged")
            << QByteArray("{\"table_label\":\"2\",\"order_items\":[{\"price\":50,\"quantity\":2,\"toppings_snapshot\":[{\"name\":\"ไข่มุก\",\"price\":10,\"qty\":1}]}]}")
            << 2 << 120.0 << QStringLiteral("โต๊ะ 2");
    }
    void tableListCountsAndCharges()
    {
        QFETCH(QByteArray, group);
        QFETCH(int, count);
        QFETCH(double, amount);
        QFETCH(QString, title);
        const Json parsed = Json::parse(group.toStdString());
        // The figures are checked in the functions first and then in the row, so a failure tells a
        // wrong sum from a wrong display.
        QCOMPARE(view::tableItemsCount(parsed), count);
        QCOMPARE(view::tableAmount(parsed), amount);
        openWindow(1280);
        auto *list = placed(new TableList);
        TableListInputs inputs;
        inputs.tableOrders = Json::array({parsed});
        inputs.formatCurrency = money;
        list->setInputs(inputs);
        QCOMPARE(list->rows().size(), 1);
        QCOMPARE(list->rows().front()->title(), title);
        QCOMPARE(list->rows().front()->amountText(), money(amount));
    }

    void tableListSelectsAndClears()
    {
        openWindow(1280);
        auto *list = placed(new TableList);
        // Starts as a text, so that the null found after the first tap can only have come from the
        // callback.
        Json last = Json("untouched");
        TableListInputs inputs;
        Json other = tableGroup();
        other["id"] = "table-group-table:8";
        inputs.tableOrders = Json::array({tableGroup(), other});
        // A tap on the row already selected hands over null, which clears the selection; a tap on
        // another row hands over that row's group.
        inputs.selectedTableOrder = tableGroup();
        inputs.onSelectTableOrder = [&last](const Json &group) { last = group; };
        list->setInputs(inputs);
        QVERIFY(list->rows().at(0)->isSelected());
        QTest::mouseClick(list->rows().at(0), Qt::LeftButton);
        QVERIFY(last.is_null());
        QTest::mouseClick(list->rows().at(1), Qt::LeftButton);
        QCOMPARE(QString::fromStdString(last["id"].get<std::string>()), QStringLiteral("table-group-table:8"));
        inputs.tableOrders = Json::array();
        list->setInputs(inputs);
        QVERIFY(list->findChild<QWidget *>(QStringLiteral("TableListEmpty"))->isVisible());
    }

    // Without the back end the list says so: the last list it had stays with a notice, and no list is not
    // "nothing to pay".
    void tableListWithoutTheBackEnd()
    {
        openWindow(1280);
        auto *list = placed(new TableList);
        TableListInputs inputs;
        inputs.formatCurrency = money;
        inputs.tableOrders = Json::array({tableGroup()});
        inputs.unreachable = true;
        list->setInputs(inputs);
        // Both labels are looked up once and read after each later setInputs, so the list has to
        // change the same labels and not replace them.
        auto *notice = list->findChild<QLabel *>(QStringLiteral("TableListUnreachable"));
        auto *empty = list->findChild<QLabel *>(QStringLiteral("TableListEmpty"));
        QCOMPARE(list->rows().size(), 1);
        QVERIFY(notice->isVisible());
        QVERIFY(notice->text().contains(QStringLiteral("เชื่อมต่อเซิร์ฟเวอร์ไม่ได้")));
        // The session ended: the back end is there, but takes nothing from this till until it signs in.
        app::SessionLoss::instance().report();
        // The lost session is kept in one object for the whole process. A failed check returns
        // from the test early, and without this guard the tests after it would run with the
        // session still reported lost.
        const auto renew = qScopeGuard([] { app::SessionLoss::instance().renewed(); });
        // The same inputs once more: the changed wording comes from the session state alone, which
        // the list reads while it takes its inputs.
        list->setInputs(inputs);
        QVERIFY(notice->text().startsWith(QStringLiteral("เซสชันหมดอายุ")));
        inputs.tableOrders = Json::array();
        list->setInputs(inputs);
        QCOMPARE(empty->text(), QStringLiteral("โหลดรายการค้างชำระไม่ได้ เพราะเซสชันหมดอายุ"));
        app::SessionLoss::instance().renewed();
        inputs.tableOrders = Json::array({tableGroup()});
        list->setInputs(inputs);

        // No list and no back end, now with the session in order: the placeholder takes over from
        // the notice and speaks of a failed load, not of an expired session.
        inputs.tableOrders = Json::array();
        list->setInputs(inputs);
        QVERIFY(empty->isVisible() && !notice->isVisible());
        QVERIFY(empty->text().contains(QStringLiteral("โหลดรายการค้างชำระไม่ได้")));

        // Only with the back end reachable does an empty list mean that nothing is owed.
        inputs.unreachable = false;
        list->setInputs(inputs);
        QCOMPARE(empty->text(), QStringLiteral("ไม่มีรายการค้างชำระ"));
    }

    // Enter on an empty field or on blanks reports nothing and leaves the sheet open. A code is
    // reported without its surrounding blanks and starts the closing, after which a second Enter
    // no longer counts.
    void barcodeSheetHandsOverOneTrimmedCode()
    {
        openWindow(1280);
        QStringList scanned;
        BarcodeScannerModal::show(_window.get(), [&](const QString &code) { scanned << code; });
        BarcodeScannerModal *sheet = nullptr;
        QTRY_VERIFY((sheet = _window->findChild<BarcodeScannerModal *>()));
        QLineEdit *field = sheet->field();
        // The sheet must take the focus by itself: a scanner types like a keyboard, and its keys
        // go to whatever has the focus.
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClicks(field, QStringLiteral("   "));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(scanned.isEmpty());
        QVERIFY(!app::ResponsiveModal::of(sheet)->isClosing());
        field->setText(QStringLiteral("  8850001  "));
        // A scanner that sends Enter twice.
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(scanned, QStringList{QStringLiteral("8850001")});
        QVERIFY(app::ResponsiveModal::of(sheet)->isClosing());
    }

    // Cancel drops what was typed: the callback is not called, not even with an empty text.
    void barcodeSheetClosesWithoutACode()
    {
        openWindow(1280);
        int calls = 0;
        BarcodeScannerModal::show(_window.get(), [&](const QString &) { ++calls; });
        BarcodeScannerModal *sheet = nullptr;
        QTRY_VERIFY((sheet = _window->findChild<BarcodeScannerModal *>()));
        sheet->field()->setText(QStringLiteral("123"));
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("BarcodeCancelButton")), Qt::LeftButton);
        QCOMPARE(calls, 0);
        QVERIFY(app::ResponsiveModal::of(sheet)->isClosing());
    }

    // From 1, two taps give 3 people and 100 / 3 = 33.33 each. Sixty more would lead to 63, but
    // the count stops at 50 and the button is disabled, so the remaining clicks have no effect.
    void splitCounterStaysWithinOneAndFifty()
    {
        openWindow(1280);
        auto *dialog = placed(new SplitBillDialog(1, 100, money));
        auto *minus = dialog->findChild<QPushButton *>(QStringLiteral("SplitMinusButton"));
        auto *plus = dialog->findChild<QPushButton *>(QStringLiteral("SplitPlusButton"));
        QVERIFY(!minus->isEnabled());
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("SplitEachLabel"))->text(), QStringLiteral("คนละ ฿100"));
        QTest::mouseClick(plus, Qt::LeftButton);
        QTest::mouseClick(plus, Qt::LeftButton);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("SplitEachLabel"))->text(), QStringLiteral("คนละ ฿33.33"));
        for (int i = 0; i < 60; ++i)
            QTest::mouseClick(plus, Qt::LeftButton);
        QCOMPARE(dialog->count(), 50);
        QVERIFY(!plus->isEnabled());
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("SplitPeopleLabel"))->text(), QStringLiteral("50 คน"));
    }

    // The awaited result tells the two ways out apart: apply gives the count, here 2 + 1 = 3, and
    // cancel gives an empty optional even though the count was changed.
    void splitDialogKeepsTheCountOnlyWhenApplied()
    {
        openWindow(1280);
        auto task = SplitBillDialog::show(_window.get(), 2, 100, money);
        SplitBillDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = _window->findChild<SplitBillDialog *>()));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("SplitPlusButton")), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("SplitApplyButton")), Qt::LeftButton);
        QCOMPARE(testing::await(std::move(task)), std::optional<int>(3));
        auto cancelled = SplitBillDialog::show(_window.get(), 2, 100, money);
        // The first dialog may still be in its closing animation and would be found by the same
        // search, so the wait goes on until the dialog found is one that is not closing.
        QTRY_VERIFY((dialog = _window->findChild<SplitBillDialog *>()) && !app::ResponsiveModal::of(dialog)->isClosing());
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("SplitPlusButton")), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("SplitCancelButton")), Qt::LeftButton);
        QCOMPARE(testing::await(std::move(cancelled)), std::optional<int>());
    }

    void theNewestNoticeWins()
    {
        openWindow(1280);
        auto *host = placed(new QWidget);
        PosNotices notices(host);
        notices.toast(QStringLiteral("หนึ่ง"));
        // Guarded, because the first notice may be deleted as soon as the second replaces it; gone
        // and hidden are both accepted below.
        QPointer<PosTopNotice> first = notices.current();
        notices.toast(QStringLiteral("สอง"), false);
        QApplication::processEvents();
        QVERIFY(!first || !first->isVisible());
        QCOMPARE(notices.current()->message(), QStringLiteral("สอง"));
        QCOMPARE(notices.current()->colour(), PosColors::noticeError);
        notices.hide();
        QVERIFY(!notices.current());
        // On a host that is not visible no notice is made at all, so none can turn up later when
        // the host is shown again.
        host->hide();
        notices.toast(QStringLiteral("ไม่แสดง"));
        QVERIFY(!notices.current());
    }

    // Signed in by the preferences alone, with no session behind it (the keychain answers, empty): the
    // login page, never a till that cannot load anything.
    void withoutASessionTheScreenGivesWayToTheLogin()
    {
        const QString keychain = QString::fromLatin1(plugins::channels::kSecureStorage);
        // Answers each call with null, so the keychain counts as working but empty, which is a
        // different case from a keychain that is missing.
        engine::BinaryMessenger::instance().setMethodHandler(keychain, [](const engine::MethodCall &) -> QCoro::Task<Json> {
            co_return Json(); // holds nothing
        });
        app::ManualScheduler clock; // a keychain found missing earlier in this run is asked again at once
        app::Scheduler::setCurrent(&clock);
        // The scheduler in use points to the local clock. Locals go in reverse order, so the app
        // is destroyed first, then this guard takes the clock out of use, and only then does the
        // clock itself go.
        const auto restore = qScopeGuard([keychain] {
            app::Scheduler::setCurrent(nullptr);
            engine::BinaryMessenger::instance().removeMethodHandler(keychain);
        });
        // Writes the remembered sign-in that the screen will find contradicted by the empty
        // keychain. It is awaited, so it is stored before the app starts.
        testing::await(app::StorageService::cacheStartupSession(QStringLiteral("brand-1"), true));
        auto root = std::make_unique<app::PlatteraApp>();
        root->resize(1280, 720);
        root->show();
        root->navigator()->push(new PosScreen(QStringLiteral("brand-1")));
        QTRY_COMPARE_WITH_TIMEOUT(root->navigator()->currentRoute().name, QStringLiteral("/login"), 10000);
        // The login has replaced the whole stack, so there is no way back to the sales screen. The
        // remembered sign-in must be gone too, or the next start would lead to the till again.
        QCOMPARE(root->navigator()->depth(), 1);
        QVERIFY(!testing::await(app::StorageService::getStartupSessionState()).signedIn);
    }

    // Every key of the guided tour sits on its control, the pay button's also after the panel is rebuilt
    // and in the narrow layout's cart sheet.
    void tourKeysSitOnTheirControls()
    {
        openWindow(1280);
        auto *screen = placed(new PosScreen(QStringLiteral("brand-1"), PosScreen::Options{false}));
        // The pay button is there while the cart holds something.
        screen->state()->setState([state = screen->state()] {
            state->_cartItems = Json::array({Json{{"order_item_id", "a"}, {"id", "1"}, {"name", "ชาเย็น"}, {"price", 40},
                                                  {"qty", 1}, {"variant", "normal"}}});
        });
        QTRY_VERIFY(screen->cartPanel()->payButton());
        const PosTourTargets &keys = screen->tourTargets();
        // Each key with the control it must lead to in the wide layout. The sizes are compared as
        // well, so a key added to the tour without an entry here fails the test.
        const QList<std::pair<QString, QWidget *>> wide = {
            {keys.menu, screen->topBar()->menuButton()},
            {keys.tabs, screen->topBar()->modeSwitch()},
            {keys.qr, screen->topBar()->qrButton()},
            {keys.search, screen->productGrid()->searchBar()},
            {keys.categories, screen->productGrid()->categories()},
            {keys.products, screen->productGrid()->view()},
            {keys.cart, screen->bottomCart()},
            {keys.payment, screen->cartPanel()->payButton()},
        };
        QCOMPARE(keys.keys().size(), wide.size());
        for (const auto &[key, control] : wide) {
            QVERIFY2(control, qPrintable(key));
            QVERIFY2(keys.keys().contains(key), qPrintable(key));
            QCOMPARE(PosTourTargets::find(screen, key), control);
        }
        // Another payment method changes the pay button's text and mark. The key is then looked up
        // again, as it has to lead to the button the panel has now.
        screen->state()->setState([state = screen->state()] { state->_paymentMethod = QStringLiteral("promptpay"); });
        QTRY_COMPARE(screen->cartPanel()->payButton()->text(), QStringLiteral("แสดง QR"));
        QCOMPARE(screen->cartPanel()->payButton()->icon().pixmap(20).toImage(),
                 app::pos::CartPanel::payMark(true).pixmap(20).toImage());
        QCOMPARE(PosTourTargets::find(screen, keys.payment), screen->cartPanel()->payButton());

        // The screen does not follow the window by itself here, so its geometry is set by hand; at
        // 800 px it changes to the narrow layout.
        _window->resize(800, 720);
        screen->setGeometry(_window->rect());
        QTRY_VERIFY(!screen->wideLayout());
        QCOMPARE(PosTourTargets::find(screen, keys.cart), screen->bottomCart());
        QVERIFY(screen->bottomCart()->isVisible());
        screen->_showMobileCartModal();
        QTRY_VERIFY(screen->sheetPanel() && screen->sheetPanel()->payButton());
        // Searched from the window, which also holds the overlay. The key must now lead to the pay
        // button in the sheet and no longer to the one in the side panel.
        QCOMPARE(PosTourTargets::find(_window.get(), keys.payment), screen->sheetPanel()->payButton());
    }

    // The cart grows and shrinks back through an eased animation, not a jump: the panel to 1.03 on a wide
    // window, the bottom cart to 1.05 on a narrow one.
    void theCartBounceIsAnimated_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("peak");
        QTest::newRow("panel") << 1280 << 1.03;
        QTest::newRow("bottom cart") << 800 << 1.05;
    }

    void theCartBounceIsAnimated()
    {
        QFETCH(int, width);
        QFETCH(double, peak);
        openWindow(width);
        auto *screen = placed(new PosScreen(QStringLiteral("brand-1"), PosScreen::Options{false}));
        // The same bounce acts on whichever cart the layout shows. The cast gives both branches
        // one type, which the conditional needs.
        QWidget *cart = screen->wideLayout() ? static_cast<QWidget *>(screen->cartPanel()) : screen->bottomCart();
        QVariantAnimation *bounce = screen->cartBounce();
        screen->state()->_triggerCartBounce();
        // Read right after the trigger, without waiting: the effect has to be on the cart and the
        // animation running by the time the call returns.
        auto *effect = qobject_cast<app::PressScaleEffect *>(cart->graphicsEffect());
        QVERIFY(effect);
        QCOMPARE(bounce->state(), QAbstractAnimation::Running);
        QCOMPARE(bounce->duration(), PosScreenState::kCartBounceMs);
        QCOMPARE(bounce->endValue().toDouble(), peak);
        // The curve passes through its middle at half time, lags behind a straight line at the
        // start and is ahead of it near the end. A linear curve would fail the two checks that
        // follow.
        QVERIFY(std::abs(bounce->easingCurve().valueForProgress(0.5) - 0.5) < 0.01);
        QVERIFY(bounce->easingCurve().valueForProgress(0.1) < 0.1); // eases in
        QVERIFY(bounce->easingCurve().valueForProgress(0.9) > 0.9); // and out

        // Half way through, half way up.
        bounce->pause();
        // Paused first, so that real time cannot move the animation on between setting the point
        // and reading the scale. Half way the panel stands at 1 + 0.03 / 2 = 1.015 and the bottom
        // cart at 1.025.
        bounce->setCurrentTime(PosScreenState::kCartBounceMs / 2);
        QVERIFY(std::abs(effect->scale() - (1 + (peak - 1) / 2)) < 0.002);
        // The state's end of the bounce takes it back down from there; at rest the effect goes.
        QTRY_VERIFY(!cart->graphicsEffect());
    }

private:
    // Columns the grid should have: the viewport's width less the padding on both sides, handed to
    // the shared function. A viewport of 700 in the narrow layout leaves 684. It stands under
    // private and not among the private slots, which Qt Test would run as tests.
    static int view_columnsFor(ProductGridView *view, const QString &size, bool wide)
    {
        const int pad = wide ? 16 : 8;
        return view::gridColumns(view->viewport()->width() - 2 * pad, size, wide);
    }
};

// The generated .moc file is included after it because the class with Q_OBJECT is declared in this
// source file and not in a header.
PLATTERA_TEST_MAIN(TestPosWidgets)
#include "tst_pos_widgets.moc"
