/*
 * Starts two helper programs with port 0, reads from their output which port each one got, and
 * connects there to prove the number is real. Both tests go through portItSays, which keeps
 * appending to the caller's buffer until a pattern matches, so a later search can still find a
 * line that arrived together with an earlier one. The devserver must answer over HTTP and accept a
 * realtime connection; the print listener must turn one connection's bytes into one file.
 */
#include "app/session/http_request.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Reads a started program's output until `said` (the port its one capture) shows in it; 0 when the program
// ends or says nothing in time, what it said then in `output`.
quint16 portItSays(QProcess &process, const QRegularExpression &said, QByteArray *output)
{
    const QDeadlineTimer deadline(testing::detail::awaitLimit());
    for (;;) {
        *output += process.readAllStandardOutput();
        const QRegularExpressionMatch match = said.match(QString::fromUtf8(*output));
        if (match.hasMatch())
            return match.captured(1).toUShort();
        // Comes after the search, so a line already read from a program that has since ended still
        // counts.
        if (deadline.hasExpired() || process.state() != QProcess::Running) {
            *output += process.readAllStandardError();
            return 0;
        }
        // Short waits of 100 ms keep a silent program from holding the loop much past the
        // deadline.
        process.waitForReadyRead(100);
    }
}

} // namespace

// The stand-in programs started on port 0, as the journeys start them: each takes a port the system
// gives, keeps it, and says which.
class TestStandInPorts : public QObject {
    Q_OBJECT

private slots:
    void devserverAnswersOnThePortItSays()
    {
        QProcess server;
        QByteArray output;
        const QStringList arguments{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--realtime-port"),
                                    QStringLiteral("0")};
        server.start(QStringLiteral(PLATTERA_DEVSERVER_EXE), arguments);
        QVERIFY(server.waitForStarted());
        const quint16 port =
            portItSays(server, QRegularExpression(QStringLiteral("devserver listening on http://127\\.0\\.0\\.1:(\\d+)")), &output);
        QVERIFY2(port != 0, output.constData());
        const quint16 realtime =
            portItSays(server, QRegularExpression(QStringLiteral("realtime listening on ws://127\\.0\\.0\\.1:(\\d+)")), &output);
        // Two listeners on one address cannot share a port, so equal numbers would mean that one
        // of them is misreported.
        QVERIFY2(realtime != 0 && realtime != port, output.constData());

        app::HttpRequest request;
        request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/health").arg(port));
        request.timeout = std::chrono::seconds(10);
        QCOMPARE(testing::await(app::sendHttpRequest(std::move(request))).statusCode, 200);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, realtime);
        QVERIFY(socket.waitForConnected(int(testing::detail::awaitLimit().count())));
    }

    void printListenerTakesJobsOnThePortItSays()
    {
        // Declared before the process so that it is destroyed after it: QProcess kills the program
        // first, then the folder is removed.
        QTemporaryDir out;
        QProcess printer;
        QByteArray output;
        printer.start(QStringLiteral(PLATTERA_PRINT_LISTENER_EXE),
                      {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--out"), out.path()});
        QVERIFY(printer.waitForStarted());
        const quint16 port = portItSays(printer, QRegularExpression(QStringLiteral("printer on 127\\.0\\.0\\.1:(\\d+)")), &output);
        QVERIFY2(port != 0, output.constData());

        QTcpSocket job;
        job.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(job.waitForConnected(int(testing::detail::awaitLimit().count())));
        job.write("receipt\n");
        job.disconnectFromHost();
        // The close may already be complete, and waitForDisconnected does not succeed on an
        // unconnected socket, so the state is looked at first.
        QVERIFY(job.state() == QAbstractSocket::UnconnectedState ||
                job.waitForDisconnected(int(testing::detail::awaitLimit().count())));
        // Another process writes the file at a moment the test cannot see, so the folder is
        // polled.
        QTRY_COMPARE_WITH_TIMEOUT(QDir(out.path()).entryList({QStringLiteral("*.bin")}, QDir::Files).size(), qsizetype(1),
                                  int(testing::detail::awaitLimit().count()));
    }
};

PLATTERA_TEST_MAIN(TestStandInPorts)
#include "tst_stand_in_ports.moc"
