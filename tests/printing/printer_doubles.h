/*
 * Tests read results straight from the public fields and accessors of these doubles. The loopback
 * listener works through signals on the thread that made it, so a test must run the event loop
 * before a job shows up in its list. The private scheduler's queues forward to such a listener by
 * its port, so the listener has to exist first and outlive the queue's use. The scripted spooler
 * needs no event loop and guards its job list with a lock instead. Settings that steer the code
 * under test go into the database through one helper that replaces the brand's row.
 */
#pragma once

// Printers for the tests: a loopback listener that takes raw jobs as a network printer does, a private
// CUPS scheduler with raw socket queues pointing at such listeners, and a scripted spooler.
#include "app/data/database_helper.h"
#include "app/printing/windows_printer_service.h"
#include "tests/data/db_test_support.h"
#include "tests/support/test_support.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>

namespace printing_test {

// The brand whose printer settings row the tests write.
inline const QString kBrand = QStringLiteral("b1");

// Writes kBrand's printer settings row with just these columns.
inline void writeRow(const QString &columns, const QString &values)
{
    // The insert fails on a database where the table was never made, so its creation is awaited
    // first.
    testing::await(app::DatabaseHelper::instance().ensurePrinterSettingsTable());
    // Both strings are pasted into the SQL as they are, so a caller quotes its own text values.
    // The literal b1 has to stay equal to kBrand.
    dbtest::query(("INSERT OR REPLACE INTO printer_settings (brand_id, " + columns + ") VALUES ('b1', " + values + ")")
                      .toStdString());
}

// Listens on 127.0.0.1 and keeps every connection's bytes as one job once the peer closes.
class LoopbackPrinter : public QObject {
public:
    // Starts listening at once; port() is meaningful from then on.
    LoopbackPrinter()
    {
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting peers, hence the loop until
            // none is left.
            while (QTcpSocket *socket = _server.nextPendingConnection()) {
                ++connections;
                // Both handlers below share this buffer, which lives until the socket and its
                // connections are gone.
                auto job = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [socket, job] { job->append(socket->readAll()); });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket, job] {
                    // Picks up bytes still unread when the peer closed. A peer that sent nothing
                    // still adds an empty job.
                    job->append(socket->readAll());
                    jobs << *job;
                    socket->deleteLater();
                });
            }
        });
        // Port 0 lets the system pick a free port, so test programs running side by side do not
        // collide.
        _server.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return _server.serverPort(); }

    QList<QByteArray> jobs;
    int connections = 0; // accepted, a job's end or not
    QTcpServer _server;
};

// A spooler whose printers, default and answers a test sets; records the jobs it was given. Its calls come
// from worker threads.
class ScriptedSpooler : public app::WindowsPrinterService::Backend {
public:
    // Set these four fields before worker threads use the spooler: the lock covers only the job
    // list.
    QStringList installed;
    std::optional<QString> defaultName;
    bool accepts = true;
    int delayMs = 0;

    bool printRaw(const QString &printerName, const QByteArray &bytes, QString &error) override
    {
        // The delay comes before the lock, so a slow job does not block jobs() or another thread's
        // job.
        if (delayMs > 0)
            QThread::msleep(ulong(delayMs));
        QMutexLocker lock(&_lock);
        // A refused job is recorded too, so a test can count attempts as well as successes.
        _jobs << qMakePair(printerName, bytes);
        if (!accepts)
            error = QStringLiteral("refused");
        return accepts;
    }
    QStringList installedPrinters() override { return installed; }
    std::optional<QString> defaultPrinter() override { return defaultName; }

    QList<QPair<QString, QByteArray>> jobs() const
    {
        // Returns a copy made under the lock, so the caller can walk it while workers add more.
        QMutexLocker lock(&_lock);
        return _jobs;
    }

private:
    mutable QMutex _lock;
    QList<QPair<QString, QByteArray>> _jobs;
};

// A CUPS scheduler of the test's own, in a temporary folder, reached through a local socket: it never
// touches the system's printers. CUPS_SERVER points at it while it lives.
class PrivateCups {
public:
    // Empty when it runs, else why not (the test then skips with it).
    QString start()
    {
        const QString cupsd = findProgram(QStringLiteral("cupsd"));
        _lpadmin = findProgram(QStringLiteral("lpadmin"));
        if (cupsd.isEmpty() || _lpadmin.isEmpty())
            return QStringLiteral("cupsd or lpadmin not installed (scripts/setup installs cups)");
        if (!QFile::exists(QStringLiteral("/usr/lib/cups/backend/socket")))
            return QStringLiteral("the CUPS socket backend is not installed");
        if (!_dir.isValid())
            return QStringLiteral("no temporary folder");
        // QTemporaryDir opens its folder to the owner only. Mode 755 lets processes under another
        // account reach the files and the socket.
        QFile::setPermissions(_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                               QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        const QDir root(_dir.path());
        // These names must match the paths written to cups-files.conf below.
        for (const char *sub : {"spool", "cache", "state", "tmp", "log", "ppd"})
            root.mkpath(QString::fromLatin1(sub));
        _socket = root.filePath(QStringLiteral("cups.sock"));
        write(root.filePath(QStringLiteral("cupsd.conf")),
              "Listen " + _socket.toUtf8() +
                  "\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
        const QByteArray path = _dir.path().toUtf8();
        write(root.filePath(QStringLiteral("cups-files.conf")),
              "ServerRoot " + path + "\nRequestRoot " + path + "/spool\nCacheDir " + path + "/cache\nStateDir " + path +
                  "/state\nTempDir " + path + "/tmp\nErrorLog " + path + "/log/error_log\nAccessLog " + path +
                  "/log/access_log\nPageLog " + path + "/log/page_log\nSandboxing Relaxed\nFileDevice No\n");
        _daemon.setProgram(cupsd);
        // With -f the scheduler stays in the foreground, so _daemon is the real process and the
        // destructor can stop it.
        _daemon.setArguments({QStringLiteral("-f"), QStringLiteral("-c"), root.filePath(QStringLiteral("cupsd.conf")),
                              QStringLiteral("-s"), root.filePath(QStringLiteral("cups-files.conf"))});
        _daemon.setProcessChannelMode(QProcess::MergedChannels);
        _daemon.start();
        if (!_daemon.waitForStarted(5000))
            return QStringLiteral("cupsd did not start: ") + _daemon.errorString();
        QElapsedTimer clock;
        clock.start();
        // A started process is not yet a listening one. Polls for the socket every 50 ms for up to
        // 10 seconds, and gives up early when the daemon exits.
        while (!QFile::exists(_socket) && clock.elapsed() < 10000 && _daemon.state() == QProcess::Running)
            QThread::msleep(50);
        if (!QFile::exists(_socket))
            return QStringLiteral("cupsd did not open its socket: ") + QString::fromUtf8(_daemon.readAll()) +
                   log();
        // Set only after the socket exists, so a failed start leaves the variable alone.
        qputenv("CUPS_SERVER", _socket.toUtf8());
        return {};
    }

    ~PrivateCups()
    {
        // Asks politely first and kills after 5 seconds. This runs before the members go, so the
        // folder is removed after the daemon has stopped.
        if (_daemon.state() != QProcess::NotRunning) {
            _daemon.terminate();
            if (!_daemon.waitForFinished(5000)) {
                _daemon.kill();
                _daemon.waitForFinished(2000);
            }
        }
        qunsetenv("CUPS_SERVER");
    }

    // A raw queue whose device is the printer listening on `port`.
    bool addRawQueue(const QString &name, quint16 port)
    {
        // The -E must follow -p: there it enables the queue and lets it accept jobs, while before
        // -p it asks for encryption. No driver is named, which keeps the queue raw.
        return lpadmin({QStringLiteral("-p"), name, QStringLiteral("-v"),
                        QStringLiteral("socket://127.0.0.1:%1").arg(port), QStringLiteral("-E")});
    }
    bool setDefault(const QString &name) { return lpadmin({QStringLiteral("-d"), name}); }
    bool removeQueue(const QString &name) { return lpadmin({QStringLiteral("-x"), name}); }

    QString log() const
    {
        QFile file(QDir(_dir.path()).filePath(QStringLiteral("log/error_log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    static QString findProgram(const QString &name)
    {
        QString found = QStandardPaths::findExecutable(name);
        // The sbin folders are often not on an ordinary user's PATH.
        if (found.isEmpty())
            found = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        return found;
    }

    static void write(const QString &path, const QByteArray &text)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }

    bool lpadmin(QStringList arguments)
    {
        // Prepended in reverse, giving "-h <socket>" ahead of the caller's arguments, so the
        // command goes to the private scheduler.
        arguments.prepend(_socket);
        arguments.prepend(QStringLiteral("-h"));
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(_lpadmin, arguments);
        // A program that cannot start, or runs past 10 seconds, also ends here.
        if (!process.waitForFinished(10000) || process.exitCode() != 0) {
            qWarning().noquote() << "lpadmin" << arguments.join(QLatin1Char(' ')) << "failed:" << process.readAll();
            return false;
        }
        return true;
    }

    // Kept short because a local socket's path is limited to about a hundred bytes; with
    // /cups.sock added this one has 35.
    QTemporaryDir _dir{QStringLiteral("/tmp/plattera-cups-XXXXXX")};
    QString _socket;
    QString _lpadmin;
    QProcess _daemon;
};

} // namespace printing_test
