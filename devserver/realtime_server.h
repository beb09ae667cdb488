#pragma once

#include "engine/json.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace devserver {

// A stand-in of the realtime service on 127.0.0.1: Phoenix protocol 1.0.0 over WebSocket at
// "/realtime/v1/websocket". It answers joins and heartbeats, delivers postgres changes to the channels
// that asked for them (honouring "brand_id=eq.<id>" filters), and lets a test broadcast, send any frame,
// drop connections or hold new ones without an answer.
class RealtimeServer : public QObject {
    Q_OBJECT
public:
    static inline const QString path = QStringLiteral("/realtime/v1/websocket");

    explicit RealtimeServer(QObject *parent = nullptr);
    ~RealtimeServer() override;

    // Loopback only. Port 0 picks a free one.
    bool listen(quint16 port = 0);
    quint16 port() const;
    // The value for the app's realtime host setting: "ws://127.0.0.1:<port>".
    QUrl url() const;

    // When set, a connection with another `apikey` is closed at once.
    void setApiKey(const QString &key) { _apiKey = key; }

    // Every frame the clients sent, in arrival order.
    const QList<Json> &received() const { return _received; }
    void clearReceived() { _received.clear(); }
    // TCP connections accepted so far (attempts, whether or not their handshake was answered).
    int connectionAttempts() const { return _attempts; }
    int openClients() const;
    // Topics joined on the open connections.
    QStringList joinedTopics() const;

    // A broadcast on a topic, to the clients joined to it.
    void broadcast(const QString &topic, const QString &event, const Json &payload);
    // A change of a table row, to every joined channel whose postgres_changes ask for it.
    void postgresChange(const QString &table, const QString &type, const Json &record);
    // Any text, as one frame, to every open client.
    void sendRaw(const QString &text);
    // Closes every open client connection.
    void dropConnections();
    // While stalled, new TCP connections are accepted but their handshakes never answered.
    void setStalled(bool stalled) { _stalled = stalled; }

signals:
    void frameReceived(const Json &frame);
    void clientConnected();
    void connectionAttempted();

private:
    struct Channel {
        QString topic;
        Json changes; // the join's postgres_changes, with ids
    };
    struct Client {
        QPointer<QWebSocket> socket;
        std::vector<Channel> channels;
    };

    void onTcpConnection();
    void onClient();
    void onFrame(QWebSocket *socket, const QString &text);
    Client *clientOf(QWebSocket *socket);
    static void send(QWebSocket *socket, const Json &frame);

    std::unique_ptr<QTcpServer> _tcp;
    std::unique_ptr<QWebSocketServer> _server;
    std::vector<std::unique_ptr<Client>> _clients;
    QList<QPointer<QTcpSocket>> _held;
    QList<Json> _received;
    QString _apiKey;
    int _attempts = 0;
    int _nextChangeId = 1;
    bool _stalled = false;
};

} // namespace devserver
