// Runs the real host program against a probe app module, as a user's shell would start it.
#include <QtTest>

class TestHostProcess : public QObject {
    Q_OBJECT

    // A folder with the host executable and, when given, data/app.so.
    QString layOut(QTemporaryDir &dir, bool withModule)
    {
        const QString exe = dir.filePath(QStringLiteral("platteraapp"));
        QFile::copy(QStringLiteral(PLATTERA_HOST_EXE), exe);
        QFile(exe).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (withModule) {
            QDir(dir.path()).mkpath(QStringLiteral("data"));
            QFile::copy(QStringLiteral(PROBE_MODULE), dir.filePath(QStringLiteral("data/app.so")));
        }
        return exe;
    }

    int runShell(const QString &command, const QString &out, const QStringList &extraEnv = {})
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("PLATTERA_PROBE_OUT"), out);
        for (const QString &pair : extraEnv)
            env.insert(pair.section('=', 0, 0), pair.section('=', 1));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
        if (!process.waitForFinished(30000)) {
            process.kill();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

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
        QCOMPARE(read(out + QStringLiteral(".args")), QStringLiteral("first\ntwo words\n"));
        const QString report = read(out);
        QVERIFY2(report.contains(QStringLiteral("visible=1\n")), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("title=platteraapp\n")), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("geometry=10,10 1280x720\n")), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("view=1280x720\n")), qPrintable(report));
    }

    void withoutTheAppModuleTheHostExitsWithOneAndShowsNothing()
    {
        QTemporaryDir dir;
        const QString exe = layOut(dir, false);
        const QString out = dir.filePath(QStringLiteral("probe.txt"));
        QCOMPARE(runShell(QStringLiteral("'%1'").arg(exe), out), 1);
        QVERIFY(!QFile::exists(out));
    }
};

QTEST_GUILESS_MAIN(TestHostProcess)
#include "tst_host_process.moc"
