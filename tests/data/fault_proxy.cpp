/*
 * Stands between a client and an upstream HTTP server and spoils chosen requests. onReadable()
 * gathers the bytes of a connection until a whole request is there, then asks the chooser which
 * fault applies. The request is then answered here with a made-up response, cut off, or passed to
 * forward(), which relays the upstream's reply or throws it away. It all runs on Qt signals, so
 * the thread that owns the proxy needs a running event loop. listen() has to succeed before
 * baseUrl() is of use.
 */
#include "tests/data/fault_proxy.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace testing {

FaultProxy::FaultProxy(QUrl upstream, Chooser chooser, QObject *parent)
    : QObject(parent), _upstream(std::move(upstream)), _chooser(std::move(chooser)),
      _server(std::make_unique<QTcpServer>()), _network(std::make_unique<QNetworkAccessManager>())
{
    connect(_server.get(), &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket *socket = _server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                // Serves clients that leave before their request is complete; onReadable() removes
                // this connection once it has a whole request.
                _buffers.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

FaultProxy::~FaultProxy() = default;

bool FaultProxy::listen()
{
    // Port 0 lets the system pick a free port, which baseUrl() then reads back.
    return _server->listen(QHostAddress::LocalHost, 0);
}

QUrl FaultProxy::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(_server->serverPort()));
}

void FaultProxy::onReadable(QTcpSocket *socket)
{
    // TCP may split a request anywhere, so the bytes are kept per socket and the headers are
    // parsed afresh on each arrival until the request is complete.
    QByteArray &buffer = _buffers[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    QList<std::pair<QByteArray, QByteArray>> headers;
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        if (name.compare("content-length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
        headers.append({name, value});
    }
    // The 4 is the blank line "\r\n\r\n" itself. With headerEnd at 100 and a Content-Length of 20,
    // the request is complete at 124 bytes. Without that header the length stays 0 and no body is
    // awaited.
    if (buffer.size() < headerEnd + 4 + length)
        return;
    // Copied out first, because the next line destroys the entry that buffer refers to.
    const QByteArray body = buffer.mid(headerEnd + 4, length);
    _buffers.remove(socket);
    // This also removes the clean-up on disconnect, so from here each branch has to see to
    // deleting the socket.
    socket->disconnect(this, nullptr); // one request per connection: every answer closes it

    const QByteArray method = requestLine.value(0);
    const QByteArray path = requestLine.value(1);
    // Without a chooser, requests go through unharmed. Those are counted too, under None.
    const Fault fault = _chooser ? _chooser(method, path) : Fault::None;
    ++_counts[int(fault)];
    const QByteArray gatewayPage = "<html><head><title>Bad Gateway</title></head><body>nginx</body></html>";
    switch (fault) {
    case Fault::None:
        return forward(socket, method, path, headers, body, false);
    case Fault::LoseAnswer:
        // The upstream still carries out the request; only its answer is lost, so the client
        // cannot tell whether the work was done.
        return forward(socket, method, path, headers, body, true);
    case Fault::Status500:
        return answer(socket, 500, "application/json", R"({"success":false,"error":"Internal Server Error"})");
    case Fault::Status502:
        return answer(socket, 502, "text/html", gatewayPage);
    case Fault::Status503:
        return answer(socket, 503, "text/html", "<html><body>Service Unavailable</body></html>");
    case Fault::Status429:
        return answer(socket, 429, "application/json", R"({"success":false,"error":"Too Many Requests"})");
    // A success status with a body that is not JSON, for clients that look at the status alone.
    case Fault::Html200:
        return answer(socket, 200, "text/html", "<html><body>Maintenance</body></html>");
    case Fault::Drop:
        socket->abort();
        socket->deleteLater();
        return;
    }
}

void FaultProxy::answer(QTcpSocket *socket, int status, const QByteArray &type, const QByteArray &body)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: " + type +
                      "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    socket->write(head + body);
    // Closes only after the pending bytes are written, whereas abort() would discard them.
    socket->disconnectFromHost();
    // A client that left while the upstream was working is already unconnected, and disconnected
    // would not be emitted again to delete the socket.
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->deleteLater();
    else
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

void FaultProxy::forward(QTcpSocket *socket, const QByteArray &method, const QByteArray &path,
                         const QList<std::pair<QByteArray, QByteArray>> &headers, const QByteArray &body,
                         bool loseAnswer)
{
    // The path still carries its query string. It begins with a slash, so an upstream URL that
    // ends in one would give a double slash.
    QNetworkRequest request(QUrl(_upstream.toString() + QString::fromUtf8(path)));
    for (const auto &[name, value] : headers) {
        const QByteArray lower = name.toLower();
        // These three describe the client's connection to the proxy; the network manager sets its
        // own for the connection to the upstream.
        if (lower != "host" && lower != "content-length" && lower != "connection")
            request.setRawHeader(name, value);
    }
    QNetworkReply *reply = _network->sendCustomRequest(request, method, body);
    QPointer<QTcpSocket> client(socket);
    connect(reply, &QNetworkReply::finished, this, [this, reply, client, loseAnswer] {
        reply->deleteLater();
        if (!client)
            return;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // An error status such as 404 is valid and is relayed. No status at all means that no HTTP
        // response came, and the client then sees a broken connection, just as with a lost answer.
        if (loseAnswer || !status.isValid()) {
            client->abort();
            client->deleteLater();
            return;
        }
        // The status, content type and body are passed back; other upstream headers are not.
        answer(client, status.toInt(), reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(),
               reply->readAll());
    });
}

} // namespace testing
