/*
 * Loads the figures of the chosen period, counts the offline sales still waiting and runs their
 * upload. Callers read the public fields and redraw on changed(). A load takes a new generation
 * number, and its reply is applied only while that number is the newest. The object can be
 * destroyed while a coroutine waits, so each one checks a QPointer before it touches a member
 * again.
 */
#include "app/dashboard/dashboard_state.h"

#include "app/data/database_helper.h"
#include "app/data/sync_manager.h"
#include "app/session/api_service.h"
#include "app/session/storage_service.h"

#include <QDebug>
#include <QPointer>

namespace app {

DashboardState::DashboardState(QObject *parent) : QObject(parent) {}

dashboard::QueryDates DashboardState::getDateRange() const
{
    return dashboard::datesFor(selectedPeriod, customDateRange, clock().date());
}

QCoro::Task<> DashboardState::fetchDashboardData()
{
    // A later call raises _generation, so an older load finds a mismatch when it resumes. If load
    // 1 is waiting when load 2 starts, 1 != 2 and load 1 ends without a signal, leaving isLoading
    // and the data to load 2.
    const quint64 generation = ++_generation;
    isLoading = true;
    errorMessage.clear();
    emit changed();

    QPointer<DashboardState> self(this);
    QString failure;
    try {
        const QString url = dashboard::dashboardUrl(ApiService::baseUrl(), getDateRange());
        // getAuth carries the token when there is one and has a time limit of its own.
        const HttpResponse response = co_await ApiService::getAuth(url);
        if (!self || generation != _generation)
            co_return;
        dashboard::DashboardReply reply = dashboard::parseDashboardReply(response);
        if (reply.ok) {
            data = std::move(reply.data);
            isLoading = false;
            emit changed();
            co_return;
        }
        // A reply that is not ok and an exception meet below the try, so both pass the same
        // generation check before they are reported.
        failure = reply.failure;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self || generation != _generation)
        co_return;
    qWarning().noquote() << "[Dashboard] load failed:" << failure;
    // A refused role is said as it is; anything else is a failed load.
    errorMessage = failure == refusalMessage() ? failure : dashboard::kLoadFailedPrefix + failure;
    isLoading = false;
    emit changed();
}

QCoro::Task<> DashboardState::checkOfflineData()
{
    QPointer<DashboardState> self(this);
    try {
        DatabaseHelper &helper = DatabaseHelper::instance();
        const std::shared_ptr<Database> db = co_await helper.database();
        try {
            SyncManager manager(helper);
            co_await manager.cleanupCompletedQueue();
        } catch (const std::exception &error) {
            // One unreadable finished row must not hide the sales still waiting.
            qDebug().noquote() << "❌ Error cleaning the finished sync rows:" << error.what();
        }
        const QString brandId = co_await StorageService::getBrandId();
        std::string table = "sync_queue";
        std::string where = "type = ? AND status = ?";
        SqlArgs args{Json(SyncManager::kPaymentType.toStdString()), Json("pending")};
        const SqlRows rows = co_await db->query(std::move(table), std::move(where), std::move(args));
        if (!self)
            co_return;
        // The query filters on type and status only, so the brand has to be handed to the
        // counting.
        pendingSyncCount = dashboard::countPendingSales(QList<Json>(rows.begin(), rows.end()), brandId);
        emit changed();
        // The flag is set before the signal, so a slot that leads back here does not ask for the
        // prompt again. Later counts only update the number.
        if (pendingSyncCount >= 1 && !syncModalShown) {
            syncModalShown = true;
            emit offlinePromptWanted();
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "❌ Error checking offline queue:" << error.what();
    }
}

QCoro::Task<> DashboardState::handleSyncNow(std::function<void(int done, int total)> onProgress)
{
    // With nothing pending this ends normally, which a caller sees as success.
    if (pendingSyncCount == 0)
        co_return;
    QPointer<DashboardState> self(this);
    isSyncing = true;
    emit changed();
    // The exception is kept until isSyncing is down and changed() has gone out; thrown at once, it
    // would leave the page in its syncing state.
    std::exception_ptr failure;
    try {
        SyncManager manager(DatabaseHelper::instance());
        co_await manager.runSyncWorker(std::move(onProgress));
        if (self)
            co_await checkOfflineData();
        if (self) {
            // A failed load is told through errorMessage and does not throw, so hasFailed() is
            // turned into an exception here.
            co_await fetchDashboardData();
            if (self && hasFailed())
                throw std::runtime_error("the figures did not reload");
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        isSyncing = false;
        emit changed();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void DashboardState::selectPeriod(const QString &period)
{
    if (period == selectedPeriod)
        return;
    selectedPeriod = period;
    // The task is not awaited: a QCoro task starts at once and runs on by itself.
    fetchDashboardData();
}

void DashboardState::selectCustomRange(const DateTimeRange &range)
{
    // No comparison with the current period here, since a second custom choice may carry another
    // range.
    selectedPeriod = QStringLiteral("custom");
    customDateRange = range;
    fetchDashboardData();
}

void DashboardState::selectChartPoint(int count, double x, double width)
{
    const std::optional<int> index = dashboard::chartSelectionIndex(count, x, width);
    // A drag that stays nearest to the same point emits nothing.
    if (!index || index == selectedChartIndex)
        return;
    selectedChartIndex = index;
    emit chartSelectionChanged();
}

void DashboardState::setChartView(int view)
{
    chartView = view;
    emit changed();
}

void DashboardState::setAdvancedTab(int tab)
{
    advancedTab = tab;
    emit changed();
}

} // namespace app
