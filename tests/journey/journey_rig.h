#pragma once

#include "engine/json.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QProcess>
#include <QRect>
#include <QSet>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <stdexcept>

class QLocalSocket;
class QRegularExpression;
class QTcpServer;
class QTcpSocket;
class QThread;
struct _XDisplay;

namespace journey {

// A loopback port the system gave, held from construction to destruction: bound, so no other program's
// listener and no outgoing connection takes it, and refusing connections except while a socket made by
// listen() is open on it.
class HeldPort {
public:
    HeldPort();
    ~HeldPort();
    HeldPort(const HeldPort &) = delete;
    HeldPort &operator=(const HeldPort &) = delete;
    quint16 port() const { return _port; }
    // A new socket listening on the port beside the holder, or -1; whoever takes it closes it.
    qintptr listen() const;

private:
    int _holder = -1;
    quint16 _port = 0;
};

// A loopback port in front of another, on a thread of its own: closed, the back end behind it looks
// down to the application (connections refused, open ones cut) while it keeps what it holds in memory.
// The port is its own from the start, closed or open. It can also hold the back end's answers to one path
// back from the application until it is told to let them go: an answer that comes late, whenever the
// journey wants it.
class Gate : public QObject {
public:
    Gate();
    ~Gate() override;
    quint16 port() const { return _front.port(); }
    // Where it carries the connections it takes from now on.
    void setBackPort(quint16 backPort);
    // False when it could not open.
    bool setOpen(bool open);

    // From now on the answers to requests for `path` (any method and query) wait in the gate.
    void hold(const QByteArray &path);
    // The answers to `path` that have come from the back end and wait for the application.
    int heldAnswers(const QByteArray &path);
    // How many held requests for `path` the application has given up on (its connection closed) so far.
    int givenUp(const QByteArray &path);
    struct Released {
        int answers = 0;      // given to the application
        qint64 longestMs = 0; // the longest an application waited for one
    };
    // Gives the held answers to the application and lets the later ones through.
    Released release(const QByteArray &path);

private:
    struct Link;
    bool openNow(bool open);
    // Joins an application's connection to one of its own to the back end.
    void carry(QTcpSocket *client);

    HeldPort _front;
    quint16 _back = 0;
    QThread *_thread;
    QTcpServer *_server = nullptr;
    QSet<QByteArray> _holds;
    QList<Link *> _links;
    QHash<QByteArray, int> _givenUp;
};

// Why a journey stopped; the message names the step and what was seen.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The shipped programs as a user meets them: an X server (Xvfb) of a given size, the stand-in back end,
// the stand-in network printer and the application in fresh home and data folders. Input goes through
// the X server (XTest); what the window shows is read from the application's automation probe and from
// the X server's own pixels. Everything it starts it stops when it goes.
class Rig {
public:
    // How long one wait may take by default, before stretching (see limit()).
    static constexpr int kWaitLimitMs = 20000;
    // A wait's limit on this machine: `ms`, stretched by PLATTERA_TEST_AWAIT_S over its default of 30 s
    // (the setting that gives testing::await more time on a loaded machine), never shortened.
    static int limit(int ms);

    Rig(const QString &name, QSize screen);
    ~Rig();

    // The back end and the printer take ports the system gives them and say which in their logs.
    void startServer();
    // The back end unreachable and reachable again, its memory (sessions, synced sales) kept.
    void setServerReachable(bool reachable);
    // The back end's answers to `path` held back from the application, counted and let go (see Gate).
    void holdAnswers(const QString &path);
    int heldAnswers(const QString &path);
    int givenUp(const QString &path);
    Gate::Released releaseAnswers(const QString &path);
    void startPrinter();
    // A session bus and a key store on it (gnome-keyring, its login keyring made and unlocked), in this
    // journey's home: the application started after it keeps its session there, as a shop's till does.
    // Without it the application finds no bus and keeps the session in memory only.
    void startKeychain();
    void startApp();
    // Closes the window as a window manager would (WM_DELETE_WINDOW) and waits for a clean exit.
    void quitApp();
    // Sends the application `signalNumber` at once, as a system shutdown or a service manager does (SIGTERM),
    // and waits for a clean exit.
    void stopApp(int signalNumber);
    // The application's data folder (XDG_DATA_HOME): its database and preferences are below it.
    QString dataHome() const;

    // One step of the journey: fails when it throws or when any process died. Its time is logged, never
    // judged: each wait inside it has its own limit.
    void step(const QString &name, const std::function<void()> &body);

    // The probe.
    Json ask(const Json &request);
    Json state() { return ask(Json{{"cmd", "state"}}); }
    // The shown widgets with this object name (and this text, when given).
    Json widgets(const QString &name, const QString &text = {});
    // Waits until a widget with this name (and text) can be pressed: shown, enabled, nothing over it.
    Json waitForWidget(const QString &name, const QString &text = {}, int ms = kWaitLimitMs);
    void waitGone(const QString &name);
    // Waits until the top open dialog's content is `name` (empty: no dialog open) and its opening is over.
    void waitForDialog(const QString &name);
    // Waits until no dialog shows `name` any more (one below it may stay open).
    void waitForDialogGone(const QString &name);
    // The content of the top open dialog; empty when none is open.
    QString topDialog();
    QString route() { return QString::fromStdString(state().value("route", std::string())); }
    void waitForRoute(const QString &route);
    QString textOf(const QString &name);

    // Input through the X server.
    void click(const Json &widget);
    void clickWidget(const QString &name, const QString &text = {});
    // Two clicks at one place within the double-click time, as a hurried hand gives them.
    void doubleClick(const Json &widget);
    void doubleClickWidget(const QString &name);
    // Turns the mouse wheel over `over` until the widget `name` is on screen.
    void scrollToWidget(const QString &name, const QString &over);
    void wheelDown(const QString &over);
    // Clicks a text field and waits until it has the keyboard, so no typed key is lost.
    void focusField(const QString &name);
    void clickCell(const QString &productName);
    void type(const QString &ascii);
    // A quick typist's keys, about 60 ms apart as the X server spaces them (`xdotool type --delay 120`); a
    // tab in the text is the Tab key, a newline the Enter key.
    void typeQuickly(const QString &ascii);
    // A person's roll and their Enter: keys 35 ms apart, each held 60-120 ms so that two are down at once, as
    // fingers roll them, and the Enter `enterAfterMs` after the last press. Keys with no Shift, none twice in
    // a row.
    void typeRolled(const QString &ascii, unsigned long enterAfterMs);
    void pressKey(const char *keysymName);
    // A USB scanner's code and Enter: the X server spaces the keys a few milliseconds apart by its own clock,
    // whatever this process is doing meanwhile.
    void scan(const QString &code, unsigned long enterAfterMs = 5);

    // The window's pixels on the X server must be what its widgets draw; retried while it settles. A
    // difference is kept (both pictures saved) and fails the journey at finish().
    void expectPainted(const QString &what);
    // Fails with the differences seen, if any.
    void finish();

    // The stand-in printer's jobs: their count and decoded pictures.
    int printJobs() const;
    QStringList jobPictures() const;
    void waitForJobs(int count);

    // The back end, as a customer's phone or the owner's browser reaches it.
    Json http(const QByteArray &method, const QString &path, const Json &body = Json(), const QString &token = {});
    QString ownerToken();
    // A session token of the account, signed in on the back end beside the application.
    QString tokenOf(const QString &email, const QString &password);

    qint64 elapsedMs() const { return _clock.elapsed(); }
    // Where the shipped programs are, and a folder of this journey's own for what a step writes.
    QString binDir() const { return _bin; }
    QString outputDir() const { return _output.path(); }

    // Waits, processing events, until `ready` returns true; fails naming `what` when limit(ms) has passed.
    void waitUntil(const QString &what, const std::function<bool()> &ready, int ms = kWaitLimitMs);
    void reportDisplayLost();
    // The whole X screen into the output folder.
    void saveScreens(const QString &why);

    // A drag with the left button through the X server, as a finger on a touch screen gives it: down at
    // `from`, `steps` moves a frame apart to `to`, and up there unless `hold`; `release` lets go later.
    void drag(QPoint from, QPoint to, int steps = 12, bool hold = false);
    void release(QPoint at);
    QSize screenSize() const { return _screen; }
    // The whole X screen as the X server shows it, saved as `file` in the output folder; its path.
    QString saveScreen(const QString &file);

private:
    // One character's keys (with Shift where it needs it), the first `delay` ms after the keys before.
    void fakeChar(QChar c, unsigned long delay);
    // Waits until a widget with this name (and text) can be pressed and has stopped moving.
    Json restingWidget(const QString &name, const QString &text = {});
    // The pointer moved to the widget's centre.
    void pointAt(const Json &widget);
    void startDisplay();
    // The port the program `name` says it listens on, in its log after `from` (its size before the start):
    // `said` with the port as its one capture. Fails when the program ends first or says nothing in time.
    quint16 portFromLog(const QString &name, qint64 from, const QRegularExpression &said);
    qint64 logSize(const QString &name) const;
    QProcess *launch(const QString &name, const QString &program, const QStringList &arguments,
                     const QProcessEnvironment &environment);
    QProcessEnvironment homeEnvironment() const;
    void checkAlive();
    // Waits until the application, no longer watched, has ended, and fails unless it ended with exit code 0.
    void expectCleanExit(QPointer<QProcess> app);
    void stop(QPointer<QProcess> &process);
    QString logTail(const QString &name) const;
    QImage screenImage(const QRect &area);
    bool compareOnce(const QString &what, QString *detail, QImage *drawn, QImage *shown, QRect *area);

    QString _name;
    QSize _screen;
    QTemporaryDir _home;
    QDir _output;
    QElapsedTimer _clock;
    QString _bin;
    QString _currentStep;
    QStringList _pixelFaults;
    qint64 _settlingMs = 0;

    QPointer<QProcess> _xvfb;
    QPointer<QProcess> _server;
    QPointer<QProcess> _printer;
    QPointer<QProcess> _app;
    QPointer<QProcess> _bus;
    QPointer<QProcess> _keyring;
    QString _busAddress;
    QList<QPointer<QProcess>> _started;
    _XDisplay *_display = nullptr;
    QString _displayName;
    std::unique_ptr<QLocalSocket> _probe;
    QString _probePath;
    quint16 _serverBackPort = 0;
    std::unique_ptr<Gate> _serverGate;
    std::unique_ptr<Gate> _realtimeGate;
    quint16 _printerPort = 0;
    // Where the application prints when no printer was started: a port nothing listens on.
    std::unique_ptr<HeldPort> _noPrinter;
    QString _printsDir;
    int _launches = 0;
};

} // namespace journey
