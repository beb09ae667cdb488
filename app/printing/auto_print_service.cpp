/*
 * Prints kitchen tickets for new orders through a queue per store, kept in the preferences so that
 * a failed print is tried again. A message is filtered by type, store and setting, turned into a
 * ticket, then stored by _queueAndRun, which starts a run; enqueueReceipt joins at that last step.
 * Runs also start from the timer and from application state changes, and `_processing` lets one
 * through at a time. Each run prints the queue of the terminal's own store in order, moves printed
 * ids to a second stored list and keeps the rest. `_running` holds prints that outlived their time
 * limit, so they are not started twice.
 */
#include "app/printing/auto_print_service.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/core/preferences_store.h"
#include "app/kit/app_toast.h"
#include "app/store/brand_settings.h"
#include "app/printing/printer_service.h"
#include "app/session/storage_service.h"
#include "engine/json_decode.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QGuiApplication>
#include <QSet>

namespace app {

namespace {

const QString kQueuePrefix = QStringLiteral("auto_print_queue_");
const QString kPrintedPrefix = QStringLiteral("auto_printed_orders_");

// The line break keeps the two parts apart: without it, store "a" with order "bc" and store "ab"
// with order "c" would share one key.
QString runningKey(const QString &brandId, const QString &orderId)
{
    return brandId + QLatin1Char('\n') + orderId;
}

// The setting is kept per store, and a store that never saved it counts as on.
bool autoPrintOn(const QString &brandId)
{
    return PreferencesStore::instance().getBool(QStringLiteral("auto_print_new_order_") + brandId).value_or(true);
}

// Runs one print to its end, whatever the caller's wait; never throws.
QCoro::Task<> runPrint(AutoPrintService::PrintFunction print, Json ticket, QString brandId, PrintResult result)
{
    // Declared outside the try block so that a print that throws still completes `result`, with
    // false; otherwise whoever waits on it would learn of the failure only through the time limit.
    bool printed = false;
    try {
        printed = co_await print(std::move(ticket), std::move(brandId));
    } catch (const std::exception &error) {
        qDebug().noquote() << "[AutoPrint] print failed:" << error.what();
    }
    result.complete(printed);
}

QCoro::Task<bool> printWithPrinterService(Json ticket, QString brandId)
{
    co_return co_await PrinterService::printReceipt(std::move(ticket), std::move(brandId));
}

Json firstPresent(const Json &primary, std::initializer_list<const char *> keys)
{
    return jsonFirstPresent(primary, keys);
}

// Brings the different spellings of an order line to the single set of names used on a ticket;
// where several are present, the first in each list wins. {"name": "Latte", "qty": 2} becomes
// product_name "Latte", quantity 2 and price 0. Variant, note and toppings get no key at all when
// they are missing or null.
Json ticketItem(const Json &source)
{
    Json item = Json::object();
    const Json &name = jsonFirstPresent(source, {"product_name", "productName", "name"});
    item["product_name"] = name.is_null() ? Json("ไม่ระบุสินค้า") : name;
    const Json &quantity = jsonFirstPresent(source, {"quantity", "qty"});
    item["quantity"] = quantity.is_null() ? Json(1) : quantity;
    if (!jsonMember(source, "variant").is_null())
        item["variant"] = source["variant"];
    if (!jsonMember(source, "note").is_null())
        item["note"] = source["note"];
    const Json &price = jsonMember(source, "price");
    item["price"] = price.is_null() ? Json(0) : price;
    const Json &toppings = jsonFirstPresent(source, {"toppings_snapshot", "toppings"});
    if (!toppings.is_null())
        item["toppings_snapshot"] = toppings;
    return item;
}

} // namespace

// ---- entries -------------------------------------------------------------------------------------

QString AutoPrintService::PrintQueueEntry::toJson() const
{
    // These names are the stored format that fromJson reads back; renaming one here alone would
    // lose that field for entries already in the queue.
    Json json = Json::object();
    json["id"] = id.toStdString();
    json["brandId"] = brandId.toStdString();
    json["receiptData"] = receiptData;
    json["createdAt"] = createdAt.toStdString();
    json["attempts"] = attempts;
    return QString::fromStdString(json.dump());
}

// Only `receiptData` is required, since without it there is nothing to print; text that does not
// decode to an object holding it gives nullopt, and _loadQueue skips it. Missing ids come back as
// empty texts.
std::optional<AutoPrintService::PrintQueueEntry> AutoPrintService::PrintQueueEntry::fromJson(const QString &text)
{
    const std::string utf8 = text.toStdString();
    const Json json = jsondecode::decodeOrDiscarded(utf8);
    if (!json.is_object() || !jsonMember(json, "receiptData").is_object())
        return std::nullopt;
    PrintQueueEntry entry;
    entry.id = jsonText(json, "id");
    entry.brandId = jsonText(json, "brandId");
    entry.receiptData = json["receiptData"];
    entry.createdAt = jsonText(json, "createdAt");
    bool ok = false;
    // Read by way of text; a value that does not parse as an int counts as 0 attempts instead of
    // rejecting the entry.
    const int attempts = jsonText(json, "attempts").toInt(&ok);
    entry.attempts = ok ? attempts : 0;
    return entry;
}

// ---- the service ---------------------------------------------------------------------------------

AutoPrintService &AutoPrintService::instance()
{
    static AutoPrintService service;
    return service;
}

AutoPrintService::AutoPrintService() : _print(printWithPrinterService) {}

// An empty function brings back the printer service, so `_print` can be called without a check.
void AutoPrintService::setPrintFunction(PrintFunction print)
{
    _print = print ? std::move(print) : PrintFunction(printWithPrinterService);
}

// May be called again, for instance with another store: an empty id keeps the store set before,
// and the timer is replaced rather than doubled.
void AutoPrintService::start(const QString &brandId)
{
    if (!brandId.isEmpty())
        _lastBrandId = brandId;
    // The flag keeps repeated starts from connecting twice, which would run the handler twice per
    // change. The cast is needed because a process with a plain QCoreApplication does not have
    // this signal.
    if (!_observing && qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        _observing = true;
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                &AutoPrintService::onApplicationStateChanged);
    }
    _timer = Scheduler::current().schedule(kIntervalMs, true, [this] { processPendingQueue(); });
    // The timer first fires after a full interval, so tickets left from an earlier session get
    // their first try here.
    processPendingQueue();
}

// A run already under way is not interrupted; it goes on with the store id it was given.
void AutoPrintService::stop()
{
    _timer.reset();
    _lastBrandId.reset();
}

void AutoPrintService::onApplicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive || state == Qt::ApplicationInactive || state == Qt::ApplicationSuspended)
        processPendingQueue();
}

// Treats the word "null" in any case as missing, so a field sent as the text "NULL" falls through
// to the next source instead of being printed.
QString AutoPrintService::_text(const Json &value)
{
    const QString text = jsonText(value).trimmed();
    return text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0 ? QString() : text;
}

// Looks for the store in three places: the id given to start(), then the `startup_brand_id`
// preference, then StorageService. An empty result means no store is known, and the callers then
// print nothing.
QCoro::Task<QString> AutoPrintService::_signedInBrandId()
{
    if (_lastBrandId && !_lastBrandId->isEmpty()) {
        const QString started = *_lastBrandId; // a copy: co_return would move the member away
        co_return started;
    }
    const QString startup = PreferencesStore::instance().getString(QStringLiteral("startup_brand_id")).value_or(QString());
    if (!startup.trimmed().isEmpty())
        co_return startup.trimmed();
    const QString stored = co_await StorageService::getBrandId();
    co_return stored.trimmed();
}

QCoro::Task<QString> AutoPrintService::_resolveBrandId(const Json &data)
{
    const QString fromMessage = _text(jsonFirstPresent(data, {"brandId", "brand_id"}));
    if (!fromMessage.isEmpty())
        co_return fromMessage;
    // The message's own store never becomes this terminal's store: only start() says which store prints.
    co_return co_await _signedInBrandId();
}

// Accepts the order either as an object or as JSON text holding one. Blank text, text that does
// not decode and JSON of another kind, such as an array, give nullopt.
std::optional<Json> AutoPrintService::_orderData(const Json &data)
{
    const Json &value = jsonFirstPresent(data, {"orderData", "order_data"});
    if (value.is_object())
        return value;
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        if (QString::fromStdString(text).trimmed().isEmpty())
            return std::nullopt;
        Json decoded = jsondecode::decodeOrDiscarded(text);
        if (decoded.is_object())
            return decoded;
    }
    return std::nullopt;
}

QString AutoPrintService::_stableMessageId(const Json &orderData)
{
    // The same order data always gives the same id, so a message that arrives twice is printed once.
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(orderData.dump()), QCryptographicHash::Sha256);
    // Sixteen hex digits are the first 64 bits of the digest, which makes an id of 20 characters
    // with the prefix.
    return QStringLiteral("msg-") + QString::fromLatin1(digest.toHex().left(16));
}

QString AutoPrintService::_orderId(const Json &ticket)
{
    return _text(jsonFirstPresent(ticket, {"order_id", "orderId"}));
}

// Gives nullopt when there is no order or no line that is an object, so an empty ticket is never
// queued. Each heading field is looked up from the most specific source to the most general,
// ending in a fixed default.
std::optional<Json> AutoPrintService::_receiptDataFromMessage(const Json &data, const QString &brandId)
{
    const std::optional<Json> orderData = _orderData(data);
    if (!orderData)
        return std::nullopt;
    const Json &source = jsonFirstPresent(*orderData, {"items", "order_items"});
    Json items = Json::array();
    if (source.is_array())
        for (const Json &item : source)
            if (item.is_object())
                items.push_back(ticketItem(item));
    if (items.empty())
        return std::nullopt;

    Json ticket = Json::object();
    // The order's own name wins, then the name in the cached settings of this store, then a
    // general text.
    QString brandName = _text(jsonFirstPresent(*orderData, {"brand_name", "brandName"}));
    if (brandName.isEmpty()) {
        const std::string cached = PreferencesStore::instance()
                                       .getString(BrandSettings::cacheKey(brandId))
                                       .value_or(QString())
                                       .toStdString();
        brandName = _text(jsonMember(jsondecode::decodeOrDiscarded(cached), "name"));
    }
    ticket["brand_name"] = (brandName.isEmpty() ? QStringLiteral("ร้านของคุณ") : brandName).toStdString();

    QString table = _text(jsonFirstPresent(*orderData, {"table_label", "tableLabel", "tableName"}));
    if (table.isEmpty())
        table = _text(jsonMember(data, "table_label"));
    ticket["table_label"] = (table.isEmpty() ? QStringLiteral("Walk-in") : table).toStdString();

    // The id decides whether an order counts as already handled, so a ticket must have one: from
    // the order, else from the message around it, else from a hash of the order data.
    QString orderId = _text(jsonFirstPresent(*orderData, {"order_id", "orderId"}));
    if (orderId.isEmpty())
        orderId = _text(jsonFirstPresent(data, {"order_id", "orderId"}));
    if (orderId.isEmpty())
        orderId = _stableMessageId(*orderData);
    ticket["order_id"] = orderId.toStdString();
    ticket["items"] = std::move(items);
    const Json total = firstPresent(*orderData, {"total_amount", "totalPrice"});
    ticket["total_amount"] = total.is_null() ? Json(0) : total;
    ticket["is_kitchen_ticket"] = true;
    return ticket;
}

// ---- the stored lists ----------------------------------------------------------------------------

QList<AutoPrintService::PrintQueueEntry> AutoPrintService::_loadQueue(const QString &brandId)
{
    QList<PrintQueueEntry> entries;
    for (const QString &text : PreferencesStore::instance().getStringList(kQueuePrefix + brandId).value_or(QStringList()))
        if (std::optional<PrintQueueEntry> entry = PrintQueueEntry::fromJson(text))
            entries << std::move(*entry);
    return entries;
}

// Replaces the whole stored list, so callers must load it first and pass the entries they want to
// keep. The outcome goes to _reportQueueStored on each save.
bool AutoPrintService::_saveQueue(const QString &brandId, const QList<PrintQueueEntry> &entries)
{
    QStringList texts;
    for (const PrintQueueEntry &entry : entries)
        texts << entry.toJson();
    const bool stored = PreferencesStore::instance().setStringList(kQueuePrefix + brandId, texts);
    _reportQueueStored(stored);
    return stored;
}

bool AutoPrintService::_upsertQueueEntry(const PrintQueueEntry &entry)
{
    // The new entry goes first and an old one with the same id is left out. Past kMaxQueue the
    // entries at the end are dropped: with a limit of 3, adding D to C, B, A leaves D, C, B.
    QList<PrintQueueEntry> entries{entry};
    for (const PrintQueueEntry &old : _loadQueue(entry.brandId))
        if (old.id != entry.id && entries.size() < kMaxQueue)
            entries << old;
    return _saveQueue(entry.brandId, entries);
}

void AutoPrintService::_reportQueueStored(bool stored)
{
    static bool failing = false;
    // Warns once per series of failures, not once per save. For the outcomes stored, failed,
    // failed, stored, failed, the user sees a message at the second and at the fifth; a success
    // clears the flag in between.
    if (stored || failing) {
        failing = failing && !stored;
        return;
    }
    failing = true;
    qWarning().noquote() << "[AutoPrint] the kitchen print queue could not be stored; its tickets live in memory only";
    AppToast::error(nullptr, QString::fromUtf8(kQueueNotStoredMessage));
}

bool AutoPrintService::_isPrinted(const QString &brandId, const QString &orderId)
{
    return PreferencesStore::instance().getStringList(kPrintedPrefix + brandId).value_or(QStringList()).contains(orderId);
}

void AutoPrintService::_markPrinted(const QString &brandId, const QString &orderId)
{
    // Newest first and without duplicates; beyond kMaxPrinted the oldest ids fall off, and
    // _isPrinted no longer knows them.
    QStringList ids{orderId};
    for (const QString &old : PreferencesStore::instance().getStringList(kPrintedPrefix + brandId).value_or(QStringList()))
        if (old != orderId && ids.size() < kMaxPrinted)
            ids << old;
    PreferencesStore::instance().setStringList(kPrintedPrefix + brandId, ids);
}

// Covers both lists because an order waiting in the queue must not be queued again any more than a
// printed one.
bool AutoPrintService::isOrderHandled(const QString &brandId, const QString &orderId)
{
    if (_isPrinted(brandId, orderId))
        return true;
    for (const PrintQueueEntry &entry : _loadQueue(brandId))
        if (entry.id == orderId)
            return true;
    return false;
}

// ---- queuing -------------------------------------------------------------------------------------

QCoro::Task<> AutoPrintService::handleRemoteMessage(Json message)
{
    co_await handleMessageData(jsonMember(message, "data"));
}

QCoro::Task<> AutoPrintService::handleMessageData(Json data)
{
    try {
        if (_text(jsonMember(data, "type")) != QLatin1String("NEW_ORDER"))
            co_return;
        const QString brandId = co_await _resolveBrandId(data);
        if (brandId.isEmpty())
            co_return;
        // When the message names no store, `brandId` already came from this same lookup, so the
        // comparison matters for messages that do name one.
        const QString signedIn = co_await _signedInBrandId();
        if (brandId != signedIn) {
            // Another store's kitchen is not this terminal's printer.
            qDebug().noquote() << "[AutoPrint] order of another store not printed:" << brandId;
            co_return;
        }
        if (!autoPrintOn(brandId))
            co_return;
        std::optional<Json> ticket = _receiptDataFromMessage(data, brandId);
        if (!ticket)
            co_return;
        co_await _queueAndRun(brandId, std::move(*ticket));
    } catch (const std::exception &error) {
        qDebug().noquote() << "[AutoPrint] message not queued:" << error.what();
    }
}

// Skips the message checks on type and store; the ticket must carry its own order id, or
// _queueAndRun drops it.
QCoro::Task<> AutoPrintService::enqueueReceipt(QString brandId, Json ticket)
{
    co_await _queueAndRun(std::move(brandId), std::move(ticket));
}

QCoro::Task<> AutoPrintService::_queueAndRun(QString brandId, Json ticket)
{
    if (brandId.isEmpty() || !autoPrintOn(brandId))
        co_return;
    // Read before the ticket is moved into the entry below. A ticket without an id is dropped, as
    // it could be neither recognised later nor marked as printed.
    const QString id = _orderId(ticket);
    if (id.isEmpty() || isOrderHandled(brandId, id))
        co_return;
    PrintQueueEntry entry;
    entry.id = id;
    entry.brandId = brandId;
    entry.receiptData = std::move(ticket);
    entry.createdAt = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    // Stored before the print starts, so a print that fails or a stop in between leaves the ticket
    // in the queue. If a run is already going, the call below returns at once and the entry waits
    // for a later run.
    const bool queued = _upsertQueueEntry(entry);
    co_await processPendingQueue();
    // A ticket still waiting is sure to be kept only once the file holds it (the print did not wait).
    if (queued && !_isPrinted(brandId, id))
        _reportQueueStored(co_await PreferencesStore::instance().flushed());
}

// ---- a run ---------------------------------------------------------------------------------------

QCoro::Task<> AutoPrintService::processPendingQueue()
{
    if (_processing)
        co_return;
    // Set before the first co_await: while this run waits for the printer, a timer tick or a state
    // change can call in again, and must find the flag up. It is lowered after the catch block, so
    // a failed run does not block later ones.
    _processing = true;
    try {
        // Only this terminal's store prints; queues of other stores wait untouched for their own terminal.
        const QString brandId = co_await _signedInBrandId();
        if (!brandId.isEmpty())
            co_await _processStore(brandId);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[AutoPrint] queue processing failed:" << error.what();
    }
    _processing = false;
}

QCoro::Task<> AutoPrintService::_processStore(QString brandId)
{
    if (!autoPrintOn(brandId))
        co_return;
    const QList<PrintQueueEntry> queue = _loadQueue(brandId);
    if (queue.isEmpty())
        co_return;

    // `seen` holds the ids this run has dealt with, whatever came of them; `kept` holds those that
    // still need a ticket. The stored queue can change at each wait below, so both are needed to
    // combine it with this run's results.
    QSet<QString> seen;
    QList<PrintQueueEntry> kept;
    for (PrintQueueEntry entry : queue) {
        seen.insert(entry.id);
        if (_isPrinted(brandId, entry.id))
            continue;
        // A print that outlived the limit may still come out: no second ticket until it has ended.
        if (_running.contains(runningKey(brandId, entry.id))) {
            kept << entry;
            continue;
        }
        // The queue's store is used even if the stored entry says otherwise, so printing and the
        // printed list refer to the same one.
        entry.brandId = brandId;
        if (co_await _printEntry(entry)) {
            _markPrinted(brandId, entry.id);
            continue;
        }
        // A failed ticket does not stop the run: the loop goes on to the next one, and this one is
        // stored with its raised count for a later run.
        ++entry.attempts;
        kept << entry;
    }

    // Entries queued while this run printed are newer than all it saw: they go first, none is lost.
    QList<PrintQueueEntry> merged;
    // Loaded afresh rather than taken from `queue`. If B and A were waiting, C arrived during the
    // run and A failed, the stored result is C, A.
    for (const PrintQueueEntry &entry : _loadQueue(brandId))
        if (!seen.contains(entry.id))
            merged << entry;
    // Asked again because a print that timed out earlier in this loop may have come out while
    // later tickets were printing; keeping it would print it a second time.
    for (const PrintQueueEntry &entry : kept)
        if (!_isPrinted(brandId, entry.id))
            merged << entry;
    _saveQueue(brandId, merged);
}

// Gives true only for a print that ended well within kPrintTimeoutMs. The print itself is not
// cancelled at the limit; only the waiting ends, so that one stuck printer job cannot hold up the
// queue.
QCoro::Task<bool> AutoPrintService::_printEntry(PrintQueueEntry entry)
{
    const PrintResult result;
    // Not awaited: it runs on beside this function with its own copies of the ticket and store id,
    // and reports through `result`.
    runPrint(_print, entry.receiptData, entry.brandId, result);

    // Ends with whichever comes first, the print or the time limit, while `result` ends only with
    // the print itself.
    const PrintResult raced;
    result.onFinished(this, [raced](bool printed) { raced.complete(printed); });
    std::unique_ptr<ScheduledCall> limit =
        Scheduler::current().schedule(kPrintTimeoutMs, false, [raced] { raced.complete(false); });
    const bool printed = co_await raced.wait();
    limit.reset();
    // A failed print and a timeout both give false, so the value of `printed` cannot tell them
    // apart; `result` can, because after a timeout it is still open.
    if (result.isFinished())
        co_return printed;

    // Timed out: counts as failed now; when it still prints, it is marked then and leaves the queue.
    qDebug().noquote() << "[AutoPrint] print of" << entry.id << "still running after" << kPrintTimeoutMs << "ms";
    const QString key = runningKey(entry.brandId, entry.id);
    _running.insert(key, result);
    const QString brandId = entry.brandId, orderId = entry.id;
    result.onFinished(this, [this, key, brandId, orderId](bool late) {
        // Removed whether or not the print came out: after a late failure the entry is still in
        // the queue, and the next run is free to try it again.
        _running.remove(key);
        if (!late)
            return;
        _markPrinted(brandId, orderId);
        // The queue is loaded again here, since tickets may have been added or saved since the
        // timeout; only this order is taken out.
        QList<PrintQueueEntry> rest;
        for (const PrintQueueEntry &queued : _loadQueue(brandId))
            if (queued.id != orderId)
                rest << queued;
        _saveQueue(brandId, rest);
    });
    co_return false;
}

} // namespace app
