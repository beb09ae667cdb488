#pragma once

#include "engine/json.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <deque>
#include <functional>
#include <map>
#include <memory>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;

namespace devserver {

// Who may call a route. The shared check reads the role and the store from the token's account, never
// from the request.
enum class Access {
    anyone,    // no token: signing in, public pictures, or a credential of its own
    account,   // any signed-in account, before or after it has a store
    member,    // a signed-in member of a store, whatever the role
    owner,     // the store's owner
    developer, // a developer call (/dev/...): from this machine, and only when the server runs in demo mode
};

const char *accessName(Access access);

// The signed-in account a request speaks for, filled in by the shared check before the handler runs
// (empty on a route anyone may call). Every per-store read and write uses `storeId`.
struct Caller {
    Json account;        // a copy of the stored account
    std::string storeId; // the account's store; "" for an account without one
    bool owner = false;  // the account's role is "owner"

    bool signedIn() const { return !account.is_null(); }
};

struct Request {
    QString method;
    QString path;
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QHash<QString, QString> params; // ":name" segments of the matched route
    QHostAddress peer;              // where the request came from
    Caller caller;

    Json json() const; // null when the body is not JSON
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    // The token after "Bearer ", or "".
    QString bearerToken() const;
};

// An answer held back until release(): a test chooses the moment it arrives.
class ReplyHold : public QObject {
    Q_OBJECT
public:
    void release()
    {
        if (_released)
            return;
        _released = true;
        emit released();
    }
    bool isReleased() const { return _released; }

signals:
    void released();

private:
    bool _released = false;
};

struct Reply {
    int status = 200;
    Json body;
    QByteArray raw;       // sent as is when set (malformed bodies, HTML error pages)
    int delayMs = 0;      // answered this much later
    bool drop = false;    // the connection is closed without an answer
    std::shared_ptr<ReplyHold> hold;                  // answered only once released
    QList<std::pair<QByteArray, QByteArray>> headers; // sent besides the content type and length

    static Reply json(Json body, int status = 200)
    {
        Reply r;
        r.status = status;
        r.body = std::move(body);
        return r;
    }
    static Reply text(QByteArray raw, int status = 200)
    {
        Reply r;
        r.status = status;
        r.raw = std::move(raw);
        return r;
    }
    // The back end's envelope.
    static Reply ok(Json data = nullptr) { return json(Json{{"success", true}, {"data", std::move(data)}}); }
    static Reply error(int status, const std::string &message)
    {
        return json(Json{{"success", false}, {"error", message}}, status);
    }
};

using Handler = std::function<Reply(Request &)>;

class DevServer : public QObject {
    Q_OBJECT
public:
    explicit DevServer(QObject *parent = nullptr);
    ~DevServer() override;

    // Loopback only. Port 0 picks a free one.
    bool listen(quint16 port = 0);

    // Demo mode answers the developer calls (switching the back end to maintenance or asking for an
    // update) from this machine without a token. Off unless the one who starts the server asks for it.
    void setDemoMode(bool on) { _demoMode = on; }
    bool demoMode() const { return _demoMode; }
    quint16 port() const { return _port; }
    QUrl baseUrl() const;

    // Throws std::logic_error when a route of the same method and shape (":name" segments alike) exists.
    // The shared check admits a request by `access` before the handler sees it. Without `access`, anyone
    // may call the route (tests add such routes of their own).
    void route(const QString &method, const QString &path, Access access, Handler handler);
    void route(const QString &method, const QString &path, Handler handler)
    {
        route(method, path, Access::anyone, std::move(handler));
    }

    struct RouteInfo {
        QString method;
        QString path;
        Access access;
    };
    // Every registered route, in registration order.
    QList<RouteInfo> routes() const;

    // The next request to method and path is answered with this reply instead of the route (first in, first out).
    void script(const QString &method, const QString &path, Reply reply);
    void clearScripts();

    const QList<Request> &requests() const { return _requests; }
    QList<Request> requestsTo(const QString &method, const QString &path) const;
    void clearRequests() { _requests.clear(); }

    // The demo store: brand, catalogue, tables, accounts. Routes read and change it.
    Json &store() { return _store; }
    void resetStore();

signals:
    void requestReceived(const QString &method, const QString &path);

private:
    void handle(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    Reply dispatch(Request &request);

    std::unique_ptr<QHttpServer> _server;
    quint16 _port = 0;
    struct Route {
        QString method;
        QString path;
        QStringList pattern;
        Access access;
        Handler handler;
    };
    std::vector<Route> _routes;
    std::map<QString, std::deque<Reply>> _scripts;
    QList<Request> _requests;
    Json _store;
    bool _demoMode = false;
};

// Route files register themselves: `static RouteRegistrar kitchenRoutes([](DevServer &s) { s.route(...); });`.
// The files compile in batches, so each registrar and file-level helper needs a name of its own; helpers
// that several files use live in route_json.h.
class RouteRegistrar {
public:
    explicit RouteRegistrar(std::function<void(DevServer &)> registerRoutes);
    static const std::vector<std::function<void(DevServer &)>> &all();
};

} // namespace devserver
