/*
 * Plays the server side of a Phoenix-style realtime service for local clients. A TCP server
 * accepts each connection and either holds it or passes it to the WebSocket server for the
 * handshake; a client with the right path, version and key then joins _clients. Its frames go
 * through onFrame, which records them, keeps the client's joined channels up to date and answers.
 * The sending calls walk those same channels to decide who gets a message, so a client receives
 * broadcasts and row changes only after its join has been handled.
 */
#include "devserver/realtime_server.h"
#include "devserver/route_json.h"

#include "engine/json_decode.h"

#include <QDateTime>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

namespace devserver {

namespace {

using routejson::text;

// A member of a client's frame as text, whatever its type; "" when missing.
std::string frameText(const Json &object, const char *key)
{
    return object.is_object() && object.contains(key) ? text(object[key]) : std::string();
}

Json replyFrame(const Json &request, Json response)
{
    // The reply repeats the request's topic and ref, by which a client pairs it with its call. A
    // request without ref gets null; the contains() test is needed because [] on a const object
    // must not be used with a missing key.
    return Json{{"topic", frameText(request, "topic")},
                {"event", "phx_reply"},
                {"payload", Json{{"status", "ok"}, {"response", std::move(response)}}},
                {"ref", request.contains("ref") ? request["ref"] : Json()}};
}

// "brand_id=eq.<value>", the one filter form the app uses; no filter matches every row.
bool filterMatches(const Json &change, const Json &record)
{
    const std::string filter = frameText(change, "filter");
    if (filter.empty())
        return true;
    // "brand_id=eq.42" has "=eq." at 8, so the column is the first 8 characters and the value
    // starts at 12: "42". The record's member is compared as text, so both the number 42 and the
    // string "42" match. A filter of another form matches no row.
    const auto equals = filter.find("=eq.");
    if (equals == std::string::npos)
        return false;
    const std::string column = filter.substr(0, equals);
    const std::string value = filter.substr(equals + 4);
    return record.is_object() && record.contains(column) && text(record[column]) == value;
}

} // namespace

RealtimeServer::RealtimeServer(QObject *parent)
    : QObject(parent), _tcp(std::make_unique<QTcpServer>()),
      _server(std::make_unique<QWebSocketServer>(QStringLiteral("devserver-realtime"), QWebSocketServer::NonSecureMode))
{
    // Only _tcp listens. The WebSocket server gets its sockets by hand from onTcpConnection, which
    // is what makes it possible to hold a connection before its handshake.
    connect(_tcp.get(), &QTcpServer::newConnection, this, &RealtimeServer::onTcpConnection);
    connect(_server.get(), &QWebSocketServer::newConnection, this, &RealtimeServer::onClient);
}

RealtimeServer::~RealtimeServer()
{
    // A socket closing during destruction could otherwise run the disconnected handler, which
    // edits _clients while the members are being torn down.
    for (const auto &client : _clients)
        if (client->socket)
            client->socket->disconnect(this);
}

bool RealtimeServer::listen(quint16 port)
{
    return _tcp->listen(QHostAddress::LocalHost, port);
}

quint16 RealtimeServer::port() const
{
    // This is 0 until listen() has succeeded, so url() is of use only after that.
    return _tcp->serverPort();
}

QUrl RealtimeServer::url() const
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port()));
}

int RealtimeServer::openClients() const
{
    int open = 0;
    // A client that is still closing stays in the list until its disconnected signal, so the state
    // is checked as well.
    for (const auto &client : _clients)
        if (client->socket && client->socket->state() == QAbstractSocket::ConnectedState)
            ++open;
    return open;
}

QStringList RealtimeServer::joinedTopics() const
{
    QStringList topics;
    // The list has one entry per join: a topic that two clients joined appears twice.
    for (const auto &client : _clients)
        if (client->socket)
            for (const Channel &channel : client->channels)
                topics << channel.topic;
    return topics;
}

void RealtimeServer::onTcpConnection()
{
    while (QTcpSocket *socket = _tcp->nextPendingConnection()) {
        // Counted before the stall check, so held connections are attempts too.
        ++_attempts;
        emit connectionAttempted();
        if (_stalled) {
            // The new parent keeps the held socket open for as long as this server lives. Ending
            // the stall does not resume it; only connections taken afterwards get a handshake.
            socket->setParent(this);
            _held << socket;
            continue;
        }
        _server->handleConnection(socket);
    }
}

void RealtimeServer::onClient()
{
    while (QWebSocket *socket = _server->nextPendingConnection()) {
        socket->setParent(this);
        const QUrl url = socket->requestUrl();
        const QUrlQuery query(url);
        // The handshake is already done here, so a refused client sees its connection open and
        // then close with code 1008. It never enters _clients and its frames are not read. While
        // _apiKey is empty, any key or none will do.
        if (url.path() != path || query.queryItemValue(QStringLiteral("vsn")) != QLatin1String("1.0.0") ||
            (!_apiKey.isEmpty() && query.queryItemValue(QStringLiteral("apikey")) != _apiKey)) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("refused"));
            socket->deleteLater();
            continue;
        }
        auto client = std::make_unique<Client>();
        client->socket = socket;
        _clients.push_back(std::move(client));
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString &text) { onFrame(socket, text); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            // Erasing destroys the Client with its channels, so a pointer from clientOf must not
            // be kept across a disconnect. Entries whose socket is already gone are swept out too.
            std::erase_if(_clients, [socket](const auto &c) { return c->socket == socket || !c->socket; });
            // The socket is still emitting this signal, so it may only be deleted later, from the
            // event loop.
            socket->deleteLater();
        });
        emit clientConnected();
    }
}

RealtimeServer::Client *RealtimeServer::clientOf(QWebSocket *socket)
{
    for (const auto &client : _clients)
        if (client->socket == socket)
            return client.get();
    return nullptr;
}

void RealtimeServer::send(QWebSocket *socket, const Json &frame)
{
    // Frames for a closed or closing socket are dropped. With the replace handler, bytes that are
    // not valid UTF-8 become replacement characters; by default dump() would throw on them.
    if (socket && socket->state() == QAbstractSocket::ConnectedState)
        socket->sendTextMessage(QString::fromStdString(frame.dump(-1, ' ', false, Json::error_handler_t::replace)));
}

void RealtimeServer::onFrame(QWebSocket *socket, const QString &message)
{
    // A client's frame never takes the server down: bounded decoding, members read whatever their type.
    const Json frame = jsondecode::decodeOrDiscarded(message.toStdString());
    // Text that does not decode to an object is ignored entirely: it is not recorded, answered or
    // signalled.
    if (frame.is_discarded() || !frame.is_object())
        return;
    _received << frame;
    const std::string event = frameText(frame, "event");
    const std::string topic = frameText(frame, "topic");
    Client *client = clientOf(socket);
    // Heartbeats belong to the connection, not to a channel, so they are answered before any join.
    if (event == "heartbeat" && topic == "phoenix") {
        send(socket, replyFrame(frame, Json::object()));
    } else if (event == "phx_join" && client) {
        Json changes = Json::array();
        const Json payload = frame.contains("payload") ? frame["payload"] : Json::object();
        if (payload.is_object() && payload.contains("config") && payload["config"].is_object()) {
            const Json &config = payload["config"];
            const Json asked = config.contains("postgres_changes") ? config["postgres_changes"] : Json::array();
            if (asked.is_array())
                for (Json change : asked)
                    if (change.is_object()) {
                        // Ids run on over all clients and joins: a first join asking for two
                        // changes gets 1 and 2, the next join starts at 3. The loop works on a
                        // copy of each entry because the id is added to it; entries that are not
                        // objects are skipped.
                        change["id"] = _nextChangeId++;
                        changes.push_back(std::move(change));
                    }
        }
        client->channels.push_back(Channel{QString::fromStdString(topic), changes});
        // The reply returns the changes with their new ids. postgresChange later sends the same
        // ids, so the client can tell which of its subscriptions a row belongs to.
        send(socket, replyFrame(frame, Json{{"postgres_changes", changes}}));
        send(socket, Json{{"topic", topic},
                          {"event", "system"},
                          {"payload", Json{{"channel", topic}, {"extension", "postgres_changes"},
                                           {"message", "Subscribed to PostgreSQL"}, {"status", "ok"}}},
                          {"ref", nullptr}});
    } else if (event == "phx_leave" && client) {
        // Removes every channel this client has on the topic; the reply is sent even if there was
        // none.
        std::erase_if(client->channels, [&](const Channel &c) { return c.topic.toStdString() == topic; });
        send(socket, replyFrame(frame, Json::object()));
    }
    // Emitted last, so a listener finds the frame in received() and the join or leave already
    // applied.
    emit frameReceived(frame);
}

void RealtimeServer::broadcast(const QString &topic, const QString &event, const Json &payload)
{
    // Two events are nested here: the outer one is always "broadcast", the caller's event name
    // sits in the payload.
    const Json frame{{"topic", topic.toStdString()},
                     {"event", "broadcast"},
                     {"payload", Json{{"type", "broadcast"}, {"event", event.toStdString()}, {"payload", payload}}},
                     {"ref", nullptr}};
    for (const auto &client : _clients)
        for (const Channel &channel : client->channels)
            if (channel.topic == topic)
                send(client->socket, frame);
}

void RealtimeServer::postgresChange(const QString &table, const QString &type, const Json &record)
{
    const std::string tableName = table.toStdString();
    for (const auto &client : _clients)
        for (const Channel &channel : client->channels) {
            // Matches are gathered per channel, so a channel gets one message however many of its
            // changes match. With id 3 asking for "*" and id 4 for "UPDATE" on one table, an
            // UPDATE is sent once with ids [3, 4] and an INSERT with [3].
            Json ids = Json::array();
            for (const Json &change : channel.changes) {
                // A change that names no event counts as "*", every type.
                std::string wanted = frameText(change, "event");
                if (wanted.empty())
                    wanted = "*";
                if (frameText(change, "table") == tableName && (wanted == "*" || wanted == type.toStdString()) &&
                    filterMatches(change, record))
                    ids.push_back(change["id"]);
            }
            if (ids.empty())
                continue;
            const Json data{{"schema", "public"},
                            {"table", tableName},
                            {"commit_timestamp", QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString()},
                            {"type", type.toStdString()},
                            {"record", record},
                            {"errors", nullptr}};
            send(client->socket, Json{{"topic", channel.topic.toStdString()},
                                      {"event", "postgres_changes"},
                                      {"payload", Json{{"data", data}, {"ids", ids}}},
                                      {"ref", nullptr}});
        }
}

void RealtimeServer::sendRaw(const QString &text)
{
    // The text bypasses JSON encoding, so malformed frames can be sent as well.
    for (const auto &client : _clients)
        if (client->socket && client->socket->state() == QAbstractSocket::ConnectedState)
            client->socket->sendTextMessage(text);
}

void RealtimeServer::dropConnections()
{
    // Aborting may end a client at once, which takes it out of the list.
    QList<QPointer<QWebSocket>> sockets;
    for (const auto &client : _clients)
        sockets << client->socket;
    for (const auto &socket : sockets)
        if (socket)
            socket->abort();
}

} // namespace devserver
