/*
 * Answers HTTP requests on the loopback address from a JSON store held in memory. Registrars
 * collect functions that the constructor runs after loading the store, and these fill the route
 * table through route(). QHttpServer is given no routes here, so requests arrive through its
 * missing handler in handle(), which records them and asks dispatch() for a reply. dispatch()
 * prefers a scripted reply, then the best matching route once admit() agrees. handle() sends the
 * result at once, after a delay, or when its hold is released.
 */
#include "devserver/dev_server.h"

#include "devserver/access.h"

#include "engine/json_decode.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <stdexcept>
#include <utility>

namespace devserver {

// The list is a local static so that it exists at the first registration. Registrars that are
// globals in other source files are constructed in no fixed order, and a global list might not be
// ready for them.
static std::vector<std::function<void(DevServer &)>> &registrars()
{
    static std::vector<std::function<void(DevServer &)>> list;
    return list;
}

RouteRegistrar::RouteRegistrar(std::function<void(DevServer &)> registerRoutes)
{
    registrars().push_back(std::move(registerRoutes));
}

const std::vector<std::function<void(DevServer &)>> &RouteRegistrar::all()
{
    return registrars();
}

// A body that does not parse gives null, just as the text "null" does, so handlers cannot tell the
// two apart.
Json Request::json() const
{
    Json parsed = jsondecode::decodeOrDiscarded(std::string_view(body.constData(), size_t(body.size())));
    return parsed.is_discarded() ? Json() : parsed;
}

QString Request::bearerToken() const
{
    const QByteArray value = header("authorization");
    return value.startsWith("Bearer ") ? QString::fromUtf8(value.mid(7)) : QString();
}

DevServer::DevServer(QObject *parent) : QObject(parent), _server(std::make_unique<QHttpServer>())
{
    resetStore();
    _server->setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        handle(request, std::move(responder));
    });
    for (const auto &registerRoutes : RouteRegistrar::all())
        registerRoutes(*this);
}

DevServer::~DevServer() = default;

// Replaces the whole store with the demo data built into the program; routes, scripts and recorded
// requests stay as they are.
void DevServer::resetStore()
{
    QFile demo(QStringLiteral(":/devserver/demo/demo_store.json"));
    demo.open(QIODevice::ReadOnly);
    _store = jsondecode::decodeOrDiscarded(demo.readAll().toStdString());
}

bool DevServer::listen(quint16 port)
{
    // Port 0 lets the system pick a free port. The port really bound is kept for baseUrl(), which
    // is useful only after this has succeeded.
    _port = _server->listen(QHostAddress::LocalHost, port);
    return _port != 0;
}

QUrl DevServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(_port));
}

static bool isParameter(const QString &segment)
{
    return segment.startsWith(QLatin1Char(':'));
}

void DevServer::route(const QString &method, const QString &path, Access access, Handler handler)
{
    const QString verb = method.toUpper();
    const QStringList pattern = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Route files register in whatever order the build links them, so two routes for the same requests
    // would answer by accident: that is a mistake to see at once.
    for (const Route &route : _routes) {
        const QStringList &other = route.pattern;
        if (route.method != verb || other.size() != pattern.size())
            continue;
        bool same = true;
        // Parameter names do not count: "/a/:id" and "/a/:key" clash, while "/a/:id" and "/a/new"
        // may stand together.
        for (qsizetype i = 0; i < pattern.size() && same; ++i)
            same = isParameter(pattern[i]) ? isParameter(other[i]) : pattern[i] == other[i];
        if (same)
            throw std::logic_error("route registered twice: " + verb.toStdString() + ' ' + path.toStdString());
    }
    _routes.push_back({verb, path, pattern, access, std::move(handler)});
}

QList<DevServer::RouteInfo> DevServer::routes() const
{
    QList<RouteInfo> list;
    for (const Route &route : _routes)
        list.push_back({route.method, route.path, route.access});
    return list;
}

void DevServer::script(const QString &method, const QString &path, Reply reply)
{
    // Replies queue up per verb and path and are used once each, in order. The path is compared
    // literally with the request's, so script "/a/5", not "/a/:id".
    _scripts[method.toUpper() + QLatin1Char(' ') + path].push_back(std::move(reply));
}

void DevServer::clearScripts()
{
    _scripts.clear();
}

QList<Request> DevServer::requestsTo(const QString &method, const QString &path) const
{
    QList<Request> matching;
    for (const Request &request : _requests)
        if (request.method == method.toUpper() && request.path == path)
            matching << request;
    return matching;
}

static QString methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return QStringLiteral("GET");
    case QHttpServerRequest::Method::Post: return QStringLiteral("POST");
    case QHttpServerRequest::Method::Put: return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Patch: return QStringLiteral("PATCH");
    case QHttpServerRequest::Method::Delete: return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Head: return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options: return QStringLiteral("OPTIONS");
    default: return QStringLiteral("OTHER");
    }
}

Reply DevServer::dispatch(Request &request)
{
    // Scripts come before route lookup and admit(), so they answer without a token and even where
    // no route exists. Once the queue is empty, the routes answer again.
    const auto scripted = _scripts.find(request.method + QLatin1Char(' ') + request.path);
    if (scripted != _scripts.end() && !scripted->second.empty()) {
        Reply reply = std::move(scripted->second.front());
        scripted->second.pop_front();
        return reply;
    }
    // Where patterns overlap ("/a/:id" and "/a/new"), the one with a literal segment first wins, whatever
    // the order the routes were registered in.
    const QStringList segments = request.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const Route *chosen = nullptr;
    for (const Route &rule : _routes) {
        const QStringList &pattern = rule.pattern;
        if (rule.method != request.method || pattern.size() != segments.size())
            continue;
        bool matches = true;
        for (qsizetype i = 0; i < pattern.size() && matches; ++i)
            matches = isParameter(pattern[i]) || pattern[i] == segments[i];
        if (!matches)
            continue;
        if (chosen) {
            const QStringList &best = chosen->pattern;
            qsizetype i = 0;
            // Stops at the first position where one pattern has a parameter and the other a
            // literal. For "/a/new", with "/a/:id" chosen so far, that is position 1; the new
            // pattern is literal there and takes over.
            while (i + 1 < pattern.size() && isParameter(pattern[i]) == isParameter(best[i]))
                ++i; // both match, and route() refused equal shapes: they differ somewhere
            if (isParameter(pattern[i]))
                continue;
        }
        chosen = &rule;
    }
    if (chosen) {
        const QStringList &pattern = chosen->pattern;
        QHash<QString, QString> params;
        for (qsizetype i = 0; i < pattern.size(); ++i)
            if (isParameter(pattern[i]))
                params.insert(pattern[i].mid(1), segments[i]);
        request.params = params;
        // Runs before admit(), so a JSON body nested too deeply gets 400 even from a caller who is
        // not signed in.
        if (request.header("content-type").contains("json") &&
            jsondecode::nestingDepth(std::string_view(request.body.constData(), size_t(request.body.size()))) > jsondecode::kMaxDepth)
            return Reply::error(400, "JSON document nested too deeply");
        // One check for every route: who signed in, their store and role; the handler sees only
        // requests its route admits.
        if (std::optional<Reply> refusal = admit(*this, request, chosen->access))
            return *refusal;
        // A request never takes the server down: a field of the wrong type is the caller's mistake.
        try {
            return chosen->handler(request);
        } catch (const Json::exception &) {
            // Json::exception derives from std::exception, so this clause must stay first, or the
            // caller's mistakes would be answered with 500.
            return Reply::error(400, "a field is missing or has the wrong type");
        } catch (const std::exception &) {
            return Reply::error(500, "the request could not be handled");
        }
    }
    return Reply::error(404, "not found");
}

void DevServer::handle(const QHttpServerRequest &httpRequest, QHttpServerResponder &&responder)
{
    Request request;
    request.method = methodName(httpRequest.method());
    // "%2F" stays encoded, so an id holding "/" stays one path segment; routes decode their parameters.
    request.path = httpRequest.url().path(QUrl::PrettyDecoded);
    request.query = httpRequest.query();
    // Names are stored in lower case, which the lookups of "authorization" and "content-type" rely
    // on.
    for (const auto &[name, value] : httpRequest.headers())
        request.headers.insert(name.toLower(), value);
    request.body = httpRequest.body();
    request.peer = httpRequest.remoteAddress();
    // Recorded before dispatch(), so the copies requestsTo() returns lack the params and caller
    // filled in there.
    _requests << request;
    // Directly connected slots run before dispatch() and can still script the reply to this very
    // request.
    emit requestReceived(request.method, request.path);

    Reply reply = dispatch(request);
    // Taken out of the reply because send copies the reply: a hold whose own connection kept it
    // alive would never be freed. Someone else must therefore own the hold until it is released;
    // otherwise it dies with this function and nothing is sent.
    const std::shared_ptr<ReplyHold> hold = std::exchange(reply.hold, nullptr);
    // The responder can only be moved, while send is copied into a connection or a timer; the
    // copies share this one.
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    // A delayed answer may find the client gone (it gave up waiting): its socket is deleted by then.
    const QPointer<QTcpSocket> connection(held->socket());
    auto send = [held, reply, connection] {
        if (!connection)
            return;
        if (reply.drop) {
            connection->abort();
            return;
        }
        // A null raw means a JSON reply; an empty but non-null raw is sent as empty plain text.
        // Invalid UTF-8 in the JSON is replaced, since dump() would otherwise throw.
        const QByteArray body =
            reply.raw.isNull() ? QByteArray::fromStdString(reply.body.dump(-1, ' ', false, Json::error_handler_t::replace))
                               : reply.raw;
        const QByteArray type = reply.raw.isNull() ? QByteArrayLiteral("application/json") : QByteArrayLiteral("text/plain");
        if (reply.headers.isEmpty()) {
            held->write(body, type, QHttpServerResponder::StatusCode(reply.status));
            return;
        }
        // With headers of its own the reply is written piece by piece, in the order HTTP needs:
        // status line, headers, body. The length then has to be given by hand.
        held->writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
        bool typed = false;
        for (const auto &[name, value] : reply.headers) {
            typed = typed || name.compare("content-type", Qt::CaseInsensitive) == 0;
            held->writeHeader(name, value);
        }
        if (!typed)
            held->writeHeader(QByteArrayLiteral("Content-Type"), type);
        held->writeHeader(QByteArrayLiteral("Content-Length"), QByteArray::number(body.size()));
        held->writeBody(body);
    };
    // A pending hold wins over delayMs, which is then ignored; a hold already released falls
    // through to the delay or to sending at once. Passing this as context cancels a waiting send
    // when the server is destroyed.
    if (hold && !hold->isReleased())
        connect(hold.get(), &ReplyHold::released, this, send, Qt::SingleShotConnection);
    else if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, this, send);
    else
        send();
}

} // namespace devserver
