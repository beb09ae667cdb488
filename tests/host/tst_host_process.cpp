// Runs the real host program against a probe app module, as a user's shell would start it.
#include "tests/support/test_main.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <csignal>

// The probe tests lay out a fresh folder, start the host as a separate process and read what the
// probe wrote: the report at PLATTERA_PROBE_OUT and, beside it, files ending in .args, .plugin and
// .ended. These names have to match the ones in the probe module.
class TestHostProcess : public QObject {
    Q_OBJECT

    // A folder with the host executable and, when given, data/app.so.
    QString layOut(QTemporaryDir &dir, bool withModule)
    {
        const QString exe = dir.filePath(QStringLiteral("platteraapp"));
        // A copy, so that the executable's own folder is the temporary one, with the data folder
        // beside it.
        QFile::copy(QStringLiteral(PLATTERA_HOST_EXE), exe);
        QFile(exe).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (withModule) {
            QDir(dir.path()).mkpath(QStringLiteral("data"));
            QFile::copy(QStringLiteral(PROBE_MODULE), dir.filePath(QStringLiteral("data/app.so")));
        }
        return exe;
    }

    // The extra pairs go in last and can therefore replace the values set here.
    static QProcessEnvironment probeEnvironment(const QString &out, const QStringList &extraEnv)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("PLATTERA_PROBE_OUT"), out);
        for (const QString &pair : extraEnv)
            env.insert(pair.section('=', 0, 0), pair.section('=', 1));
        return env;
    }

    // Gives the command's exit code, or -1 when it could not start, crashed or ran past 30
    // seconds; a normal exit never gives -1, so the two cannot be confused.
    int runShell(const QString &command, const QString &out, const QStringList &extraEnv = {})
    {
        QProcess process;
        process.setProcessEnvironment(probeEnvironment(out, extraEnv));
        process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
        if (!process.waitForFinished(30000)) {
            process.kill();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // A missing file reads as empty text, so a report that was never written fails the comparison
    // that follows.
    static QString read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    void argumentsReachTheEntryAndTheWindowShowsOnTheFirstFrame()
    {
        QTemporaryDir dir;
        const QString exe = layOut(dir, true);
        const QString out = dir.filePath(QStringLiteral("probe.txt"));
        // Started from another folder: the data folder is found beside the executable.
        const int code = runShell(QStringLiteral("cd / && '%1' first 'two words'").arg(exe), out);
        QCOMPARE(code, 0);
        // One argument a line: the quoted pair stays together and the program's name is left out.
        QCOMPARE(read(out + QStringLiteral(".args")), QStringLiteral("first\ntwo words\n"));
        const QString report = read(out);
        QVERIFY2(report.contains(QStringLiteral("visible=1\n")), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("title=platteraapp\n")), qPrintable(report));
        // The offscreen platform's screen (800 x 800) is narrower than the window: the window fits it.
        QVERIFY2(report.contains(QStringLiteral("geometry=0,0 800x720\n")), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("view=800x720\n")), qPrintable(report));
    }

    void aPlugInIsLoadedOnItsChannelsFirstCallNotBeforeTheFirstFrame()
    {
        QTemporaryDir dir;
        const QString exe = layOut(dir, true);
        const QString out = dir.filePath(QStringLiteral("probe.txt"));
        QCOMPARE(runShell(QStringLiteral("'%1'").arg(exe), out, {QStringLiteral("PLATTERA_PROBE_PLUGIN=1")}), 0);
        // The probe searches its own memory map for the plug-in's library. It is absent at the
        // first frame (0) and present after the call (1), and the answer between them shows that
        // the call reached the plug-in.
        QCOMPARE(read(out + QStringLiteral(".plugin")), QStringLiteral("before=0\nanswer=true\nafter=1\n"));
    }

    // The system's request to end (a shutdown's or a service manager's SIGTERM, Ctrl+C's SIGINT), once or
    // twice in a row, ends the host as its window's close does: the close, the app released, exit code 0.
    void aStopRequestEndsTheHostAsTheWindowsClose_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<int>("times");
        QTest::newRow("SIGTERM") << int(SIGTERM) << 1;
        QTest::newRow("SIGINT") << int(SIGINT) << 1;
        // The second signal may arrive while the first is still being handled, and must not lead
        // to a second close.
        QTest::newRow("SIGTERM twice") << int(SIGTERM) << 2;
    }

    void aStopRequestEndsTheHostAsTheWindowsClose()
    {
        QFETCH(int, signalNumber);
        QFETCH(int, times);
        QTemporaryDir dir;
        const QString exe = layOut(dir, true);
        const QString out = dir.filePath(QStringLiteral("probe.txt"));
        QProcess host;
        // Ten minutes is far longer than the waits below, so the probe's own timer cannot be what
        // closes the window.
        host.setProcessEnvironment(probeEnvironment(out, {QStringLiteral("PLATTERA_PROBE_HOLD_MS=600000")}));
        host.start(exe, {});
        QVERIFY(host.waitForStarted());
        // The first frame: the event loop runs the app.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 15000);
        for (int i = 0; i < times; ++i)
            QCOMPARE(::kill(pid_t(host.processId()), signalNumber), 0);
        const bool ended = host.waitForFinished(30000);
        // A failed check leaves the test at once, so a host that did not end is killed before the
        // checks.
        if (!ended)
            host.kill();
        QVERIFY(ended);
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        QCOMPARE(host.exitCode(), 0);
        // The exact text matters: one close, even after two signals, and then the teardown.
        QCOMPARE(read(out + QStringLiteral(".ended")), QStringLiteral("close\nteardown\n"));
    }

    void withoutTheAppModuleTheHostExitsWithOneAndShowsNothing()
    {
        QTemporaryDir dir;
        const QString exe = layOut(dir, false);
        const QString out = dir.filePath(QStringLiteral("probe.txt"));
        // A crash or a hang would give another value, so 1 is the host's own exit code.
        QCOMPARE(runShell(QStringLiteral("'%1'").arg(exe), out), 1);
        QVERIFY(!QFile::exists(out));
    }

    // The real app module, with its data folder beside the host: a session of its own that talks to a
    // back end in this test.
    static QProcessEnvironment appEnvironment(const QString &home, quint16 backEndPort)
    {
        QProcessEnvironment env = probeEnvironment(QString(), {});
        env.insert(QStringLiteral("HOME"), home);
        // Each variable points to a folder of its own name under the temporary home, which keeps
        // the app away from the user's settings and data.
        for (const char *dir : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QString::fromLatin1(dir), home + QLatin1Char('/') + QString::fromLatin1(dir));
        // No bus can be reached at this address, so the app stays off the user's session bus.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        env.insert(QStringLiteral("PLATTERA_API_BASE_URL"), QStringLiteral("http://127.0.0.1:%1").arg(backEndPort));
        return env;
    }

    // The module shows its splash, then loads the application library, whose start-up asks the back end
    // for the app's status.
    void theAppModuleStartsTheApplicationAfterItsSplash()
    {
        QTemporaryDir dir;
        const QString exe = layOut(dir, false);
        // The layout was made without a module, so the name "data" is still free for the link.
        QVERIFY(QFile::link(QStringLiteral(PLATTERA_DATA_DIR), dir.filePath(QStringLiteral("data"))));
        QTcpServer backEnd;
        QVERIFY(backEnd.listen(QHostAddress::LocalHost));
        QProcess host;
        host.setProcessEnvironment(appEnvironment(dir.path(), backEnd.serverPort()));
        host.start(exe, {});
        QVERIFY(host.waitForStarted());
        QByteArray requests;
        QList<QTcpSocket *> sockets;
        QDeadlineTimer deadline(30000);
        // The test runs no event loop, so it polls: up to 50 ms for a connection, then up to 10 ms
        // on each socket. It stops when the request is seen, after 30 seconds, or when the host
        // has ended. Nothing is sent back.
        while (!requests.contains("GET /app-version") && !deadline.hasExpired() &&
               host.state() != QProcess::NotRunning) {
            if (backEnd.waitForNewConnection(50))
                sockets << backEnd.nextPendingConnection();
            for (QTcpSocket *socket : sockets) {
                socket->waitForReadyRead(10);
                // A request may arrive in pieces, so the bytes are gathered and the whole is
                // searched again on each round.
                requests += socket->readAll();
            }
        }
        // Without an event loop the state can be out of date; waiting for 0 ms picks up an exit
        // that has already happened.
        const bool stillRunning = host.state() == QProcess::Running && !host.waitForFinished(0);
        host.kill();
        host.waitForFinished();
        // Read once the process is gone, so the messages of the checks below show its complete
        // error output.
        const QByteArray log = host.readAllStandardError();
        QVERIFY2(requests.contains("GET /app-version"), log.constData());
        QVERIFY2(stillRunning, log.constData());
    }

    void withoutTheApplicationLibraryTheModuleEndsTheProcessWithOne()
    {
        QTemporaryDir dir;
        const QString exe = layOut(dir, false);
        const QDir data(QStringLiteral(PLATTERA_DATA_DIR));
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        QVERIFY(QFile::copy(data.filePath(QStringLiteral("app.so")), dir.filePath(QStringLiteral("data/app.so"))));
        // Only the module and its assets are put in this folder, so the library that the module
        // loads after its splash is absent.
        QVERIFY(QFile::link(data.filePath(QStringLiteral("app_assets")), dir.filePath(QStringLiteral("data/app_assets"))));
        QProcess host;
        // The port needs no listener, since the process is to end before the application starts.
        host.setProcessEnvironment(appEnvironment(dir.path(), 9));
        host.start(exe, {});
        QVERIFY(host.waitForFinished(30000));
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        QCOMPARE(host.exitCode(), 1);
        // A missing module also ends in exit code 1, so the message is what tells the two cases
        // apart.
        QVERIFY(host.readAllStandardError().contains("the application library could not be loaded"));
    }

    void theWindowOnARealDisplayIsScaledByTheScreen_data()
    {
        QTest::addColumn<QString>("scale");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("expected");
        QTest::newRow("96 dpi") << "1" << "2560x1440x24" << "1280x720+10+10";
        // The scale applies to size and position alike: 1280x720 becomes 1920x1080, and the offset
        // of 10 becomes 15.
        QTest::newRow("scale 1.5") << "1.5" << "2560x1440x24" << "1920x1080+15+15";
        QTest::newRow("screen smaller than the window") << "1" << "1024x600x24" << "1024x600+0+0";
    }

    void theWindowOnARealDisplayIsScaledByTheScreen()
    {
        QFETCH(QString, scale);
        QFETCH(QString, screen);
        QFETCH(QString, expected);
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
        if (xvfb.isEmpty() || xwininfo.isEmpty())
            QSKIP("needs Xvfb and xwininfo");

        QProcess server;
        // The display number is read from standard output, so the server's messages must not be
        // mixed into it.
        server.setProcessChannelMode(QProcess::SeparateChannels);
        // -displayfd 1: the server picks a free display and prints its number.
        server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), screen, QStringLiteral("-nolisten"),
                            QStringLiteral("tcp")});
        QVERIFY(server.waitForReadyRead(10000));
        // The line holds just the number: "5" becomes ":5".
        const QString display = QStringLiteral(":") + QString::fromLatin1(server.readLine().trimmed());

        QTemporaryDir dir;
        const QString exe = layOut(dir, true);
        const QString out = dir.filePath(QStringLiteral("probe.txt"));
        QProcess host;
        QProcessEnvironment env = probeEnvironment(
            out, {QStringLiteral("PLATTERA_PROBE_HOLD_MS=20000"), QStringLiteral("QT_SCALE_FACTOR=") + scale});
        // Replaces the offscreen platform that probeEnvironment has set, so this has to come after
        // it.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display);
        host.setProcessEnvironment(env);
        host.start(exe, {});
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 15000);

        QProcess info;
        info.setProcessEnvironment(env);
        info.start(xwininfo, {QStringLiteral("-root"), QStringLiteral("-children")});
        QVERIFY(info.waitForFinished(5000));
        // The mapped top-level window carries the class pair; Qt's 1x1 group leader does not.
        QStringList windows;
        for (const QString &line : QString::fromUtf8(info.readAllStandardOutput()).split('\n'))
            if (line.contains(QStringLiteral("(\"platteraapp\" \"platteraapp\")")))
                windows << line.simplified().section(' ', -2, -2);
        // Both processes are stopped before the comparison, which leaves the test when it fails;
        // the host goes first, while its display still exists.
        host.kill();
        host.waitForFinished();
        server.kill();
        server.waitForFinished();
        // Comparing whole lists also fails when no window was found, or more than one.
        QCOMPARE(windows, QStringList{expected});
    }
};

PLATTERA_TEST_GUILESS_MAIN(TestHostProcess)
#include "tst_host_process.moc"
