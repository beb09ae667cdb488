// Each list that reloads on a pull does it through the kit's pull: pulled down past the threshold and let
// go, the screen asks the back end for its list once more, exactly once.
#include "app/core/preferences_store.h"
#include "app/inventory/ingredient_history_screen.h"
#include "app/inventory/ingredient_list_screen.h"
#include "app/inventory/stock_balance_screen.h"
#include "app/kit/app_overlay.h"
#include "app/kit/premium_page_wrapper.h"
#include "app/kit/pull_to_refresh.h"
#include "app/kit/touch_scrolling.h"
#include "app/session/storage_service.h"
#include "app/store/discount_screen.h"
#include "app/store/staff_management_screen.h"
#include "tests/data/db_test_support.h"
#include "tests/data/signed_in_session.h"
#include "tests/kit/touch_input.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QAbstractScrollArea>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

using touchinput::Input;
// Makes the screen under test (a type of its own: a bare std::function of this shape is another test's).
struct ScreenMaker {
    std::function<QWidget *()> make;
};
Q_DECLARE_METATYPE(ScreenMaker)

namespace {

// Whether the screen's own load has ended (the pages without a loader of their own count as done).
bool screenAtRest(QWidget *screen)
{
    if (auto *page = qobject_cast<app::PremiumPageWrapper *>(screen); page && page->isLoading())
        return false;
    if (auto *staff = qobject_cast<app::store::StaffManagementScreen *>(screen); staff && staff->isLoading())
        return false;
    return true;
}

} // namespace

class TestPullScreens : public QObject {
    Q_OBJECT

    QTemporaryDir _prefs;
    std::unique_ptr<dbtest::DatabaseFolder> _database;
    std::unique_ptr<devserver::DevServer> _server;
    std::unique_ptr<QWidget> _window;

    qsizetype requests(const QString &path) const { return _server->requestsTo(QStringLiteral("GET"), path).size(); }

private slots:
    void initTestCase()
    {
        app::PreferencesStore::instance().setFilePath(_prefs.filePath(QStringLiteral("prefs.json")));
        _database = std::make_unique<dbtest::DatabaseFolder>();
        _server = testing::startDevServer();
        qputenv("PLATTERA_API_BASE_URL", _server->baseUrl().toString().toUtf8());
    }

    void init()
    {
        _server->resetStore();
        testing::await(app::StorageService::clearAll());
        testing::await(testing::signInDemoOwner(_server->baseUrl(), testing::kDemoStore));
        _server->clearRequests();
        _window = std::make_unique<QWidget>();
        _window->resize(1280, 720);
        new QVBoxLayout(_window.get());
        _window->layout()->setContentsMargins(0, 0, 0, 0);
        app::AppOverlay::setRoot(new app::AppOverlay(_window.get()));
        app::TouchScrolling::install();
    }

    void cleanup()
    {
        app::TouchScrolling::uninstall();
        app::AppOverlay::setRoot(nullptr);
        _window.reset();
    }

    void aPullReloadsTheListOnce_data()
    {
        QTest::addColumn<ScreenMaker>("make");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("path");
        QTest::newRow("ingredient list") << ScreenMaker{[] { return new app::IngredientListScreen; }}
                                         << "IngredientList" << "/ingredients";
        QTest::newRow("ingredient history") << ScreenMaker{[] { return new app::IngredientHistoryScreen; }}
                                            << "IngredientHistoryList" << "/ingredients";
        QTest::newRow("stock balance") << ScreenMaker{[] { return new app::StockBalanceScreen; }}
                                       << "StockBalanceList" << "/stock/list";
        QTest::newRow("staff") << ScreenMaker{[] { return new app::store::StaffManagementScreen; }} << "StaffList"
                               << "/staff";
        QTest::newRow("discounts") << ScreenMaker{[] { return new app::store::DiscountScreen; }} << "DiscountGrid"
                                   << "/discounts";
    }

    void aPullReloadsTheListOnce()
    {
        QFETCH(ScreenMaker, make);
        QFETCH(QString, list);
        QFETCH(QString, path);
        QWidget *screen = make.make();
        _window->layout()->addWidget(screen);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
        auto *area = screen->findChild<QAbstractScrollArea *>(list);
        QVERIFY(area);
        auto *pull = area->findChild<app::PullToRefresh *>();
        QVERIFY(pull);
        // The first load's request reaches the back end before its answer reaches the screen: a pull in
        // between is refused as the screen's own load, so the test waits for the screen to take it.
        QTRY_VERIFY(requests(path) > 0 && screenAtRest(screen) && !pull->isBusy() && area->isVisible());
        // What one load asks for (a list and its metadata may be two requests).
        const qsizetype perLoad = requests(path);

        const QPoint top(area->width() / 2, 20);
        touchinput::press(Input::Finger, area, top);
        for (int step = 1; step <= 12; ++step) {
            touchinput::pause(Input::Finger, 16);
            touchinput::move(Input::Finger, area, top + QPoint(0, 25 * step));
        }
        touchinput::release(Input::Finger, area, top + QPoint(0, 300));
        QTRY_COMPARE(requests(path), 2 * perLoad);
        QTRY_VERIFY(!pull->isRefreshing() && screenAtRest(screen));
        QCOMPARE(requests(path), 2 * perLoad);
    }
};

PLATTERA_TEST_MAIN(TestPullScreens)
#include "tst_pull_screens.moc"
