/*
 * Sends queued sales to the server and deletes their local rows once the server confirms them.
 * Timer, network and direct callers meet in runSyncWorker, where they share a single run; driveRun
 * carries it out through runOnce, which picks the pending rows of the current store and gives them
 * to uploadRow in groups. A row leaves the pending state by being deleted after success or set
 * aside as unreadable; otherwise it waits for the next run. The current run and the auto-sync
 * state are statics without a lock, so this code has to stay on one event loop.
 */
#include "app/data/sync_manager.h"

#include "app/session/api_service.h"
#include "app/data/database_helper.h"
#include "app/core/json_lookup.h"
#include "app/core/scheduler.h"
#include "app/core/wait_list.h"
#include "app/session/storage_service.h"
#include "app/core/json_text.h"
#include "engine/event_channel.h"
#include "engine/json_decode.h"
#include "engine/method_channel.h"
#include "plugins/channel_names.h"

#include <QDebug>

#include <coroutine>
#include <stdexcept>
#include <vector>

namespace app {

namespace {

const char *const kMissingGroupName = "เพิ่มเติม";

// State of the automatic triggers for the whole process. The two handles own the timer and the
// network subscription, so resetting them is how stopGlobalAutoSync ends both.
struct AutoSync {
    bool started = false;
    std::unique_ptr<ScheduledCall> timer;
    std::unique_ptr<engine::EventSubscription> connectivity;
};

AutoSync &autoSync()
{
    static AutoSync state;
    return state;
}

// A run started by a trigger; its failure is only logged.
QCoro::Task<> runInBackground(QString errorPrefix)
{
    try {
        // A local manager is enough, because driveRun gets the database as a pointer and the run's
        // state is held by shared pointers, not by this object.
        SyncManager manager(DatabaseHelper::instance());
        SyncManager::ProgressCallback noProgress;
        co_await manager.runSyncWorker(std::move(noProgress));
    } catch (const std::exception &error) {
        qDebug().noquote() << errorPrefix << error.what();
    }
}

// Takes a single string or a list. "none" and [] give false, ["none", "wifi"] gives true, and a
// list entry that is not a string counts as a connection.
bool reportsAConnection(const Json &results)
{
    if (results.is_string())
        return results.get<std::string>() != "none";
    if (results.is_array())
        for (const Json &result : results)
            if (!result.is_string() || result.get<std::string>() != "none")
                return true;
    return false;
}

// Edits the items in place. Entries of an unexpected shape are skipped, and a topping that already
// has a group name keeps it.
void patchToppings(Json &items)
{
    if (!items.is_array())
        return;
    for (Json &item : items) {
        if (!item.is_object())
            continue;
        const auto toppings = item.find("toppings_snapshot");
        if (toppings == item.end() || !toppings->is_array())
            continue;
        for (Json &topping : *toppings)
            if (topping.is_object() && jsonMember(topping, "group_name").is_null())
                topping["group_name"] = kMissingGroupName;
    }
}

// The queue rows of one status, in upload order.
QCoro::Task<SqlRows> queueRows(std::shared_ptr<Database> db, std::string status)
{
    std::string table = "sync_queue";
    std::string where = "status = ?";
    SqlArgs args{Json(status)};
    std::string order = "id ASC";
    co_return co_await db->query(std::move(table), std::move(where), std::move(args), std::move(order));
}

// A count of 3 gives "?,?,?". A count of 0 gives an empty string, so callers check for an empty
// list first.
std::string placeholders(qsizetype count)
{
    std::string marks;
    for (qsizetype i = 0; i < count; ++i)
        marks += i ? ",?" : "?";
    return marks;
}

} // namespace

// The run in progress, shared by everybody who asked for a run while it lasts.
struct SyncManager::SharedRun {
    // Set before the waiters are resumed; a caller that finds it true must not wait, as nobody
    // would resume it again.
    bool done = false;
    std::exception_ptr error;
    WaitList waiters;
};

// The counters of one run; its uploads update them on the one event loop.
struct SyncManager::RunState {
    int total = 0;
    int finished = 0;
    int failed = 0;
    ProgressCallback onProgress;

    // Failures count as finished too, so progress still reaches the total when uploads fail.
    void rowFinished(bool ok)
    {
        ++finished;
        if (!ok)
            ++failed;
        if (onProgress)
            onProgress(finished, total);
    }
};

// Null between runs. driveRun clears it at the end of the run that set it.
std::shared_ptr<SyncManager::SharedRun> &SyncManager::currentRun()
{
    static std::shared_ptr<SharedRun> run;
    return run;
}

// A caller that arrives during a run waits for that run and gets its error, but its own onProgress
// is not used; only the starter's callback is. Nothing suspends between the check and the
// assignment below, so two callers cannot both start a run.
QCoro::Task<> SyncManager::runSyncWorker(ProgressCallback onProgress)
{
    std::shared_ptr<SharedRun> run = currentRun();
    if (!run) {
        run = std::make_shared<SharedRun>();
        currentRun() = run; // before it starts: it may end without ever suspending
        // Not awaited here: the coroutine starts at once and goes on by itself, and its copy of
        // the shared pointer keeps the run alive. The starter then waits below like everybody
        // else.
        driveRun(run, &_database, std::move(onProgress));
    }
    // A run that ended without suspending has already resumed its waiters, so waiting now would
    // never end.
    if (!run->done) {
        WaitList::Wait wait = run->waiters.wait(); // a local: GCC 12 mishandles temporaries inside co_await
        co_await wait;
    }
    if (run->error)
        std::rethrow_exception(run->error);
}

QCoro::Task<> SyncManager::driveRun(std::shared_ptr<SharedRun> run, DatabaseHelper *database, ProgressCallback onProgress)
{
    // Everything is caught because nobody awaits this task; an exception that escaped would leave
    // the waiters suspended and the run still marked as current.
    try {
        co_await runOnce(database, std::move(onProgress));
    } catch (...) {
        run->error = std::current_exception();
    }
    // The slot is freed before the waiters resume, so one that asks for another run straight away
    // starts a new one and does not join this finished one.
    if (currentRun() == run)
        currentRun().reset();
    run->done = true;
    run->waiters.resumeAll();
}

QCoro::Task<> SyncManager::runOnce(DatabaseHelper *database, ProgressCallback onProgress)
{
    const std::shared_ptr<Database> db = co_await database->database();
    const SqlRows rows = co_await queueRows(db, "pending");
    if (rows.empty()) {
        if (onProgress)
            onProgress(0, 0);
        co_return;
    }

    const QString brandId = co_await StorageService::getBrandId();
    std::vector<Json> kept;
    // Keeps the rows of the current store and those that name no store. Rows of another store stay
    // pending until that store is current. Unreadable payloads are kept on purpose, so that
    // uploadRow can set them aside.
    for (const Json &row : rows) {
        const Json &stored = jsonMember(row, "payload");
        const Json payload = stored.is_string() ? jsondecode::decodeOrDiscarded(stored.get_ref<const std::string &>()) : Json();
        const QString store = payload.is_discarded() ? QString() : storeOf(payload);
        if (store.isEmpty() || store == brandId)
            kept.push_back(row);
    }
    if (kept.empty()) {
        if (onProgress)
            onProgress(0, 0);
        co_return;
    }

    // Shared by all uploads of the run. The total is fixed here, so rows queued later wait for the
    // next run.
    auto state = std::make_shared<RunState>();
    state->total = int(kept.size());
    state->onProgress = std::move(onProgress);
    qDebug().noquote() << QStringLiteral("🔄 [SYNC] พบข้อมูลค้าง %1 รายการ กำลังเริ่มส่งขึ้น Cloud...").arg(state->total);
    if (state->onProgress)
        state->onProgress(0, state->total);

    // A QCoro task starts when it is created, so the uploads of one group overlap, while the next
    // group starts only after the last has been awaited. If kGroupSize were 4, 10 rows would go as
    // 4, 4 and 2.
    for (size_t start = 0; start < kept.size(); start += kGroupSize) {
        std::vector<QCoro::Task<>> group;
        for (size_t i = start; i < std::min(kept.size(), start + kGroupSize); ++i)
            group.push_back(uploadRow(db, kept[i], state));
        for (QCoro::Task<> &upload : group)
            co_await upload;
    }
    // Thrown only after every kept row has been tried, so one bad row does not hold back the
    // others. The message reaches everybody waiting on the run.
    if (state->failed > 0)
        throw std::runtime_error("Sync failed for " + std::to_string(state->failed) + " item(s)");
}

// Handles one row and keeps its errors to itself: they are logged and counted, not thrown, so the
// group loop goes on. The row is taken by value because the coroutine outlives the call that
// starts it.
QCoro::Task<> SyncManager::uploadRow(std::shared_ptr<Database> db, Json row, std::shared_ptr<RunState> state)
{
    const Json &idValue = jsonMember(row, "id");
    // Without a whole-number id the row gets -1, and the set-aside below is skipped, as there is
    // nothing to address it by.
    const qint64 id = idValue.is_number_integer() ? idValue.get<qint64>() : -1;
    // A payload that cannot be read now never will be: sent again on every run, it would fail for ever.
    Json payload;
    std::optional<QString> unreadable;
    const Json &stored = jsonMember(row, "payload");
    if (!stored.is_string()) {
        unreadable = QStringLiteral("the queued payload is not text");
    } else {
        try {
            payload = jsondecode::decode(stored.get_ref<const std::string &>());
            if (!payload.is_object())
                unreadable = QStringLiteral("the queued payload is not a JSON object");
        } catch (const std::exception &error) {
            unreadable = QString::fromUtf8(error.what());
        }
    }
    // Counts as a failure in this run, but once the status has changed the pending query no longer
    // finds the row, so later runs do not report it again.
    if (unreadable) {
        state->rowFinished(false);
        qWarning().noquote() << QStringLiteral("❌ [SYNC] คิว %1 อ่านไม่ได้ (%2): เก็บแยกไว้ ไม่ส่งอีก").arg(id).arg(*unreadable);
        // If the status cannot be changed, the row stays pending and comes back here on the next
        // run.
        try {
            if (id >= 0)
                co_await setAside(db, id);
        } catch (const std::exception &error) {
            qWarning().noquote() << "[SYNC] queue" << id << "could not be set aside:" << error.what();
        }
        co_return;
    }
    try {
        // A failed patch is only logged, and the upload goes on with the payload as it stands.
        try {
            patchToppingGroupNames(payload);
        } catch (const std::exception &error) {
            qDebug().noquote() << "Patch topping group_name error:" << error.what();
        }
        const QString type = jsonText(jsonMember(row, "type"));
        // The throw lands in the catch below, so a row of another type counts as failed and stays
        // pending.
        if (type != kPaymentType)
            throw std::runtime_error("Unsupported sync queue type: " + type.toStdString());

        qDebug().noquote() << QStringLiteral("📡 [SYNC] กำลังยิงคิว ID %1 ขึ้นเซิร์ฟเวอร์...").arg(id);
        QString url = ApiService::syncOffline();
        const HttpResponse response = co_await ApiService::postAuth(std::move(url), payload, kUploadTimeout);
        const Json reply = jsondecode::decode(std::string_view(response.body.constData(), size_t(response.body.size())));
        const Json &success = jsonMember(reply, "success");
        // Both the status and the body must agree. A 200 whose success is the string "true", or is
        // missing, counts as a rejection, because what follows deletes the local sale.
        if ((response.statusCode == 200 || response.statusCode == 201) && success.is_boolean() && success.get<bool>()) {
            qDebug().noquote() << QStringLiteral("✅ [SYNC] ส่งข้อมูลคิว ID %1 ขึ้น Cloud สำเร็จ!").arg(id);
            // Deleting comes before counting, so a delete that throws ends in the catch below and
            // the row is counted as failed, not as sent.
            co_await removeLocalData(db, id, payload);
            state->rowFinished(true);
            co_return;
        }
        // Rejections take the same path as network errors: counted and logged in the catch, with
        // the queue row left pending.
        throw std::runtime_error(QStringLiteral("Server rejected queue %1 (HTTP %2, code: %3). The local sale was "
                                                "preserved for retry.")
                                     .arg(id)
                                     .arg(response.statusCode)
                                     .arg(rejectionCode(reply))
                                     .toStdString());
    } catch (const std::exception &error) {
        state->rowFinished(false);
        qDebug().noquote() << QStringLiteral("❌ [SYNC] ส่งคิว %1 ไม่ผ่าน: %2 (เก็บไว้ส่งรอบหน้า)")
                                  .arg(id)
                                  .arg(QString::fromUtf8(error.what()));
    }
}

// Deletes the queue row and, for orders that are finished, their local rows. It all happens in one
// transaction, so a failure cannot leave an order deleted with its queue entry still there, or the
// reverse.
QCoro::Task<> SyncManager::removeLocalData(std::shared_ptr<Database> db, qint64 queueId, Json payload)
{
    // For an order that is still open the list stays empty, and only the queue entry goes.
    const QStringList ids = removesOrderRows(payload) ? orderIdsOf(payload) : QStringList();
    auto remove = [queueId, ids](SqlExecutor &tx) {
        if (!ids.isEmpty()) {
            SqlArgs args;
            for (const QString &id : ids)
                args.push_back(id.toStdString());
            const std::string marks = placeholders(ids.size());
            // Rows that refer to an order go before the order itself, so no step leaves them
            // pointing at a missing one.
            tx.deleteRows("order_items", "order_id IN (" + marks + ")", args);
            tx.deleteRows("pai_orders", "order_id IN (" + marks + ")", args);
            tx.deleteRows("orders", "id IN (" + marks + ")", args);
        }
        tx.deleteRows("sync_queue", "id = ?", SqlArgs{Json(queueId)});
    };
    co_await db->transaction(std::move(remove));
}

QCoro::Task<> SyncManager::setAside(std::shared_ptr<Database> db, qint64 queueId)
{
    // The status check in the WHERE leaves a row alone if it stopped being pending in the
    // meantime.
    std::string sql = "UPDATE sync_queue SET status = ? WHERE id = ? AND status = 'pending'";
    SqlArgs args{Json(kUnreadableStatus), Json(queueId)};
    co_await db->rawUpdate(std::move(sql), std::move(args));
}

// Clears rows already marked done without contacting the server. Each row has its own transaction,
// so when an unreadable payload throws, the rows before it are already gone and those after it are
// untouched.
QCoro::Task<> SyncManager::cleanupCompletedQueue()
{
    const std::shared_ptr<Database> db = co_await _database.database();
    const SqlRows rows = co_await queueRows(db, "done");
    for (const Json &row : rows) {
        const Json &stored = jsonMember(row, "payload");
        if (!stored.is_string())
            throw std::runtime_error("the queued payload is not text");
        Json payload = jsondecode::decode(stored.get_ref<const std::string &>());
        const qint64 id = jsonMember(row, "id").get<qint64>();
        co_await removeLocalData(db, id, std::move(payload));
    }
}

// The first value that is not null wins, in the order listed, even if its text is empty. runOnce
// treats an empty result as belonging to no store and sends the row.
QString SyncManager::storeOf(const Json &payload)
{
    const Json &newOrder = jsonMember(payload, "newOrderData");
    const Json &sync = jsonMember(payload, "syncPayload");
    const Json &payment = jsonMember(payload, "paiOrderData");
    for (const Json *value : {&jsonMember(payload, "brandId"), &jsonMember(payload, "brand_id"),
                              &jsonMember(newOrder, "brand_id"), &jsonMember(sync, "brand_id"),
                              &jsonMember(sync, "brandId"), &jsonMember(payment, "brand_id")})
        if (!value->is_null())
            return jsonText(*value);
    return QString();
}

// The items can appear in two places in the payload, and both are patched. The contains checks
// matter because operator[] would add a missing key as null to what is sent.
void SyncManager::patchToppingGroupNames(Json &payload)
{
    if (!payload.is_object())
        return;
    if (payload.contains("itemsToSave"))
        patchToppings(payload["itemsToSave"]);
    if (payload.contains("syncPayload") && payload["syncPayload"].is_object() &&
        payload["syncPayload"].contains("cartItems"))
        patchToppings(payload["syncPayload"]["cartItems"]);
}

// Decides whether the order's local rows may go after the upload: for a cancel action, or for a
// new order with status paid or cancelled. Any other status keeps them.
bool SyncManager::removesOrderRows(const Json &payload)
{
    if (jsonText(jsonMember(payload, "action")) == QLatin1String("cancel_order"))
        return true;
    const Json &newOrder = jsonMember(payload, "newOrderData");
    const QString status = jsonText(jsonMember(newOrder, "status"));
    return newOrder.is_object() && (status == QLatin1String("paid") || status == QLatin1String("cancelled"));
}

// Gathers order ids from every place the payload may hold them, trimmed, without blanks or
// duplicates, in the order found. An orderId of "7" with orderIds ["7", " 8 "] gives "7" and "8".
QStringList SyncManager::orderIdsOf(const Json &payload)
{
    QStringList ids;
    const auto add = [&ids](const Json &value) {
        const QString id = jsonText(value).trimmed();
        if (!id.isEmpty() && !ids.contains(id))
            ids << id;
    };
    const auto addEach = [&add](const Json &list, const char *key) {
        if (!list.is_array())
            return;
        // With a null key the entries are the ids themselves; otherwise the id is read from each
        // object, and entries that are not objects add nothing.
        for (const Json &entry : list)
            add(key ? (entry.is_object() ? jsonMember(entry, key) : Json()) : entry);
    };
    add(jsonMember(payload, "orderId"));
    addEach(jsonMember(payload, "orderIds"), nullptr);
    add(jsonMember(jsonMember(payload, "newOrderData"), "id"));
    add(jsonMember(jsonMember(payload, "paiOrderData"), "order_id"));
    addEach(jsonMember(jsonMember(payload, "syncPayload"), "source_order_ids"), nullptr);
    addEach(jsonMember(payload, "itemsToSave"), "order_id");
    return ids;
}

// Prefers the code inside error. The top-level code is used only when error is null or an object
// without a code: {"error": {}, "code": "E1"} gives E1, while {"error": "x", "code": "E1"} gives
// unknown.
QString SyncManager::rejectionCode(const Json &reply)
{
    const Json &error = jsonMember(reply, "error");
    const Json &ownCode = jsonMember(error, "code");
    if (!ownCode.is_null())
        return jsonText(ownCode);
    if (error.is_null() || error.is_object()) {
        const Json &code = jsonMember(reply, "code");
        if (!code.is_null())
            return jsonText(code);
    }
    return QStringLiteral("unknown");
}

bool SyncManager::isGlobalAutoSyncStarted()
{
    return autoSync().started;
}

// A second call does nothing until stopGlobalAutoSync has run. Triggers that fire during a run
// simply join it, so timer and network events need no coordination here.
void SyncManager::startGlobalAutoSync()
{
    AutoSync &state = autoSync();
    if (state.started)
        return;
    state.started = true;
    try {
        state.connectivity =
            engine::EventChannel(QString::fromLatin1(plugins::channels::kConnectivityStatus)).receiveBroadcastStream();
        // The subscription is also the context object, so the connection ends when
        // stopGlobalAutoSync destroys it.
        QObject::connect(state.connectivity.get(), &engine::EventSubscription::event, state.connectivity.get(),
                         [](const Json &results) {
                             if (reportsAConnection(results))
                                 runInBackground(QStringLiteral("[SYNC] Auto-sync on network reconnected error:"));
                         });
    } catch (const engine::MissingPluginException &error) {
        // Without the plugin, the timer and the first run below still work.
        qDebug().noquote() << "[SYNC] Network changes are not reported here:" << error.what();
    }
    state.timer = Scheduler::current().schedule(kAutoSyncIntervalMs, true, [] {
        runInBackground(QStringLiteral("[SYNC] Periodic auto-sync error:"));
    });
    runInBackground(QStringLiteral("[SYNC] Initial auto-sync error:"));
}

// Stops new triggers only. A run in progress is held by currentRun and its own coroutine, and goes
// on to its end.
void SyncManager::stopGlobalAutoSync()
{
    AutoSync &state = autoSync();
    state.timer.reset();
    state.connectivity.reset();
    state.started = false;
}

} // namespace app
