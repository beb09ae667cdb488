/*
 * Holds one WebSocket to the realtime service and turns its frames into refresh calls and
 * new-order announcements. _connect opens a socket as _pending; onSocketConnected promotes it to
 * _socket, starts the heartbeat and joins both topics. A failed attempt, a timeout or a lost
 * connection ends in _scheduleReconnect, which drops the sockets and tries again after a delay
 * while _started holds. Incoming text goes through _handleRawMessage, and new orders go on to
 * deliverNewOrder, which checks the store and drops repeats.
 */
#include "app/data/pos_realtime_service.h"

#include "app/session/deployment_settings.h"
#include "app/core/json_lookup.h"
#include "app/core/scheduler.h"
#include "app/core/json_text.h"
#include "engine/json_decode.h"

#include <QDebug>
#include <QHostAddress>
#include <QUrlQuery>
#include <QWebSocket>

namespace app {

namespace {

// The brand id follows directly; deliverNewOrder cuts this prefix off again to learn the store, so
// "realtime:brand-12" gives "12".
const QString kStoreTopicPrefix = QStringLiteral("realtime:brand-");
const QString kPublicOrdersTopic = QStringLiteral("realtime:public:orders");
// The socket itself refuses messages beyond this, so a misbehaving peer cannot fill memory.
constexpr qint64 kSocketMessageLimit = 16 * 1024 * 1024;

// What the log may say about an event: its kind and order id, never the record (it carries table
// passcodes and order tokens).
QString orderIdOf(const Json &map)
{
    const QString id = jsonText(jsonFirstPresent(map, {"id", "order_id", "orderId"})).trimmed();
    return id.isEmpty() ? QString() : QStringLiteral(" #") + id;
}

// A null brandId means no filter, while brand "12" adds "brand_id=eq.12". The test is isNull, so
// an empty but non-null string would still add a filter.
Json postgresChange(const char *table, const QString &brandId)
{
    Json change{{"event", "*"}, {"schema", "public"}, {"table", table}};
    if (!brandId.isNull())
        change["filter"] = "brand_id=eq." + brandId.toStdString();
    return change;
}

// Only "localhost" and literal IP addresses can match. No name is looked up, so any other host
// name counts as remote.
bool isLoopback(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

// Allocated once and never deleted, so its socket and timers are not torn down during static
// destruction, after the Qt application has gone.
PosRealtimeService &PosRealtimeService::instance()
{
    static PosRealtimeService *service = new PosRealtimeService;
    return *service;
}

PosRealtimeService::PosRealtimeService(QObject *parent) : QObject(parent) {}

PosRealtimeService::~PosRealtimeService() = default;

QUrl PosRealtimeService::endpoint()
{
    const QString host = DeploymentSettings::realtimeHost();
    if (host.isEmpty())
        return QUrl();
    // The configured host may be a bare name, which gets wss, or carry its own scheme.
    QUrl url(host.contains(QLatin1String("://")) ? host : QStringLiteral("wss://") + host);
    // Unencrypted ws is kept for this machine only; for any other host it is raised to wss, since
    // the query below carries the API key.
    if (url.scheme() == QLatin1String("ws") && !isLoopback(url.host()))
        url.setScheme(QStringLiteral("wss"));
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("wss") && url.scheme() != QLatin1String("ws")))
        return QUrl();
    // Replaces any path in the configured value, just as setQuery replaces its query.
    url.setPath(QStringLiteral("/realtime/v1/websocket"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("apikey"), DeploymentSettings::realtimeAnonKey());
    query.addQueryItem(QStringLiteral("vsn"), QStringLiteral("1.0.0"));
    url.setQuery(query);
    // The WebSocket standard does not allow a fragment in the address.
    url.setFragment(QString());
    return url;
}

// Joins the store topic to the changes of three tables; unlike the public join it also covers
// "tables". Both joins ask for order changes, so one insert can arrive twice, which
// deliverNewOrder sorts out by id.
Json PosRealtimeService::storeJoinPayload(const QString &brandId)
{
    Json changes = Json::array({postgresChange("orders", brandId), postgresChange("tables", brandId),
                                postgresChange("order_items", QString())});
    return Json{{"config", Json{{"broadcast", Json{{"self", true}}}, {"postgres_changes", std::move(changes)}}}};
}

Json PosRealtimeService::publicJoinPayload(const QString &brandId)
{
    // The orders are narrowed to the store; order lines carry no store column to filter on.
    Json changes = Json::array({postgresChange("orders", brandId), postgresChange("order_items", QString())});
    return Json{{"config", Json{{"broadcast", Json{{"self", true}}}, {"postgres_changes", std::move(changes)}}}};
}

// Clearing _holder takes the channel over from a screen that held it open. If a socket is open or
// being opened, _connect returns at once and that connection serves the new callbacks. A blank
// brand id opens nothing.
void PosRealtimeService::start(const QString &brandId, ChangeCallback onChange, NewOrderCallback onNewOrder)
{
    _brandId = brandId.trimmed();
    _onChange = std::move(onChange);
    _onNewOrder = std::move(onNewOrder);
    _holder = nullptr;
    _started = true;
    _connect();
}

void PosRealtimeService::holdOpen(QObject *holder, const QString &brandId)
{
    if (_started || !holder)
        return;
    start(brandId, {}, {});
    // Set after start, which clears it.
    _holder = holder;
    // Closes with the holder, unless the till has started it since.
    connect(holder, &QObject::destroyed, this, [this, holder] {
        // QObject clears its QPointers before it emits destroyed, so _holder is normally null by
        // now. Since start also leaves it null, the two callbacks are what tell whether the till
        // has taken over.
        if (_started && (_holder == holder || _holder.isNull()) && !_onChange && !_onNewOrder)
            stop();
    });
}

// Clears _started first, so that nothing below can lead to a reconnect. The delivered ids are
// forgotten only here, not on a reconnect, so an order replayed after a lost connection is still
// recognised.
void PosRealtimeService::stop()
{
    _started = false;
    _deliveredOrderIds.clear();
    _holder = nullptr;
    _heartbeatTimer.reset();
    _reconnectTimer.reset();
    _connectTimer.reset();
    if (_socket) {
        QWebSocket *socket = _socket;
        _socket = nullptr;
        // Disconnected before closing, so the socket's own closing signal does not reach
        // onSocketEnded.
        socket->disconnect(this);
        socket->close();
        socket->deleteLater();
    }
    if (_pending) {
        discardSocket(_pending);
        _pending = nullptr;
    }
    _connecting = false;
}

bool PosRealtimeService::isConnected() const
{
    return _socket && _socket->state() == QAbstractSocket::ConnectedState;
}

// Does nothing while stopped, connecting, connected or without a store, so repeated calls cannot
// open a second socket.
void PosRealtimeService::_connect()
{
    if (!_started || _connecting || isConnected() || _brandId.isEmpty())
        return;
    _connecting = true;
    qDebug().noquote() << QStringLiteral("⚡ [Realtime] Connecting to Supabase WebSocket for brand %1...").arg(_brandId);

    const QUrl url = endpoint();
    if (url.isEmpty()) {
        qDebug().noquote() << "❌ [Realtime] Connect failed: the realtime host is not configured";
        // Also resets _connecting; without that every later attempt would return at the guard
        // above.
        _scheduleReconnect();
        return;
    }

    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    socket->setMaxAllowedIncomingMessageSize(kSocketMessageLimit);
    // The handlers below compare their socket with _pending and _socket, so late signals from a
    // replaced socket are ignored.
    _pending = socket;
    connect(socket, &QWebSocket::connected, this, [this, socket] { onSocketConnected(socket); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        // For an open socket a null error marks a plain close, which onSocketEnded logs
        // differently from a failure.
        onSocketEnded(socket, socket == _pending ? socket->errorString() : QString());
    });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, socket](QAbstractSocket::SocketError) {
        onSocketEnded(socket, socket->errorString());
    });
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString &message) {
        if (socket == _socket)
            _handleRawMessage(message);
    });
    // Covers an attempt that neither connects nor reports an error, which would otherwise leave
    // _connecting set for good.
    _connectTimer = Scheduler::current().schedule(kConnectTimeoutMs, false, [this, socket] {
        if (socket != _pending)
            return;
        qDebug().noquote() << "❌ [Realtime] Connect failed: no connection within 10 seconds";
        _scheduleReconnect();
    });
    socket->open(url);
}

void PosRealtimeService::onSocketConnected(QWebSocket *socket)
{
    if (socket != _pending)
        return;
    _connectTimer.reset();
    _pending = nullptr;
    // Must precede the heartbeat and the joins: _sendJson checks isConnected, which looks at
    // _socket and not at _pending, and would drop the join frames.
    _socket = socket;
    _connecting = false;
    qDebug().noquote() << "✅ [Realtime] Connected to Supabase Realtime!";
    _startHeartbeat();
    _subscribeChannels(_brandId);
}

// One failure can raise both an error and a disconnect. The first one handled discards the socket,
// so it matches neither pointer afterwards and only one reconnect is planned.
void PosRealtimeService::onSocketEnded(QWebSocket *socket, const QString &error)
{
    if (socket == _pending) {
        qDebug().noquote() << "❌ [Realtime] Connect failed:" << error;
        _scheduleReconnect();
    } else if (socket == _socket) {
        if (error.isNull())
            qDebug().noquote() << "⚠️ [Realtime] WebSocket closed. Scheduling reconnect...";
        else
            qDebug().noquote() << "❌ [Realtime] WebSocket error:" << error;
        _scheduleReconnect();
    }
}

void PosRealtimeService::discardSocket(QWebSocket *socket)
{
    // Disconnected first, because abort can emit disconnected and come back into onSocketEnded.
    // Deletion is deferred, as this may run inside one of the socket's own signals.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

// Drops the open socket and the attempt in progress before planning the next try, so at most one
// connection exists. The delay is the same 5 seconds however many tries have failed.
void PosRealtimeService::_scheduleReconnect()
{
    _connectTimer.reset();
    if (_socket) {
        discardSocket(_socket);
        _socket = nullptr;
    }
    if (_pending) {
        discardSocket(_pending);
        _pending = nullptr;
    }
    _connecting = false;
    _heartbeatTimer.reset();
    if (!_started)
        return;
    _reconnectTimer = Scheduler::current().schedule(kReconnectDelayMs, false, [this] {
        // Asked again when the delay is over, since stop may have run meanwhile.
        if (_started)
            _connect();
    });
}

// Phoenix closes a connection that stays silent too long, so a heartbeat goes out every 25
// seconds. Its replies come back as phx_reply and are dropped in _handleRawMessage.
void PosRealtimeService::_startHeartbeat()
{
    _heartbeatTimer = Scheduler::current().schedule(kHeartbeatMs, true, [this] {
        if (isConnected())
            _sendJson(_frame(QStringLiteral("phoenix"), QStringLiteral("heartbeat"), Json::object()));
    });
}

void PosRealtimeService::_subscribeChannels(const QString &brandId)
{
    if (!isConnected())
        return;
    _sendJson(_frame(kStoreTopicPrefix + brandId, QStringLiteral("phx_join"), storeJoinPayload(brandId)));
    _sendJson(_frame(kPublicOrdersTopic, QStringLiteral("phx_join"), publicJoinPayload(brandId)));
}

// Numbers frames with a counter that carries on across reconnects: on the first connection the
// joins get "1" and "2", and the first heartbeat "3".
Json PosRealtimeService::_frame(const QString &topic, const QString &event, Json payload)
{
    return Json{{"topic", topic.toStdString()},
                {"event", event.toStdString()},
                {"payload", std::move(payload)},
                {"ref", std::to_string(_nextRef++)}};
}

void PosRealtimeService::_sendJson(const Json &frame)
{
    if (!isConnected())
        return;
    // Encoding can throw, for instance on text that is not valid UTF-8; the frame is then logged
    // and dropped, and the connection stays up.
    try {
        _socket->sendTextMessage(QString::fromStdString(frame.dump()));
    } catch (const std::exception &error) {
        qDebug().noquote() << "❌ [Realtime] Send error:" << error.what();
    }
}

// Sorts a frame into three kinds: protocol answers, which are ignored; broadcasts; and table
// changes. The last two call the change callback whatever store they concern, and only new orders
// go further. An exception, including one thrown by a callback, is logged here and does not reach
// the socket's signal.
void PosRealtimeService::_handleRawMessage(const QString &message)
{
    if (message.size() > kMaxFrameBytes) {
        qDebug().noquote() << "⚠️ [Realtime] Parse message error: frame too large, skipped";
        return;
    }
    try {
        // Bounded: a frame nested deeper than any order could be is a decoding error, not a crash.
        const Json frame = jsondecode::decode(message.toStdString());
        if (!frame.is_object())
            return;
        const QString event = jsonText(jsonMember(frame, "event"));
        // Answers to joins and heartbeats report no change in the data; letting them through would
        // cause needless refreshes.
        if (event == QLatin1String("phx_reply") || event == QLatin1String("system"))
            return;
        const Json &payload = jsonMember(frame, "payload");
        const QString topic = jsonText(jsonMember(frame, "topic"));

        if (event == QLatin1String("broadcast") && payload.is_object()) {
            const QString name = jsonText(jsonFirstPresent(payload, {"event", "type"})).toUpper();
            const Json &inner = jsonMember(payload, "payload");
            // The order may sit in an inner "payload" or be the broadcast's payload itself.
            // Anything but an object becomes an empty order.
            const Json &chosen = inner.is_null() ? payload : inner;
            Json order = chosen.is_object() ? chosen : Json::object();
            // Only a missing type is filled in, so an order that brings its own keeps it.
            if (jsonMember(order, "type").is_null() && !name.isEmpty())
                order["type"] = name.toStdString();
            qDebug().noquote() << QStringLiteral("📩 [Realtime Event] %1: %2%3").arg(event, name, orderIdOf(order));
            if (_onChange)
                _onChange();
            if (name == QLatin1String("NEW_ORDER") || name == QLatin1String("ORDER_CREATED"))
                deliverNewOrder(order, topic);
            return;
        }
        if (!payload.is_object()) {
            qDebug().noquote() << QStringLiteral("📩 [Realtime Event] %1").arg(event);
            return;
        }
        const Json &data = jsonMember(payload, "data");
        // The change may be wrapped in "data" or lie directly in the payload; the key pairs read
        // below allow for two spellings in the same way.
        const Json &change = data.is_object() ? data : payload;
        const QString table = jsonText(jsonMember(change, "table"));
        const QString type = jsonText(jsonFirstPresent(change, {"type", "eventType"})).toUpper();
        const Json &record = jsonFirstPresent(change, {"record", "new"});
        qDebug().noquote() << QStringLiteral("📩 [Realtime Event] %1: %2 %3%4").arg(event, table, type, orderIdOf(record));
        if (_onChange)
            _onChange();
        // Updates and deletes have caused their refresh by now; only an inserted order is
        // announced. The copy's type is overwritten so that it looks like a broadcast NEW_ORDER.
        if (table == QLatin1String("orders") && type == QLatin1String("INSERT") && record.is_object()) {
            Json order = record;
            order["type"] = "NEW_ORDER";
            deliverNewOrder(order, topic);
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "⚠️ [Realtime] Parse message error:" << error.what();
    }
}

void PosRealtimeService::deliverNewOrder(const NewOrderEvent &order, const QString &topic)
{
    // Only orders of the signed-in store alert the cashier and print a ticket: the order names its
    // store, or it came on the store's own channel. Anything else only refreshes.
    QString store = jsonText(jsonFirstPresent(order, {"brand_id", "brandId"})).trimmed();
    // The topic decides only when the order names no store. On the public topic such an order
    // stays without one and is not announced.
    if (store.isEmpty() && topic.startsWith(kStoreTopicPrefix))
        store = topic.mid(kStoreTopicPrefix.size());
    if (store.isEmpty() || store != _brandId) {
        qDebug().noquote() << QStringLiteral("🔕 [Realtime] New order%1 is not for this store; not announced")
                                  .arg(orderIdOf(order));
        return;
    }
    const QString id = jsonText(jsonFirstPresent(order, {"id", "order_id", "orderId"})).trimmed();
    // An order without an id cannot be compared with earlier ones, so it is delivered each time it
    // arrives.
    if (!id.isEmpty()) {
        if (_deliveredOrderIds.contains(id)) {
            qDebug().noquote() << QStringLiteral("🔁 [Realtime] New order%1 arrived again; delivered once").arg(orderIdOf(order));
            return;
        }
        // Remembered before the callbacks run. The 257th id pushes out the oldest, which keeps the
        // list at 256.
        _deliveredOrderIds.append(id);
        if (_deliveredOrderIds.size() > kRememberedOrders)
            _deliveredOrderIds.removeFirst();
    }
    // Empty when the channel was opened through holdOpen; listeners of the signal are told in
    // either case.
    if (_onNewOrder)
        _onNewOrder(order);
    emit newOrderOfStore(order);
}

} // namespace app
