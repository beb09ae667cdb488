#pragma once

#include <QObject>
#include <QPointer>

class QLocalServer;
class QLocalSocket;
class QWidget;

namespace app {

// Lets an end-to-end test driver see what the window shows: where a widget is on screen, what it says,
// the window as its widgets draw it, the open dialogs and the current page. It answers one JSON object
// per line on the local socket that PLATTERA_AUTOMATION_SOCKET names, readable by this user only, and
// never exists without that variable. It only reads: the driver's input comes through the display.
class AutomationProbe : public QObject {
public:
    static constexpr const char *socketVariable = "PLATTERA_AUTOMATION_SOCKET";

    // Starts the probe over `root` when the variable is set; does nothing otherwise.
    static void installFromEnvironment(QWidget *root);

    AutomationProbe(QWidget *root, QObject *parent);
    // False, with the path left as it is, when the name is a path holding anything but a socket.
    bool listen(const QString &name);

private:
    void take(QLocalSocket *socket);
    QByteArray answer(const QByteArray &line) const;

    QPointer<QWidget> _root;
    QLocalServer *_server;
};

} // namespace app
