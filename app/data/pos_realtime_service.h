#pragma once

#include "engine/json.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QWebSocket;

namespace app {

class ScheduledCall;

// What a new-order callback receives: a copy of the broadcast's order map, or the inserted `orders`
// record, with `type` filled in.
using NewOrderEvent = Json;

// The realtime order channel of the sales screen: one WebSocket to the realtime service (Phoenix
// protocol 1.0.0), joined to the store's channel and the public orders channel. Every change reaches
// the change callback; new orders of the signed-in store also reach the new-order callback. It keeps
// the connection alive with heartbeats and reconnects by itself while started. UI thread only.
class PosRealtimeService : public QObject {
    Q_OBJECT
public:
    using ChangeCallback = std::function<void()>;
    using NewOrderCallback = std::function<void(const NewOrderEvent &)>;

    static constexpr int kHeartbeatMs = 25000;
    static constexpr int kConnectTimeoutMs = 10000;
    static constexpr int kReconnectDelayMs = 5000;
    // Order frames are a few kilobytes; anything far larger is not one of ours.
    static constexpr qsizetype kMaxFrameBytes = 1024 * 1024;
    static constexpr int kRememberedOrders = 256;

    static PosRealtimeService &instance();

    void start(const QString &brandId, ChangeCallback onChange, NewOrderCallback onNewOrder);
    void stop();
    // For a screen other than the till that only listens to newOrderOfStore (the kitchen display): opens
    // the channel for `brandId` while `holder` lives, unless it runs already. The till's start takes it
    // over; the channel closes with the holder only while nobody else has started it.
    void holdOpen(QObject *holder, const QString &brandId);
    bool isConnected() const;
    bool isStarted() const { return _started; }
    bool isConnecting() const { return _connecting; }

    // wss://<host>/realtime/v1/websocket?apikey=<key>&vsn=1.0.0 from the deployment settings; empty
    // when the host is not configured.
    static QUrl endpoint();

    // Frames, built as they are sent (exposed for tests of their shape).
    static Json storeJoinPayload(const QString &brandId);
    static Json publicJoinPayload(const QString &brandId);

    // One text frame from the socket. Public so that a frame's handling can be tested alone.
    void _handleRawMessage(const QString &message);

signals:
    // Each new order of the signed-in store, after the new-order callback.
    void newOrderOfStore(const app::NewOrderEvent &order);

private:
    explicit PosRealtimeService(QObject *parent = nullptr);
    ~PosRealtimeService() override;

    void _connect();
    void _scheduleReconnect();
    void _startHeartbeat();
    void _subscribeChannels(const QString &brandId);
    void _sendJson(const Json &frame);
    Json _frame(const QString &topic, const QString &event, Json payload);

    void onSocketConnected(QWebSocket *socket);
    void onSocketEnded(QWebSocket *socket, const QString &error);
    void discardSocket(QWebSocket *socket);
    void deliverNewOrder(const NewOrderEvent &event, const QString &topic);

    QPointer<QWebSocket> _socket;
    QPointer<QWebSocket> _pending; // the socket of the attempt in progress
    std::unique_ptr<ScheduledCall> _heartbeatTimer;
    std::unique_ptr<ScheduledCall> _reconnectTimer;
    std::unique_ptr<ScheduledCall> _connectTimer;
    bool _connecting = false;
    bool _started = false;
    qint64 _nextRef = 1;
    QString _brandId;
    ChangeCallback _onChange;
    NewOrderCallback _onNewOrder;
    QPointer<QObject> _holder;
    // The newest orders delivered, oldest first: both topics carry the store's inserts, and a reconnect
    // may replay one.
    QStringList _deliveredOrderIds;
};

} // namespace app
