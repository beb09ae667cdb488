#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace app {

class Database;
class DatabaseHelper;

// Uploads the terminal's queued sales and cancellations (sync_queue rows of the signed-in store) to
// POST "/pos/sync", four at a time, and removes each row with the local order rows it stands for once the
// back end has accepted it; a rejected or failed row stays "pending" for the next run. One run at a time
// in the whole process: a call during a run joins it. The global auto-sync runs the worker at start,
// every 30 s and whenever the network comes back. UI thread only.
//
// The back end recognises an upload it already accepted by its order id and answers it with success, so
// a row whose local removal failed after an accepted upload is safely posted again by the next run.
class SyncManager {
public:
    using ProgressCallback = std::function<void(int finished, int total)>;

    static constexpr int kGroupSize = 4;
    static constexpr int kAutoSyncIntervalMs = 30000;
    static constexpr std::chrono::seconds kUploadTimeout{25};
    static inline const QString kPaymentType = QStringLiteral("PAYMENT");
    // The status of a queued row whose payload cannot be read: kept for a person to look at, never sent.
    static constexpr const char *kUnreadableStatus = "unreadable";

    explicit SyncManager(DatabaseHelper &database) : _database(database) {}

    // Fails with "Sync failed for <n> item(s)" when any row of the run failed. A row that cannot be read
    // fails once: the run marks it kUnreadableStatus, and later runs leave it out.
    QCoro::Task<> runSyncWorker(ProgressCallback onProgress = {});
    // Removes the rows marked "done" (and their local order rows). Errors reach the caller.
    QCoro::Task<> cleanupCompletedQueue();

    static void startGlobalAutoSync();
    static void stopGlobalAutoSync();
    static bool isGlobalAutoSyncStarted();

    // The rules of a run, for tests.
    // The store a payload names: the first of brandId, brand_id, newOrderData.brand_id,
    // syncPayload.brand_id, syncPayload.brandId, paiOrderData.brand_id that is not null, as text.
    static QString storeOf(const Json &payload);
    // Sets "เพิ่มเติม" as the missing or null group_name of every topping of itemsToSave and
    // syncPayload.cartItems.
    static void patchToppingGroupNames(Json &payload);
    // Whether an accepted payload takes its sale's local rows with it, and which order ids those are.
    static bool removesOrderRows(const Json &payload);
    static QStringList orderIdsOf(const Json &payload);
    // The code a rejection is reported with: error.code, else the top-level code, else "unknown".
    static QString rejectionCode(const Json &reply);

private:
    struct SharedRun;
    struct RunState;
    static std::shared_ptr<SharedRun> &currentRun();
    static QCoro::Task<> driveRun(std::shared_ptr<SharedRun> run, DatabaseHelper *database, ProgressCallback onProgress);
    static QCoro::Task<> runOnce(DatabaseHelper *database, ProgressCallback onProgress);
    static QCoro::Task<> uploadRow(std::shared_ptr<Database> db, Json row, std::shared_ptr<RunState> state);
    static QCoro::Task<> removeLocalData(std::shared_ptr<Database> db, qint64 queueId, Json payload);
    static QCoro::Task<> setAside(std::shared_ptr<Database> db, qint64 queueId);

    DatabaseHelper &_database;
};

} // namespace app
