/*
 * Runs the built application on an X server of its own and works it from outside, as a person at
 * the till would, with the back end, a printer and a key store as further child processes. Mouse
 * and keys go in through XTest; what the widgets hold is asked over a local socket, one JSON line
 * each way, and the picture on the screen can be compared with what the widgets draw. Traffic to
 * the back end passes through two gates, which run in their own threads and can cut the connection
 * or hold answers back. Waiting mostly goes through waitUntil, which also notices a program that
 * has died, and problems are thrown as Failure. The back end, printer and key store have to be
 * started before the application, whose environment is fixed at its launch.
 */
#include "tests/journey/journey_rig.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>


namespace journey {

namespace {

// Being noreturn, it can end a branch of a function that has a result. step catches the exception
// to save the screen before passing it on.
[[noreturn]] void fail(const QString &message)
{
    throw Failure(message.toStdString());
}

// A missing key, a value of another type and a value that is no object all give an empty string,
// so callers can compare without checking first.
QString jsonString(const Json &object, const char *key)
{
    return object.is_object() && object.contains(key) && object[key].is_string()
               ? QString::fromStdString(object[key].get<std::string>())
               : QString();
}

// at() throws when a field is missing, so an incomplete reply stops the journey instead of turning
// into a click at 0,0.
QRect rectOf(const Json &widget)
{
    const Json &r = widget.at("rect");
    return QRect(r.at("x").get<int>(), r.at("y").get<int>(), r.at("w").get<int>(), r.at("h").get<int>());
}

// Waits inside an event loop and not by sleeping, so that the sockets and processes of this thread
// are still served meanwhile.
void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Pixels whose channels differ by more than this count as different (the same renderer draws both).
constexpr int kChannelTolerance = 24;
// A blinking text cursor and antialiasing seams may differ; a missing dialog differs by thousands.
constexpr int kDifferentPixelsAllowed = 200;
constexpr int kSettleMs = 6000;

// Xlib ends the process when the display goes away; before that, say which process went.
Rig *xOwner = nullptr;
// Xlib hands its handler nothing but the display, so the rig to report for has to be found through
// the global xOwner. Returning does not save the process: Xlib exits afterwards.
int onDisplayLost(Display *)
{
    if (xOwner)
        xOwner->reportDisplayLost();
    return 0;
}

} // namespace

namespace {

// SO_REUSEPORT lets the holder and a listener share the port; a program that does not ask for it (none
// of ours does) cannot bind it while the holder has it.
int reusingSocket()
{
    // Close-on-exec keeps the programs launched later from inheriting the socket, which would
    // leave the port taken for as long as they run.
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    // The option has to be set before bind, and on both sockets that are to share the port.
    if (socket >= 0 && ::setsockopt(socket, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

// Address and port are in network byte order. Port 0 asks the kernel to choose a free one.
sockaddr_in loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

} // namespace

// Binds a port without listening on it: the number stays reserved for the life of the object,
// while a connection to it is refused until listen() adds a second socket. getsockname tells which
// port the kernel chose.
HeldPort::HeldPort()
{
    _holder = reusingSocket();
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (_holder < 0 || ::bind(_holder, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        ::getsockname(_holder, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        // errno is read before close, which may overwrite it.
        const QString why = QString::fromLocal8Bit(strerror(errno));
        if (_holder >= 0)
            ::close(_holder);
        fail(QStringLiteral("no loopback port to hold: %1").arg(why));
    }
    _port = ntohs(address.sin_port);
}

HeldPort::~HeldPort()
{
    ::close(_holder);
}

// Gives a new listening descriptor on the held port, which the caller then owns, or -1. Since the
// holder itself does not listen, the connections go to this socket. It can be closed and asked for
// again without the port number changing.
qintptr HeldPort::listen() const
{
    const int socket = reusingSocket();
    const sockaddr_in address = loopback(_port);
    if (socket >= 0 && ::bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
        ::listen(socket, SOMAXCONN) == 0)
        return socket;
    if (socket >= 0)
        ::close(socket);
    return -1;
}

// The gate lives in its own thread, so traffic still passes while the test's thread is blocked,
// for example in a wait for the probe. Its state is touched only there; the public methods carry
// their work over to it.
Gate::Gate() : _thread(new QThread)
{
    _thread->start();
    moveToThread(_thread);
}

Gate::~Gate()
{
    // The server and its sockets belong to the gate's thread and must be deleted while that thread
    // still runs. Only then may it be told to quit, and the thread object goes after wait() has
    // seen it end.
    setOpen(false);
    _thread->quit();
    _thread->wait();
    delete _thread;
}

void Gate::setBackPort(quint16 backPort)
{
    // The blocking call returns when the gate's thread has done the work. Called from that thread
    // itself it would deadlock.
    QMetaObject::invokeMethod(this, [this, backPort] { _back = backPort; }, Qt::BlockingQueuedConnection);
}

bool Gate::setOpen(bool open)
{
    bool done = false;
    // The lambda may write to a local variable of the caller by reference because the caller waits
    // until it has run.
    QMetaObject::invokeMethod(this, [this, open, &done] { done = openNow(open); }, Qt::BlockingQueuedConnection);
    return done;
}

// One connection through the gate: the application's end, the back end's end, and an answer held back.
struct Gate::Link {
    QTcpSocket *client = nullptr;
    QTcpSocket *upstream = nullptr;
    QByteArray pending; // from the application before the back end's end was connected
    QByteArray heldPath; // the path whose answer is held on this connection; empty when none is
    QByteArray held;     // that answer, as far as it has come
    // Started when a request for a held path arrives, so it measures how long the application has
    // been waiting.
    QElapsedTimer asked;
    // Remembers that the back end closed while its answer was held, so that release can close the
    // application's side after delivering it.
    bool upstreamGone = false;
};

namespace {

// The path of a request whose line starts this chunk or a line in it: "GET /app-version?x HTTP/1.1" gives
// "/app-version". HTTP/1.1 without pipelining sends a request's head in one piece, after the last answer.
QList<QByteArray> requestedPaths(const QByteArray &chunk)
{
    QList<QByteArray> paths;
    for (qsizetype line = 0; line >= 0 && line < chunk.size();) {
        const qsizetype end = chunk.indexOf("\r\n", line);
        // Without a further line break, end is -1 and mid takes the rest of the chunk; the step at
        // the bottom of the loop then sets line to -1, which ends it.
        const QList<QByteArray> words = chunk.mid(line, end < 0 ? -1 : end - line).split(' ');
        // Three words with a path and a version tell a request line from a header: "Host: x"
        // splits into two words and is passed over. The path is cut at "?", so holds are set
        // without a query.
        if (words.size() == 3 && words[2].startsWith("HTTP/") && words[1].startsWith('/'))
            paths << words[1].left(words[1].indexOf('?') < 0 ? words[1].size() : words[1].indexOf('?'));
        line = end < 0 ? -1 : end + 2;
    }
    return paths;
}

} // namespace

// Asking for the state the gate is already in succeeds and changes nothing. Runs in the gate's
// thread.
bool Gate::openNow(bool open)
{
    if (!open) {
        // Deleting the server also drops the connections in progress, so the application loses its
        // back end at once and not just for new requests.
        delete _server; // its connections are its children: they go with it
        _server = nullptr;
        return true;
    }
    if (_server)
        return true;
    const qintptr listener = _front.listen();
    _server = new QTcpServer(this);
    // Once setSocketDescriptor succeeds the server owns the descriptor. On failure it is still
    // ours and has to be closed by hand.
    if (listener < 0 || !_server->setSocketDescriptor(listener)) {
        qWarning() << "journey gate: cannot listen on" << _front.port() << strerror(errno);
        if (listener >= 0)
            ::close(int(listener));
        delete _server;
        _server = nullptr;
        return false;
    }
    QTcpServer *server = _server;
    // One signal can stand for several waiting connections, so they are taken until none is left.
    connect(server, &QTcpServer::newConnection, server, [this, server] {
        while (QTcpSocket *client = server->nextPendingConnection())
            carry(client);
    });
    return true;
}

// Joins one connection of the application to a new one to the back end and passes the bytes both
// ways. The upstream socket is a child of the client and goes with it; the Link is freed when the
// client is destroyed.
void Gate::carry(QTcpSocket *client)
{
    auto *link = new Link;
    link->client = client;
    link->upstream = new QTcpSocket(client);
    QTcpSocket *upstream = link->upstream;
    _links << link;
    // A client destroyed while heldPath is still set never got its answer, which is what givenUp
    // counts. The link leaves the list before it is deleted, as heldAnswers and release walk that
    // list.
    connect(client, &QObject::destroyed, this, [this, link] {
        if (!link->heldPath.isEmpty()) {
            qInfo().noquote() << "[journey gate] the application gave up on" << link->heldPath << "after"
                              << link->asked.elapsed() << "ms held";
            ++_givenUp[link->heldPath];
        }
        _links.removeOne(link);
        delete link;
    });
    // The client is the context of this and the following handlers, so they end with it and cannot
    // reach a Link that is gone.
    connect(client, &QTcpSocket::readyRead, client, [this, link] {
        const QByteArray chunk = link->client->readAll();
        for (const QByteArray &path : requestedPaths(chunk))
            if (_holds.contains(path)) {
                link->heldPath = path;
                link->asked.start();
            }
        // The application can send before the upstream connection stands. Those bytes are queued
        // and go out first once it does, so the request keeps its order.
        if (link->upstream->state() == QAbstractSocket::ConnectedState)
            link->upstream->write(chunk);
        else
            link->pending.append(chunk);
    });
    connect(upstream, &QTcpSocket::connected, client, [link] {
        link->upstream->write(std::exchange(link->pending, {}));
    });
    // The request itself has gone through to the back end, which does its work as usual; it is the
    // answer that waits here, growing as more of it arrives.
    connect(upstream, &QTcpSocket::readyRead, client, [link] {
        if (link->heldPath.isEmpty())
            link->client->write(link->upstream->readAll());
        else
            link->held.append(link->upstream->readAll());
    });
    // While an answer is held the client stays connected, since closing it now would lose the
    // bytes still to be delivered.
    connect(upstream, &QTcpSocket::disconnected, client, [link] {
        link->upstreamGone = true;
        if (link->heldPath.isEmpty())
            link->client->disconnectFromHost();
    });
    // A back end that refuses the connection ends the application's side as well, so that it sees
    // an error and does not wait for an answer that cannot come.
    connect(upstream, &QTcpSocket::errorOccurred, client, [link](QAbstractSocket::SocketError) {
        // A held answer goes to the application when released, also when the back end has closed since.
        if (link->upstream->state() != QAbstractSocket::ConnectedState && link->heldPath.isEmpty())
            link->client->abort();
    });
    // The end of the client is where the cleanup begins: deleteLater destroys it, and the
    // destroyed handler then frees the Link.
    connect(client, &QTcpSocket::disconnected, client, [link] {
        link->upstream->disconnectFromHost();
        link->client->deleteLater();
    });
    // Comes after the handlers are connected. The back port is read at this moment, so a later
    // setBackPort affects new connections and leaves running ones alone.
    upstream->connectToHost(QHostAddress::LocalHost, _back);
}

// Takes effect for requests that arrive from now on. One already on its way to the back end when
// this is called is answered as usual.
void Gate::hold(const QByteArray &path)
{
    QMetaObject::invokeMethod(this, [this, path] { _holds.insert(path); }, Qt::BlockingQueuedConnection);
}

int Gate::heldAnswers(const QByteArray &path)
{
    int answers = 0;
    QMetaObject::invokeMethod(
        this,
        [this, path, &answers] {
            // A connection counts from the first byte of its answer; a held request the back end
            // has not answered yet adds nothing. The condition is a bool, so it adds 0 or 1.
            for (const Link *link : std::as_const(_links))
                answers += link->heldPath == path && !link->held.isEmpty();
        },
        Qt::BlockingQueuedConnection);
    return answers;
}

// Counts since the gate was made and is not reset by release. A path that was not given up gives
// 0.
int Gate::givenUp(const QByteArray &path)
{
    int count = 0;
    QMetaObject::invokeMethod(
        this, [this, path, &count] { count = _givenUp.value(path); }, Qt::BlockingQueuedConnection);
    return count;
}

// Lifts the hold and sends what had gathered. It reports how many connections had an answer
// waiting and the longest time since a held request came in, counting those still without an
// answer too.
Gate::Released Gate::release(const QByteArray &path)
{
    Released released;
    QMetaObject::invokeMethod(
        this,
        [this, path, &released] {
            _holds.remove(path);
            for (Link *link : std::as_const(_links)) {
                if (link->heldPath != path)
                    continue;
                released.answers += !link->held.isEmpty();
                released.longestMs = qMax(released.longestMs, link->asked.elapsed());
                // With heldPath empty, the rest of an answer that has only partly come is passed
                // straight on by the readyRead handler, behind the bytes written here.
                link->heldPath.clear();
                link->client->write(std::exchange(link->held, {}));
                link->client->flush();
                // The back end closed while the answer was held, so its close is passed on now,
                // after the answer.
                if (link->upstreamGone)
                    link->client->disconnectFromHost();
            }
        },
        Qt::BlockingQueuedConnection);
    return released;
}

// Prepares the folders and gates and brings up the display; the programs are started by later
// calls. The gates exist from here on, so the ports the application is told stay the same even if
// the back end behind them changes its own.
Rig::Rig(const QString &name, QSize screen) : _name(name), _screen(screen)
{
    _clock.start();
    _bin = qEnvironmentVariable("PLATTERA_BIN_DIR");
    if (_bin.isEmpty())
        _bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../../bin");
    QString out = qEnvironmentVariable("PLATTERA_JOURNEY_OUTPUT");
    if (out.isEmpty())
        out = QDir::currentPath() + QStringLiteral("/journey-output");
    _output.setPath(out + QLatin1Char('/') + name);
    // Output of an earlier run under the same name is deleted, so two journeys that share an
    // output folder need different names.
    _output.removeRecursively();
    _output.mkpath(QStringLiteral("."));
    if (!_home.isValid())
        fail(QStringLiteral("no temporary folder"));
    for (const char *folder : {"home", "data", "config", "cache", "runtime", "prints"})
        QDir(_home.path()).mkpath(QString::fromLatin1(folder));
    // A runtime directory must be open to its owner alone under the XDG rules.
    QFile::setPermissions(_home.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                          QFileDevice::ExeOwner);
    _printsDir = _home.filePath(QStringLiteral("prints"));
    _probePath = _home.filePath(QStringLiteral("runtime/probe"));
    _serverGate = std::make_unique<Gate>();
    _realtimeGate = std::make_unique<Gate>();
    startDisplay();
}

Rig::~Rig()
{
    // The probe and the gates go first, so nothing is connected to the programs when they are
    // stopped below.
    _probe.reset();
    _serverGate.reset();
    _realtimeGate.reset();
    // The display connection goes before the X server does, and the programs in the reverse order of
    // their start.
    if (xOwner == this)
        xOwner = nullptr;
    if (_display)
        XCloseDisplay(_display);
    _display = nullptr;
    for (auto process = _started.rbegin(); process != _started.rend(); ++process)
        stop(*process);
}

// Starts a program with both its outputs going to one log named after it. Appending keeps what an
// earlier start under that name wrote, and the object name is how the log is found again for
// messages.
QProcess *Rig::launch(const QString &name, const QString &program, const QStringList &arguments,
                      const QProcessEnvironment &environment)
{
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(_home.path());
    const QString log = _output.filePath(name + QStringLiteral(".log"));
    process->setStandardOutputFile(log, QIODevice::Append);
    process->setStandardErrorFile(log, QIODevice::Append);
    process->setObjectName(name);
    process->start();
    if (!process->waitForStarted(limit(10000)))
        fail(QStringLiteral("%1 did not start: %2").arg(program, process->errorString()));
    // The order of this list is what the destructor reverses.
    _started << process;
    return process;
}

void Rig::startDisplay()
{
    // A display number of its own, far from the ones people and scripts pick (:0, :1, :99): a lock file
    // tells a taken one.
    const int first = 400 + int(QCoreApplication::applicationPid() % 400);
    for (int number = first; number < first + 200 && !_display; ++number) {
        if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            continue;
        _displayName = QStringLiteral(":%1").arg(number);
        _xvfb = launch(QStringLiteral("xvfb"), QStringLiteral("Xvfb"),
                       {_displayName, QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("%1x%2x24").arg(_screen.width()).arg(_screen.height()), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")},
                       QProcessEnvironment::systemEnvironment());
        QElapsedTimer waited;
        waited.start();
        // Ends when the server accepts a connection, has exited or has used up its time.
        // XOpenDisplay gives null until then, so it is simply tried again.
        while (!_display && _xvfb->state() == QProcess::Running && waited.elapsed() < limit(10000)) {
            pause(50);
            _display = XOpenDisplay(_displayName.toLatin1().constData());
        }
        if (!_display)
            stop(_xvfb); // taken meanwhile: the next number
    }
    if (!_display)
        fail(QStringLiteral("no X display could be started: %1").arg(logTail(QStringLiteral("xvfb"))));
    // Set once there is a connection that can be lost; the destructor takes it back before closing
    // the display.
    xOwner = this;
    XSetIOErrorHandler(&onDisplayLost);
    // All mouse and key input is made by this extension, so its absence is reported here and not
    // at the first click.
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(_display, &event, &error, &major, &minor))
        fail(QStringLiteral("the X server has no XTest"));
}

// Taken just before a launch, it marks where the output of the new process will begin. A log that
// does not exist yet has size 0.
qint64 Rig::logSize(const QString &name) const
{
    return QFileInfo(_output.filePath(name + QStringLiteral(".log"))).size();
}

quint16 Rig::portFromLog(const QString &name, qint64 from, const QRegularExpression &said)
{
    quint16 port = 0;
    waitUntil(QStringLiteral("%1 to say its port (\"%2\")").arg(name, said.pattern()), [&] {
        QFile log(_output.filePath(name + QStringLiteral(".log")));
        if (!log.open(QIODevice::ReadOnly) || !log.seek(from))
            return false;
        const QRegularExpressionMatch match = said.match(QString::fromUtf8(log.readAll()));
        // toUShort gives 0 for a number that does not fit a port, which counts as not said yet.
        port = match.hasMatch() ? match.captured(1).toUShort() : 0;
        return port != 0;
    });
    return port;
}

void Rig::startServer()
{
    // In demo mode: a journey switches the back end to maintenance or asks for an update by its developer
    // calls (/dev/app-version), as a developer does on a demo till.
    const QString name = QStringLiteral("devserver");
    const qint64 from = logSize(name);
    // Port 0 lets the server pick free ports itself, which avoids clashes between runs; the log
    // then tells which ones it took.
    _server = launch(name, _bin + QStringLiteral("/devserver"),
                     {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--realtime-port"),
                      QStringLiteral("0"), QStringLiteral("--demo")},
                     QProcessEnvironment::systemEnvironment());
    _serverBackPort = portFromLog(name, from, QRegularExpression(QStringLiteral("devserver listening on http://127\\.0\\.0\\.1:(\\d+)")));
    _serverGate->setBackPort(_serverBackPort);
    _realtimeGate->setBackPort(
        portFromLog(name, from, QRegularExpression(QStringLiteral("realtime listening on ws://127\\.0\\.0\\.1:(\\d+)"))));
    // The gates open only when both back ports are known, since a connection made earlier would be
    // carried to no server.
    setServerReachable(true);
    // Asked through the gate and not directly, so success shows that the whole way the application
    // will use is working.
    waitUntil(QStringLiteral("the devserver answers"), [this] {
        QNetworkAccessManager network;
        QNetworkReply *reply = network.get(
            QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/health").arg(_serverGate->port()))));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Bounds one attempt to two seconds; an unfinished reply counts as no answer and waitUntil
        // tries again.
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        loop.exec();
        const bool ok = reply->isFinished() && reply->error() == QNetworkReply::NoError;
        reply->deleteLater();
        return ok;
    });
}

// Works on both gates, so the plain requests and the realtime connection come and go together.
// Opening needs the ports and may fail; closing does not.
void Rig::setServerReachable(bool reachable)
{
    if (!_serverGate->setOpen(reachable) || !_realtimeGate->setOpen(reachable))
        fail(QStringLiteral("the gate in front of the back end cannot open in \"%1\"").arg(_currentStep));
}

// Applies to the plain requests alone; the realtime gate holds nothing. Give the path without its
// query, as that is how requests are matched.
void Rig::holdAnswers(const QString &path)
{
    _serverGate->hold(path.toUtf8());
}

int Rig::heldAnswers(const QString &path)
{
    return _serverGate->heldAnswers(path.toUtf8());
}

int Rig::givenUp(const QString &path)
{
    return _serverGate->givenUp(path.toUtf8());
}

Gate::Released Rig::releaseAnswers(const QString &path)
{
    return _serverGate->release(path.toUtf8());
}

void Rig::startPrinter()
{
    const QString name = QStringLiteral("printer");
    const qint64 from = logSize(name);
    // The listener writes its jobs into the prints folder, which is where printJobs and
    // jobPictures look for them.
    _printer = launch(name, _bin + QStringLiteral("/print_listener"),
                      {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--out"), _printsDir},
                      QProcessEnvironment::systemEnvironment());
    _printerPort = portFromLog(name, from, QRegularExpression(QStringLiteral("printer on 127\\.0\\.0\\.1:(\\d+)")));
}

// The environment for programs that should see only the journey's own folders. Settings of the
// desktop the test runs on are taken out first, then the folders of the temporary home are put in.
QProcessEnvironment Rig::homeEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A logging rule given to the run reaches the programs (QT_LOGGING_RULES="plattera.scan.debug=true" traces
    // every key the application reads into its log here).
    for (const QString &key : environment.keys())
        if ((key.startsWith(QLatin1String("QT_")) && key != QLatin1String("QT_LOGGING_RULES")) ||
            key.startsWith(QLatin1String("XDG_")) || key.startsWith(QLatin1String("DBUS_")) ||
            key.startsWith(QLatin1String("WAYLAND")) || key.startsWith(QLatin1String("GNOME_KEYRING")))
            environment.remove(key);
    environment.insert(QStringLiteral("HOME"), _home.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), _home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), _home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), _home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), _home.filePath(QStringLiteral("runtime")));
    // No session bus unless the journey started one: the key store is absent, as on a bare till.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       _busAddress.isEmpty() ? QStringLiteral("unix:path=") + _home.filePath(QStringLiteral("runtime/no-bus"))
                                             : _busAddress);
    return environment;
}

// Has to run before startApp, because the bus address reaches a program through the environment it
// is launched with. The bus itself is still started without one; the keyring daemon is the first
// to get it.
void Rig::startKeychain()
{
    const QString socket = _home.filePath(QStringLiteral("runtime/bus"));
    _bus = launch(QStringLiteral("session-bus"), QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                   QStringLiteral("--address=unix:path=") + socket},
                  homeEnvironment());
    // The socket file appears when the daemon listens, and only then is its address given to
    // anything else.
    waitUntil(QStringLiteral("the session bus listens"), [&] { return QFile::exists(socket); });
    _busAddress = QStringLiteral("unix:path=") + socket;
    // --unlock reads the password from its input and makes the login keyring with it, the default one.
    _keyring = launch(QStringLiteral("keyring"), QStringLiteral("gnome-keyring-daemon"),
                      {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")},
                      homeEnvironment());
    // The line and the closed channel after it complete the input the daemon reads its password
    // from.
    _keyring->write("journey\n");
    _keyring->closeWriteChannel();
    // The daemon takes its name on the bus before the login keyring is made: a store asked meanwhile
    // finds no collection and the app keeps its session in memory. Ready is the login keyring, unlocked.
    // A call to the service's name before the daemon has taken it makes the bus start one of its own
    // (without the unlocked login keyring), and ours then gives way to it: the name is asked of the bus
    // first, which starts nothing.
    auto ask = [&](const QString &destination, const QStringList &call, const QByteArray &answer) {
        // Each question is a short-lived dbus-send. A timeout, an error code or another answer all
        // mean not yet, so waitUntil asks again.
        QProcess process;
        process.setProcessEnvironment(homeEnvironment());
        process.start(QStringLiteral("dbus-send"),
                      QStringList{QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=") + destination} + call);
        return process.waitForFinished(limit(5000)) && process.exitCode() == 0 &&
               process.readAllStandardOutput().contains(answer);
    };
    waitUntil(QStringLiteral("the login keyring is there, unlocked"), [&] {
        return ask(QStringLiteral("org.freedesktop.DBus"),
                   {QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                    QStringLiteral("string:org.freedesktop.secrets")},
                   "boolean true") &&
               ask(QStringLiteral("org.freedesktop.secrets"),
                   {QStringLiteral("/org/freedesktop/secrets/collection/login"), QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                    QStringLiteral("string:org.freedesktop.Secret.Collection"), QStringLiteral("string:Locked")},
                   "boolean false");
    }, 60000); // the daemon derives the keyring's key from its password: slow on a busy machine
}

void Rig::startApp()
{
    QProcessEnvironment environment = homeEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), _displayName);
    environment.insert(QStringLiteral("PLATTERA_API_BASE_URL"), QStringLiteral("http://127.0.0.1:%1").arg(_serverGate->port()));
    environment.insert(QStringLiteral("PLATTERA_REALTIME_HOST"), QStringLiteral("ws://127.0.0.1:%1").arg(_realtimeGate->port()));
    environment.insert(QStringLiteral("PLATTERA_AUTOMATION_SOCKET"), _probePath);
    // Without a printer the application is given a port that is held but not listened on, so
    // printing meets a refused connection and cannot reach some other program.
    if (!_printerPort && !_noPrinter)
        _noPrinter = std::make_unique<HeldPort>();
    environment.insert(QStringLiteral("PLATTERA_PRINTER_PORT"),
                       QString::number(_printerPort ? _printerPort : _noPrinter->port()));
    // The probe of an application started before is dropped here; the new one gets its own
    // connection and, through the launch number, its own log.
    _probe.reset();
    ++_launches;
    _app = launch(QStringLiteral("app-%1").arg(_launches), _bin + QStringLiteral("/platteraapp"), {}, environment);
    // The unique pointer owns the socket; the lambda uses the plain pointer, which stays valid for
    // the wait.
    auto *socket = new QLocalSocket;
    _probe.reset(socket);
    waitUntil(QStringLiteral("the application's probe answers"), [socket, this] {
        if (socket->state() == QLocalSocket::ConnectedState)
            return true;
        // Clears a failed attempt before the next. The application makes its socket some time
        // after it starts, so the first tries are expected to fail.
        socket->abort();
        socket->connectToServer(_probePath);
        return socket->waitForConnected(500);
    });
    Window main = 0;
    waitUntil(QStringLiteral("the window is shown"), [&] {
        for (const Json &window : state().value("windows", Json::array()))
            if (window.value("main", false))
                main = Window(window.value("winId", qulonglong(0)));
        return main != 0;
    });
    // There is no window manager: the driver does what one would, keeps the window on the screen (a
    // small screen gets a smaller window) and gives it the keyboard.
    const QSize fitted(qMin(_screen.width(), 1280), qMin(_screen.height(), 720));
    XMoveResizeWindow(_display, main, 0, 0, uint(fitted.width()), uint(fitted.height()));
    XSetInputFocus(_display, main, RevertToParent, CurrentTime);
    XSync(_display, False);
    // The application handles the resize in its own time. Going on earlier would give the caller
    // widget positions from before it.
    waitUntil(QStringLiteral("the window to fit the screen"), [&] {
        for (const Json &window : state().value("windows", Json::array()))
            if (window.value("main", false))
                return rectOf(window) == QRect(QPoint(0, 0), fitted);
        return false;
    });
}

// Closes the window the way a window manager's close button does, by a WM_DELETE_WINDOW message,
// so the application goes through its ordinary exit.
void Rig::quitApp()
{
    Json main;
    for (const Json &window : state().value("windows", Json::array()))
        if (window.value("main", false))
            main = window;
    if (main.is_null())
        fail(QStringLiteral("no main window to close"));
    const Window window = Window(main.value("winId", qulonglong(0)));
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(_display, window, False, NoEventMask, &event);
    XFlush(_display);
    // The pointer is kept aside and _app cleared before the exit, because checkAlive runs inside
    // the wait and would report an ended _app as a failure.
    QPointer<QProcess> app = _app;
    _app.clear(); // its end is expected from here on
    _probe.reset();
    expectCleanExit(app);
}

// For signals the application answers with an orderly exit. If the signal itself ends the process,
// Qt reports a crash exit and the journey fails.
void Rig::stopApp(int signalNumber)
{
    QPointer<QProcess> app = _app;
    if (!app || app->state() != QProcess::Running)
        fail(QStringLiteral("no application to stop"));
    _app.clear(); // its end is expected from here on
    if (::kill(pid_t(app->processId()), signalNumber) != 0)
        fail(QStringLiteral("the signal could not be sent to the application"));
    _probe.reset();
    expectCleanExit(app);
}

QString Rig::dataHome() const
{
    return _home.filePath(QStringLiteral("data"));
}

// Clean means a normal exit with code 0; for anything else the end of the application's log goes
// into the message.
void Rig::expectCleanExit(QPointer<QProcess> app)
{
    waitUntil(QStringLiteral("the application exits"), [app] { return !app || app->state() == QProcess::NotRunning; });
    if (app->exitStatus() != QProcess::NormalExit || app->exitCode() != 0)
        fail(QStringLiteral("the application ended with code %1 (%2)\n%3")
                 .arg(app->exitCode())
                 .arg(app->exitStatus() == QProcess::CrashExit ? QStringLiteral("crash") : QStringLiteral("exit"),
                      logTail(app->objectName())));
}

// Asks the process to end, then kills it if it is still there after five seconds. A process that
// has already ended is left as it is, so the destructor can go over ones stopped before.
void Rig::stop(QPointer<QProcess> &process)
{
    if (!process)
        return;
    QPointer<QProcess> target = process;
    // The caller's pointer is emptied before the wait, so this end does not look like an
    // unexpected one to checkAlive.
    process.clear();
    if (target->state() != QProcess::NotRunning) {
        target->terminate();
        if (!target->waitForFinished(5000)) {
            target->kill();
            target->waitForFinished(2000);
        }
    }
}

QString Rig::logTail(const QString &name) const
{
    QFile log(_output.filePath(name + QStringLiteral(".log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = log.readAll();
    // The last 3000 bytes, enough for the end of a log without filling the message.
    return QString::fromUtf8(all.right(3000));
}

// Called from the Xlib handler with the display already gone, so it reports from processes and
// logs and makes no X calls. The short wait gives a process that is just ending time to have an
// exit code.
void Rig::reportDisplayLost()
{
    for (QPointer<QProcess> *process : {&_xvfb, &_app})
        if (*process) {
            (*process)->waitForFinished(3000);
            qCritical().noquote() << QStringLiteral("[journey %1] the X display was lost in \"%2\"; %3: %4, code %5, status %6\n%7")
                                         .arg(_name, _currentStep, (*process)->objectName())
                                         .arg((*process)->state() == QProcess::NotRunning ? QStringLiteral("ended")
                                                                                          : QStringLiteral("running"))
                                         .arg((*process)->exitCode())
                                         .arg(int((*process)->exitStatus()))
                                         .arg(logTail((*process)->objectName()));
        }
}

// A null pointer stands for a program that was not started or whose end is expected. One that is
// set but not running has died, and the failure names it with its exit code and the end of its
// log.
void Rig::checkAlive()
{
    for (QPointer<QProcess> *process : {&_xvfb, &_server, &_printer, &_app, &_bus, &_keyring}) {
        if (!*process || (*process)->state() != QProcess::NotRunning)
            continue;
        QProcess *dead = *process;
        fail(QStringLiteral("%1 ended during \"%2\": code %3 (%4). Its log, %5:\n%6")
                 .arg(dead->objectName(), _currentStep)
                 .arg(dead->exitCode())
                 .arg(dead->exitStatus() == QProcess::CrashExit ? QStringLiteral("crash or abort")
                                                                : QStringLiteral("exit"),
                      _output.filePath(dead->objectName() + QStringLiteral(".log")), logTail(dead->objectName())));
    }
}

// Stretches a time limit for slow machines. The setting is in seconds against a base of 30 and is
// read once: 60 doubles the limits, so 10000 becomes 20000. A value of 30 or less, or no number,
// leaves them as they are.
int Rig::limit(int ms)
{
    static const double stretch = [] {
        bool ok = false;
        const double seconds = qEnvironmentVariable("PLATTERA_TEST_AWAIT_S").toDouble(&ok);
        return ok && seconds > 30 ? seconds / 30 : 1.0;
    }();
    return int(ms * stretch);
}

// The shared loop for waiting. The condition is tried at least once, however short the limit, and
// may itself throw by asking the probe.
void Rig::waitUntil(const QString &what, const std::function<bool()> &ready, int ms)
{
    ms = limit(ms);
    QElapsedTimer waited;
    waited.start();
    while (true) {
        QCoreApplication::processEvents();
        // Before the condition, so that a dead program is reported as such and not as a timeout or
        // a probe that does not answer.
        checkAlive();
        if (ready())
            return;
        if (waited.elapsed() > ms)
            fail(QStringLiteral("waited %1 ms for %2 in \"%3\"").arg(ms).arg(what, _currentStep));
        pause(50);
    }
}

// Runs one named part of a journey. The name appears in the failures thrown within it and in the
// file names of the pictures saved then.
void Rig::step(const QString &name, const std::function<void()> &body)
{
    _currentStep = name;
    QElapsedTimer took;
    took.start();
    _settlingMs = 0;
    try {
        body();
    } catch (const Failure &failure) {
        saveScreens(QStringLiteral("failed"));
        // With no picture faults so far the exception goes on unchanged. Otherwise they are added
        // to it, as finish will not be reached to report them.
        if (_pixelFaults.isEmpty())
            throw;
        fail(QString::fromUtf8(failure.what()) + QStringLiteral("\nbefore that:\n") + _pixelFaults.join(QLatin1Char('\n')));
    }
    QCoreApplication::processEvents();
    // A program that died at the very end of the step is caught here, under the name of the step
    // that caused it.
    checkAlive();
    // Time spent waiting for a picture that never matched is the pixel fault's, not the step's.
    const qint64 spent = took.elapsed() - _settlingMs;
    qInfo().noquote() << QStringLiteral("[journey %1] %2: %3 ms").arg(_name, name).arg(spent);
}

// One request and one reply, each a line of JSON. The call blocks until the reply is read, so
// requests and replies stay paired without numbering.
Json Rig::ask(const Json &request)
{
    checkAlive();
    if (!_probe || _probe->state() != QLocalSocket::ConnectedState)
        fail(QStringLiteral("the application's probe is not connected"));
    _probe->write(QByteArray::fromStdString(request.dump()) + '\n');
    _probe->flush();
    QElapsedTimer waited;
    waited.start();
    while (!_probe->canReadLine()) {
        if (_probe->state() != QLocalSocket::ConnectedState || waited.elapsed() > limit(15000)) {
            // A probe gone quiet is most often a program that died: say so if it did.
            if (_app)
                _app->waitForFinished(3000);
            checkAlive();
            fail(QStringLiteral("the probe did not answer %1").arg(QString::fromStdString(request.dump())));
        }
        _probe->waitForReadyRead(200);
    }
    // Parsing without exceptions gives a discarded value for broken text, which is no object and
    // so is reported as refused like an error reply.
    const Json reply = Json::parse(_probe->readLine().toStdString(), nullptr, false);
    if (!reply.is_object() || reply.contains("error"))
        fail(QStringLiteral("the probe refused %1: %2")
                 .arg(QString::fromStdString(request.dump()), QString::fromStdString(reply.dump())));
    return reply;
}

// An empty name or text is left out of the request and so does not narrow the search.
Json Rig::widgets(const QString &name, const QString &text)
{
    Json request{{"cmd", "find"}};
    if (!name.isEmpty())
        request["name"] = name.toStdString();
    if (!text.isEmpty())
        request["text"] = text.toStdString();
    return ask(request).value("widgets", Json::array());
}

// Returns the first widget that could really be used: enabled, reachable, and with its centre on
// the screen, since the centre is where a click goes. The reply is a snapshot; a widget in motion
// needs restingWidget.
Json Rig::waitForWidget(const QString &name, const QString &text, int ms)
{
    Json found;
    waitUntil(QStringLiteral("%1 %2").arg(name, text).trimmed(), [&] {
        for (const Json &widget : widgets(name, text))
            if (widget.value("enabled", false) && widget.value("reachable", false) &&
                QRect(QPoint(0, 0), _screen).contains(rectOf(widget).center())) {
                found = widget;
                return true;
            }
        return false;
    }, ms);
    return found;
}

void Rig::waitGone(const QString &name)
{
    waitUntil(QStringLiteral("%1 to close").arg(name), [&] { return widgets(name).empty(); });
}

// Modals with content are taken in order and the last is the top one. A name waits until that
// dialog is on top and not closing; an empty name waits until there is none, closing ones
// included.
void Rig::waitForDialog(const QString &name)
{
    // Kept outside the wait so that the failure below can list the dialogs last seen.
    Json modals;
    try {
        waitUntil(name.isEmpty() ? QStringLiteral("every dialog to close") : QStringLiteral("dialog %1").arg(name), [&] {
            modals = state().value("modals", Json::array());
            Json top;
            for (const Json &modal : modals)
                if (modal.contains("content"))
                    top = modal;
            if (name.isEmpty())
                return top.is_null();
            return !top.is_null() && jsonString(top, "content") == name && !top.value("closing", false);
        });
    } catch (const Failure &failure) {
        fail(QStringLiteral("%1; open: %2").arg(QString::fromUtf8(failure.what()), QString::fromStdString(modals.dump())));
    }
}

// Passes over dialogs that are closing, so it names the one that will be on top once they are
// gone, or gives an empty string.
QString Rig::topDialog()
{
    QString top;
    for (const Json &modal : state().value("modals", Json::array()))
        if (modal.contains("content") && !modal.value("closing", false))
            top = jsonString(modal, "content");
    return top;
}

// Looks through the whole stack, so a dialog that is covered by another or still closing counts as
// there.
void Rig::waitForDialogGone(const QString &name)
{
    waitUntil(QStringLiteral("dialog %1 to close").arg(name), [&] {
        for (const Json &modal : state().value("modals", Json::array()))
            if (jsonString(modal, "content") == name)
                return false;
        return true;
    });
}

void Rig::waitForRoute(const QString &wanted)
{
    waitUntil(QStringLiteral("page %1").arg(wanted), [&] { return route() == wanted; });
}

// Takes the first widget of that name and does not wait. A missing widget and one without text
// both give an empty string.
QString Rig::textOf(const QString &name)
{
    const Json found = widgets(name);
    return found.empty() ? QString() : jsonString(found.front(), "text");
}

// The rectangles from the probe are used as screen positions. The pause lets the application
// notice the pointer before a button goes down.
void Rig::pointAt(const Json &widget)
{
    const QPoint centre = rectOf(widget).center();
    XTestFakeMotionEvent(_display, -1, centre.x(), centre.y(), CurrentTime);
    XSync(_display, False);
    pause(40);
}

// Press and release are sent apart with a short hold between them, as by a hand.
void Rig::click(const Json &widget)
{
    pointAt(widget);
    XTestFakeButtonEvent(_display, 1, True, CurrentTime);
    XSync(_display, False);
    pause(40);
    XTestFakeButtonEvent(_display, 1, False, CurrentTime);
    XSync(_display, False);
    pause(40);
}

void Rig::doubleClick(const Json &widget)
{
    pointAt(widget);
    // The X server spaces the four itself (each waits its delay there), so a busy machine cannot spread
    // them past the double-click time: the second press comes 120 ms after the first.
    XTestFakeButtonEvent(_display, 1, True, CurrentTime);
    // Counted from the first press, the release comes at 30 ms, the second press at 120 and its
    // release at 150.
    XTestFakeButtonEvent(_display, 1, False, 30);
    XTestFakeButtonEvent(_display, 1, True, 90);
    XTestFakeButtonEvent(_display, 1, False, 30);
    XSync(_display, False);
    pause(40);
}

Json Rig::restingWidget(const QString &name, const QString &text)
{
    // A widget that slides in (a drawer, a dialog opening) is pressed where it comes to rest.
    Json widget = waitForWidget(name, text);
    // Two looks at least 60 ms apart must give the same rectangle. Each look becomes the measure
    // for the next, so a widget still sliding keeps the wait going.
    waitUntil(QStringLiteral("%1 to stop moving").arg(name), [&] {
        pause(60);
        const Json again = waitForWidget(name, text);
        const bool still = rectOf(again) == rectOf(widget);
        widget = again;
        return still;
    });
    return widget;
}

void Rig::clickWidget(const QString &name, const QString &text)
{
    click(restingWidget(name, text));
}

void Rig::doubleClickWidget(const QString &name)
{
    doubleClick(restingWidget(name));
}

// Looks before it scrolls, so a widget already in view causes no movement. Each round of the wait
// is one notch down; it does not scroll back up.
void Rig::scrollToWidget(const QString &name, const QString &over)
{
    const QRect screen(QPoint(0, 0), _screen);
    waitUntil(QStringLiteral("%1 scrolled into view").arg(name), [&] {
        for (const Json &widget : widgets(name))
            if (widget.value("reachable", false) && screen.contains(rectOf(widget).center()))
                return true;
        wheelDown(over);
        return false;
    });
}

void Rig::wheelDown(const QString &over)
{
    const Json areas = widgets(over);
    // No area yet means no scrolling this time; the waits that call this simply come round again.
    if (areas.empty())
        return;
    // One notch down over the part of the area that is on screen.
    const QPoint at = (rectOf(areas.front()) & QRect(QPoint(0, 0), _screen)).center();
    XTestFakeMotionEvent(_display, -1, at.x(), at.y(), CurrentTime);
    // Button 5 is how X expresses one notch of the wheel downwards.
    XTestFakeButtonEvent(_display, 5, True, CurrentTime);
    XTestFakeButtonEvent(_display, 5, False, CurrentTime);
    XSync(_display, False);
    pause(80);
}

// Key events go to whichever widget has the keyboard, so typing may begin only after the probe
// confirms that the click moved the focus here.
void Rig::focusField(const QString &name)
{
    clickWidget(name);
    waitUntil(QStringLiteral("%1 to take the keyboard").arg(name), [&] {
        for (const Json &widget : widgets(name))
            if (widget.value("focused", false))
                return true;
        return false;
    });
}

// Product cards are asked for by a command of their own. If the card is not in view the grid is
// scrolled a notch down and asked again, and the click uses the rectangle from the reply that
// found it.
void Rig::clickCell(const QString &productName)
{
    Json cell;
    waitUntil(QStringLiteral("the product card %1").arg(productName), [&] {
        for (const Json &candidate : ask(Json{{"cmd", "cells"}}).value("cells", Json::array()))
            if (jsonString(candidate, "name") == productName && candidate.value("reachable", false) &&
                QRect(QPoint(0, 0), _screen).contains(rectOf(candidate).center())) {
                cell = candidate;
                return true;
            }
        wheelDown(QStringLiteral("ProductGridView"));
        return false;
    });
    click(cell);
}

// Sends one character as key events; the delay goes on the first of them, so a character costs one
// gap whether or not Shift is needed. For Latin-1 characters the X key symbol equals the
// character's code.
void Rig::fakeChar(QChar c, unsigned long delay)
{
    const KeySym symbol = KeySym(c.unicode());
    const KeyCode code = XKeysymToKeycode(_display, symbol);
    if (!code)
        fail(QStringLiteral("no key types %1").arg(c));
    // The key's symbol without Shift differs from the wanted one: for "A" the key gives "a", so
    // Shift is held around it.
    const bool shifted = XkbKeycodeToKeysym(_display, code, 0, 0) != symbol;
    const KeyCode shift = XKeysymToKeycode(_display, XK_Shift_L);
    if (shifted)
        XTestFakeKeyEvent(_display, shift, True, delay);
    XTestFakeKeyEvent(_display, code, True, shifted ? CurrentTime : delay);
    XTestFakeKeyEvent(_display, code, False, CurrentTime);
    if (shifted)
        XTestFakeKeyEvent(_display, shift, False, CurrentTime);
}

void Rig::type(const QString &ascii)
{
    // A person's pace: keys a few milliseconds apart are a scanner's.
    constexpr int kPersonGapMs = 120;
    // The pace is kept on this side, with a wait after each key, so a busy machine can make the
    // gaps longer but not shorter.
    for (const QChar c : ascii) {
        fakeChar(c, CurrentTime);
        XSync(_display, False);
        pause(kPersonGapMs);
    }
}

// Here the X server keeps the gaps, as the delays are part of the events. Tab and line break move
// between fields or confirm, so whole forms can be typed in one go.
void Rig::typeQuickly(const QString &ascii)
{
    constexpr unsigned long kQuickTypistGapMs = 60;
    for (const QChar c : ascii) {
        // These control characters are not key symbols as they stand, so their keys are named.
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            const KeyCode key = XKeysymToKeycode(_display, c == QLatin1Char('\t') ? XK_Tab : XK_Return);
            XTestFakeKeyEvent(_display, key, True, kQuickTypistGapMs);
            XTestFakeKeyEvent(_display, key, False, CurrentTime);
        } else {
            fakeChar(c, kQuickTypistGapMs);
        }
    }
    // The server works through the delayed events before it answers, so on return the whole text
    // has been sent.
    XSync(_display, False);
    pause(40);
}

// Imitates a barcode scanner: characters 5 ms apart, then Enter after a delay the caller chooses.
// Eight digits take about 40 ms.
void Rig::scan(const QString &code, unsigned long enterAfterMs)
{
    constexpr unsigned long kGapMs = 5;
    for (const QChar c : code)
        fakeChar(c, kGapMs);
    const KeyCode enter = XKeysymToKeycode(_display, XK_Return);
    XTestFakeKeyEvent(_display, enter, True, enterAfterMs);
    XTestFakeKeyEvent(_display, enter, False, CurrentTime);
    XSync(_display, False);
    pause(40);
}

// Types like fast fingers that press the next key before letting go of the last. "abc" goes down
// at 0, 35 and 70 ms and up at 90, 105 and 180, so presses and releases of different keys
// interleave.
void Rig::typeRolled(const QString &ascii, unsigned long enterAfterMs)
{
    constexpr unsigned long kRollGapMs = 35;
    static constexpr unsigned long kHeldMs[] = {90, 70, 110, 60, 120};
    struct Event {
        unsigned long at;
        KeyCode code;
        bool down;
    };
    std::vector<Event> events;
    unsigned long at = 0;
    for (qsizetype i = 0; i < ascii.size(); ++i) {
        const KeySym symbol = KeySym(ascii.at(i).unicode());
        const KeyCode code = XKeysymToKeycode(_display, symbol);
        // Shifted characters are refused, since Shift would also colour the neighbouring keys
        // still held, and so is the same letter twice in a row, as its key would still be down.
        if (!code || XkbKeycodeToKeysym(_display, code, 0, 0) != symbol || (i > 0 && ascii.at(i) == ascii.at(i - 1)))
            fail(QStringLiteral("no roll types %1").arg(ascii));
        at += i > 0 ? kRollGapMs : 0;
        events.push_back({at, code, true});
        events.push_back({at + kHeldMs[i % 5], code, false});
    }
    const KeyCode enter = XKeysymToKeycode(_display, XK_Return);
    // Counted from the press of the last character and not from its release, so with a small delay
    // Enter goes down while that key is still held.
    events.push_back({at + enterAfterMs, enter, true});
    events.push_back({at + enterAfterMs + 2, enter, false});
    // Each event as late after the one before as its moment says: the X server keeps the pace.
    std::stable_sort(events.begin(), events.end(), [](const Event &a, const Event &b) { return a.at < b.at; });
    unsigned long last = 0;
    for (const Event &event : events) {
        // The times are counted from the start, while XTest wants the wait since the previous
        // event. For the presses and releases of "abc" these are 0, 35, 35, 20, 15 and 75.
        XTestFakeKeyEvent(_display, event.code, event.down ? True : False, event.at - last);
        last = event.at;
    }
    XSync(_display, False);
    pause(40);
}

// Takes the X name of a key, such as "Escape", and presses it without modifiers.
void Rig::pressKey(const char *keysymName)
{
    const KeyCode code = XKeysymToKeycode(_display, XStringToKeysym(keysymName));
    XTestFakeKeyEvent(_display, code, True, CurrentTime);
    XTestFakeKeyEvent(_display, code, False, CurrentTime);
    XSync(_display, False);
    pause(40);
}

// The area must lie within the screen, as X refuses a picture beyond it. RGB32 fits because the
// display is started with 24-bit colour.
QImage Rig::screenImage(const QRect &area)
{
    XImage *image = XGetImage(_display, DefaultRootWindow(_display), area.x(), area.y(), uint(area.width()),
                              uint(area.height()), AllPlanes, ZPixmap);
    if (!image)
        fail(QStringLiteral("the X server gave no picture of %1,%2 %3x%4")
                 .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height()));
    // The QImage made here only borrows the memory of the XImage; the deep copy is what survives
    // XDestroyImage.
    const QImage copy = QImage(reinterpret_cast<const uchar *>(image->data), area.width(), area.height(),
                               image->bytes_per_line, QImage::Format_RGB32)
                            .copy();
    XDestroyImage(image);
    return copy;
}

// Compares one picture of the window as drawn by its widgets with the same area as the X server
// shows it. The results come back through the pointers, also on a mismatch, so that the caller can
// save both.
bool Rig::compareOnce(const QString &what, QString *detail, QImage *drawn, QImage *shown, QRect *area)
{
    const Json grab = ask(Json{{"cmd", "grab"}});
    QImage window;
    window.loadFromData(QByteArray::fromBase64(QByteArray::fromStdString(grab.at("png").get<std::string>())), "PNG");
    const QRect windowRect = rectOf(grab);
    // A window can reach beyond the screen, where there is nothing to compare. With its left edge
    // at -20 the visible part begins at 0, and the widgets' picture is cut from its own x of 20.
    const QRect visible = windowRect & QRect(QPoint(0, 0), _screen);
    // The images and the area are not written in this case; the caller then still has those from
    // its previous attempt, if there was one.
    if (window.isNull() || visible.isEmpty()) {
        *detail = QStringLiteral("no picture of the window");
        return false;
    }
    *area = visible;
    *shown = screenImage(visible);
    *drawn = window.copy(visible.translated(-windowRect.topLeft())).convertToFormat(QImage::Format_RGB32);
    // A pixel counts once, however many of its channels are off. Red 100 against 124 is still
    // equal, against 125 it differs.
    int different = 0;
    for (int y = 0; y < visible.height(); ++y) {
        const QRgb *a = reinterpret_cast<const QRgb *>(drawn->constScanLine(y));
        const QRgb *b = reinterpret_cast<const QRgb *>(shown->constScanLine(y));
        for (int x = 0; x < visible.width(); ++x)
            if (qAbs(qRed(a[x]) - qRed(b[x])) > kChannelTolerance || qAbs(qGreen(a[x]) - qGreen(b[x])) > kChannelTolerance ||
                qAbs(qBlue(a[x]) - qBlue(b[x])) > kChannelTolerance)
                ++different;
    }
    *detail = QStringLiteral("%1: %2 of %3 pixels differ").arg(what).arg(different).arg(visible.width() * visible.height());
    return different <= kDifferentPixelsAllowed;
}

// The screen may lag behind the widgets, so the comparison is repeated until it matches or the
// settling time is over. A lasting mismatch is noted and does not throw.
void Rig::expectPainted(const QString &what)
{
    QElapsedTimer waited;
    waited.start();
    QString detail;
    QImage drawn, shown;
    QRect area;
    while (true) {
        // This loop does not use waitUntil and so has to look after the programs itself.
        checkAlive();
        if (compareOnce(what, &detail, &drawn, &shown, &area))
            return;
        if (waited.elapsed() > limit(kSettleMs))
            break;
        pause(250);
    }
    // The number of files already there makes the names unique and keeps them in the order in
    // which they were taken.
    const QString stem = QStringLiteral("%1-%2").arg(_output.entryList(QDir::Files).size()).arg(QString(what).replace(QLatin1Char(' '), QLatin1Char('-')));
    const QString shownPath = _output.filePath(stem + QStringLiteral("-x-server.png"));
    const QString drawnPath = _output.filePath(stem + QStringLiteral("-widgets.png"));
    // step subtracts this from its time.
    _settlingMs += waited.elapsed();
    shown.save(shownPath);
    drawn.save(drawnPath);
    // Input reaches the widgets whatever the screen shows, so the journey goes on and fails at its end
    // with every picture that differed.
    const QString fault = QStringLiteral("in \"%1\" the X server does not show what the widgets draw (%2, area %3,%4 %5x%6).\n  X server: %7\n  widgets:  %8")
                              .arg(_currentStep, detail).arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height()).arg(shownPath, drawnPath);
    qWarning().noquote() << "[journey]" << fault;
    _pixelFaults << fault;
}

// Call it at the end of a journey: picture faults noted on the way turn into a failure here,
// unless a failing step has already reported them.
void Rig::finish()
{
    if (!_pixelFaults.isEmpty())
        fail(_pixelFaults.join(QLatin1Char('\n')));
}

void Rig::saveScreens(const QString &why)
{
    // A failure before there is a display leaves nothing to picture.
    if (!_display)
        return;
    const QString stem = _output.filePath(QStringLiteral("%1-%2").arg(why, QString(_currentStep).replace(QLatin1Char(' '), QLatin1Char('-'))));
    screenImage(QRect(QPoint(0, 0), _screen)).save(stem + QStringLiteral("-x-server.png"));
    qInfo().noquote() << "[journey] the screen when it failed:" << stem + QStringLiteral("-x-server.png");
}

// Presses at one point and moves to the other in equal steps, so that the application sees a
// movement and not a jump. With hold the button stays down, and the caller has to end the drag
// with release.
void Rig::drag(QPoint from, QPoint to, int steps, bool hold)
{
    XTestFakeMotionEvent(_display, -1, from.x(), from.y(), CurrentTime);
    XSync(_display, False);
    pause(40);
    XTestFakeButtonEvent(_display, 1, True, CurrentTime);
    XSync(_display, False);
    pause(30);
    for (int step = 1; step <= steps; ++step) {
        // From 0 to 100 in 10 steps this gives 10, 20 and so on; the last step lands exactly on
        // the target.
        const QPoint at = from + (to - from) * step / steps;
        XTestFakeMotionEvent(_display, -1, at.x(), at.y(), CurrentTime);
        XSync(_display, False);
        pause(16);
    }
    if (!hold)
        release(to);
}

// Moves to the point first, so the button comes up there even if the drag stopped elsewhere.
void Rig::release(QPoint at)
{
    XTestFakeMotionEvent(_display, -1, at.x(), at.y(), CurrentTime);
    XTestFakeButtonEvent(_display, 1, False, CurrentTime);
    XSync(_display, False);
    pause(40);
}

QString Rig::saveScreen(const QString &file)
{
    const QString path = _output.filePath(file);
    screenImage(QRect(QPoint(0, 0), _screen)).save(path);
    return path;
}

int Rig::printJobs() const
{
    // One .bin file is counted as one job. The folder is new for each rig and is not emptied on
    // the way, so the number is the total so far.
    return QDir(_printsDir).entryList({QStringLiteral("*.bin")}, QDir::Files).size();
}

QStringList Rig::jobPictures() const
{
    QStringList pictures;
    const QDir dir(_printsDir);
    // Sorted by name, so the order does not depend on the file system.
    for (const QString &file : dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name))
        pictures << dir.filePath(file);
    return pictures;
}

// Waits for a total, not for new jobs: to wait for one more, pass printJobs() + 1 as read before
// printing. More jobs than asked for also satisfy it.
void Rig::waitForJobs(int count)
{
    waitUntil(QStringLiteral("%1 print jobs").arg(count), [&] { return printJobs() >= count; });
}

// Sends a request as another device would and returns the parsed answer. A null body is sent as an
// empty one.
Json Rig::http(const QByteArray &method, const QString &path, const Json &body, const QString &token)
{
    QNetworkAccessManager network;
    // Straight to the back end, as another device reaches it, whether or not the till can.
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(_serverBackPort).arg(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply *reply = network.sendCustomRequest(request, method,
                                                     body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()));
    // Runs the event loop that the reply needs to make progress, and notices a back end that dies
    // meanwhile.
    waitUntil(QStringLiteral("%1 %2").arg(QString::fromLatin1(method), path), [reply] { return reply->isFinished(); });
    const QByteArray answer = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    const Json parsed = Json::parse(answer.toStdString(), nullptr, false);
    // A status outside 200 to 299 fails, and so does an answer that is not JSON, an empty one
    // included. Without any answer the status is 0 and ends here too.
    if (status / 100 != 2 || parsed.is_discarded())
        fail(QStringLiteral("%1 %2 answered %3: %4").arg(QString::fromLatin1(method), path).arg(status).arg(QString::fromUtf8(answer)));
    return parsed;
}

QString Rig::ownerToken()
{
    return tokenOf(QStringLiteral("owner@plattera.test"), QStringLiteral("plattera1234"));
}

QString Rig::tokenOf(const QString &email, const QString &password)
{
    const Json answer = http("POST", QStringLiteral("/login"),
                             Json{{"email", email.toStdString()}, {"password", password.toStdString()}});
    // The token sits under the session wherever the reply nests it.
    std::function<QString(const Json &)> findToken = [&](const Json &value) -> QString {
        // Searches depth first: a token at this level wins over deeper ones, and otherwise the
        // first one found in a member is taken. Arrays are not searched.
        if (value.is_object()) {
            if (value.contains("access_token") && value["access_token"].is_string())
                return QString::fromStdString(value["access_token"].get<std::string>());
            for (const auto &item : value.items())
                if (const QString token = findToken(item.value()); !token.isEmpty())
                    return token;
        }
        return {};
    };
    const QString token = findToken(answer);
    if (token.isEmpty())
        fail(QStringLiteral("the sign-in of %1 gave no token: %2").arg(email, QString::fromStdString(answer.dump())));
    return token;
}

} // namespace journey
