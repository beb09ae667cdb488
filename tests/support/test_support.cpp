/*
 * Helpers that start a loopback devserver, hold a refusing port and drive widgets with synthetic
 * keys. The server and the port both end the program through qFatal when loopback cannot be had,
 * so a caller has no failure to check.
 */
#include "tests/support/test_support.h"

#include <QApplication>
#include <QTcpSocket>
#include <QWidget>
#include <QtTest>

namespace testing {

std::unique_ptr<devserver::DevServer> startDevServer()
{
    auto server = std::make_unique<devserver::DevServer>();
    if (!server->listen(0))
        qFatal("devserver could not listen on loopback");
    return server;
}

RefusingPort::RefusingPort() : _socket(std::make_unique<QTcpSocket>())
{
    // Port 0 lets the system pick a free one; url() reads the choice back from the socket.
    if (!_socket->bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress))
        qFatal("no loopback port to hold: %s", qPrintable(_socket->errorString()));
}

RefusingPort::~RefusingPort() = default;

QByteArray RefusingPort::url() const
{
    return "http://127.0.0.1:" + QByteArray::number(_socket->localPort());
}

QString fixturesDirectory()
{
    return qEnvironmentVariable("PLATTERA_TEST_FIXTURES");
}

void typeKeys(QWidget *widget, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

bool tabStopsOn(QWidget *window, const QWidget *control)
{
    int stops = 0;
    for (QWidget *widget : window->findChildren<QWidget *>())
        stops += (widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled();
    // Enough presses for two rounds wherever the focus starts: 3 stops give 8. The window needs
    // its native handle by now, and a hit leaves the focus on the control.
    for (int i = 0; i < 2 * stops + 2; ++i) {
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
        if (QApplication::focusWidget() == control)
            return true;
    }
    return false;
}

} // namespace testing
