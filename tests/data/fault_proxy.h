#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QTcpServer;
class QTcpSocket;

namespace testing {

// An HTTP proxy on 127.0.0.1 in front of a back end that fails the way real ones do: for each request
// a chooser picks a passing fault, or lets it through. Every answer closes its connection.
class FaultProxy : public QObject {
    Q_OBJECT
public:
    enum class Fault {
        None,       // forwarded, the back end's answer relayed
        Status500,  // JSON error envelope, never forwarded
        Status502,  // a gateway's HTML page
        Status503,  // a gateway's HTML page
        Status429,  // rate limited
        Html200,    // an HTML page with 200
        Drop,       // the connection closed, no answer, never forwarded
        LoseAnswer, // forwarded, then the connection closed before the answer: the back end did the work
    };
    using Chooser = std::function<Fault(const QByteArray &method, const QByteArray &path)>;

    FaultProxy(QUrl upstream, Chooser chooser, QObject *parent = nullptr);
    ~FaultProxy() override;

    bool listen();
    QUrl baseUrl() const;
    void setChooser(Chooser chooser) { _chooser = std::move(chooser); }
    // How often each fault was used.
    const QHash<int, int> &counts() const { return _counts; }

private:
    void onReadable(QTcpSocket *socket);
    void answer(QTcpSocket *socket, int status, const QByteArray &type, const QByteArray &body);
    void forward(QTcpSocket *socket, const QByteArray &method, const QByteArray &path,
                 const QList<std::pair<QByteArray, QByteArray>> &headers, const QByteArray &body, bool loseAnswer);

    QUrl _upstream;
    Chooser _chooser;
    std::unique_ptr<QTcpServer> _server;
    std::unique_ptr<QNetworkAccessManager> _network;
    QHash<QTcpSocket *, QByteArray> _buffers;
    QHash<int, int> _counts;
};

} // namespace testing
