// The sales dashboard (chart, top lists, each report, an empty period, the offline-sales prompt) and the
// kitchen display with orders in both tabs (in the subfolder "dashboard/"), signed in as the demo owner.
#include "tools/screenshots/shots.h"

#include "app/dashboard/dashboard_screen.h"
#include "app/dashboard/dashboard_state.h"
#include "app/data/database_helper.h"
#include "app/kitchen/kitchen_screen.h"
#include "app/kitchen/kitchen_state.h"
#include "app/session/api_service.h"
#include "app/session/http_request.h"
#include "app/session/storage_service.h"
#include "tests/support/await.h"

#include <QCoro/QCoroTask>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrl>

namespace {

using shots::Shot;
using shots::kDemoStore;


// Prepares data and screen state for pictures of the dashboard and the kitchen display. The
// dashboard builder switches to a temporary database before signing in, while the kitchen builder
// signs in first because the orders are posted with the stored token. Once the app is built, the
// later steps find the screen under the root widget and change its state object, or open a sheet
// on the screen itself. post takes its arguments by value, so they live in the coroutine and stay
// valid while the request is pending.
QCoro::Task<app::HttpResponse> post(QString path, QByteArray body, QString token)
{
    app::HttpRequest request;
    request.method = "POST";
    request.url = QUrl(app::ApiService::baseUrl() + path);
    request.headers = {{"Content-Type", "application/json"}};
    if (!token.isEmpty())
        request.headers.append({"Authorization", "Bearer " + token.toUtf8()});
    request.body = std::move(body);
    request.timeout = std::chrono::seconds(10);
    co_return co_await app::sendHttpRequest(std::move(request));
}

// Three customers' orders, once per run, beside the demo order already being prepared.
QCoro::Task<> placeOrders()
{
    // Two kitchen shots or more in one run share the same orders. The flag is set before the first
    // co_await, so a second call made while the first is suspended also returns at once.
    static bool placed = false;
    if (placed)
        co_return;
    placed = true;
    // Without a stored token this becomes an empty string, and post then leaves out the
    // Authorization header.
    const QString token = (co_await app::StorageService::getToken()).value_or(QString());
    // The JSON is put together by hand, which works because these labels hold no quotes,
    // backslashes or control characters. The posts run one after another, so the orders arrive in
    // table order.
    for (const char *table : {"โต๊ะ 1", "โต๊ะ 3", "โต๊ะ 5"})
        co_await post(QStringLiteral("/dev/orders"), QByteArray("{\"table_label\":\"") + table + "\"}", token);
}

void ownDatabase()
{
    // Static, so the folder outlives the screens that use it and is removed when the program ends.
    // Dashboard shots in one run share it.
    static QTemporaryDir database;
    app::DatabaseHelper::setDatabaseDirectory(database.path());
}

QWidget *dashboard()
{
    ownDatabase();
    shots::signInDemoOwner();
    return shots::appWith([] { return new app::DashboardScreen; });
}

QWidget *kitchen()
{
    shots::signInDemoOwner();
    // Blocks until the orders have been posted, so they are in place before the kitchen screen is
    // created.
    testing::await(placeOrders());
    return shots::appWith([] { return new app::KitchenScreen(kDemoStore); });
}

// Returns null when the root holds no dashboard, so callers test the result before using it.
app::DashboardState *stateOf(QWidget *root)
{
    auto *screen = root->findChild<app::DashboardScreen *>();
    return screen ? screen->state() : nullptr;
}

// The chart view and report shown; scrolled down to the report when asked.
std::function<void(QWidget *)> withReport(int chartView, int advancedTab, bool toReport = false)
{
    // Captures by value, because the returned function runs after withReport has ended. For
    // example, withReport(2, 1, true) sets chart view 2 and report tab 1, then scrolls down.
    return [chartView, advancedTab, toReport](QWidget *root) {
        if (app::DashboardState *state = stateOf(root)) {
            state->setChartView(chartView);
            state->setAdvancedTab(advancedTab);
            // A point is selected by code in place of a tap, with 400 and 600 as its values.
            state->selectChartPoint(7, 4 * 100.0, 6 * 100.0);
        }
        if (!toReport)
            return;
        // The scroll bar's maximum follows the content height, so the newly chosen report must be
        // laid out before it is read.
        shots::settle(300);
        if (auto *scroll = root->findChild<QScrollArea *>(QStringLiteral("DashboardFigures")))
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    };
}

QList<Shot> dashboardShots()
{
    const QString folder = QStringLiteral("dashboard");
    return {
        Shot{QStringLiteral("dashboard_chart_1280"), {1280, 720}, dashboard, withReport(0, 0), 1200, folder},
        Shot{QStringLiteral("dashboard_chart_800"), {800, 720}, dashboard, withReport(0, 0), 1200, folder},
        Shot{QStringLiteral("dashboard_top_products_1280"), {1280, 720}, dashboard, withReport(1, 1), 1200, folder},
        Shot{QStringLiteral("dashboard_payments_800"), {800, 720}, dashboard, withReport(2, 1, true), 1200, folder},
        Shot{QStringLiteral("dashboard_tables_1280"), {1280, 720}, dashboard, withReport(0, 2, true), 1200, folder},
        Shot{QStringLiteral("dashboard_cashiers_1280"), {1280, 720}, dashboard, withReport(0, 3, true), 1200, folder},
        Shot{QStringLiteral("dashboard_hourly_800"), {800, 720}, dashboard, withReport(0, 0, true), 1200, folder},
        Shot{QStringLiteral("dashboard_empty_period_1280"), {1280, 720}, dashboard,
             [](QWidget *root) {
                 // Seven whole days, from the start of 4 January to the last second of 10 January
                 // 2021, a period meant to have no sales.
                 if (app::DashboardState *state = stateOf(root))
                     state->selectCustomRange({QDateTime(QDate(2021, 1, 4), QTime(0, 0)), QDateTime(QDate(2021, 1, 10), QTime(23, 59, 59))});
             },
             1200, folder},
        Shot{QStringLiteral("dashboard_period_sheet_1280"), {1280, 720}, dashboard,
             [](QWidget *root) {
                 if (auto *screen = root->findChild<app::DashboardScreen *>())
                     screen->showAdvancedDatePicker();
             },
             900, folder},
        Shot{QStringLiteral("dashboard_offline_prompt_1280"), {1280, 720}, dashboard,
             [](QWidget *root) {
                 if (app::DashboardState *state = stateOf(root)) {
                     // The count is written straight into the state, so changed() has to be
                     // emitted by hand for listeners to notice it. The prompt is opened after
                     // that.
                     state->pendingSyncCount = 3;
                     emit state->changed();
                     if (auto *screen = root->findChild<app::DashboardScreen *>())
                         screen->showOfflineSyncModal();
                 }
             },
             900, folder},
        Shot{QStringLiteral("kitchen_pending_1280"), {1280, 720}, kitchen, {}, 1200, folder},
        Shot{QStringLiteral("kitchen_preparing_1280"), {1280, 720}, kitchen,
             [](QWidget *root) {
                 // The tab is chosen by its key once the screen exists. The pending shots leave
                 // the initial tab alone.
                 if (auto *screen = root->findChild<app::KitchenScreen *>())
                     screen->state()->selectTab(QStringLiteral("preparing"));
             },
             1200, folder},
        Shot{QStringLiteral("kitchen_pending_800"), {800, 720}, kitchen, {}, 1200, folder},
    };
}

// Built during static initialisation, which registers the list without a call from elsewhere in
// this file.
const ::shots::ShotRegistrar dashboardScreens(dashboardShots);

} // namespace
