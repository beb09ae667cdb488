#include "app/core/preferences_store.h"
#include "tests/support/test_main.h"

#include <QProcess>
#include <QtTest>

using app::PreferencesStore;

class TestPreferencesStore : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;

private slots:
    void init() { PreferencesStore::instance().setFilePath(_dir.filePath(QStringLiteral("prefs.json"))); }
    void cleanup()
    {
        if (qEnvironmentVariableIsSet(kExitChildVariable))
            return; // the child ends with its writes pending
        PreferencesStore::instance().flush();
        QFile::remove(_dir.filePath(QStringLiteral("prefs.json")));
    }

    void unsetStaysApartFromFalseZeroAndEmpty()
    {
        auto &prefs = PreferencesStore::instance();
        QVERIFY(!prefs.getBool(QStringLiteral("flag")).has_value());
        prefs.setBool(QStringLiteral("flag"), false);
        prefs.setString(QStringLiteral("text"), QString());
        prefs.setInt(QStringLiteral("count"), 0);
        QCOMPARE(prefs.getBool(QStringLiteral("flag")), std::optional<bool>(false));
        QCOMPARE(prefs.getString(QStringLiteral("text")), std::optional<QString>(QString()));
        QCOMPARE(prefs.getInt(QStringLiteral("count")), std::optional<qint64>(0));
        // A value of another type reads as unset.
        QVERIFY(!prefs.getString(QStringLiteral("flag")).has_value());
    }

    void valuesSurviveAReloadAndRemovalIsPersisted()
    {
        auto &prefs = PreferencesStore::instance();
        QVERIFY(prefs.setString(QStringLiteral("cached_brand_settings_b1"), QStringLiteral("{\"vat\":7}")));
        QVERIFY(prefs.setDouble(QStringLiteral("volume"), 0.5));
        QVERIFY(prefs.setStringList(QStringLiteral("list"), {QStringLiteral("ก"), QStringLiteral("b")}));
        prefs.remove(QStringLiteral("volume"));
        prefs.reload();
        QCOMPARE(*prefs.getString(QStringLiteral("cached_brand_settings_b1")), QStringLiteral("{\"vat\":7}"));
        QCOMPARE(*prefs.getStringList(QStringLiteral("list")), (QStringList{QStringLiteral("ก"), QStringLiteral("b")}));
        QVERIFY(!prefs.containsKey(QStringLiteral("volume")));
    }

    // The file is written only for a change (a type counts: 7 and 7.0 read apart).
    void onlyAChangeIsWrittenAndTheLatestValueLands()
    {
        auto &prefs = PreferencesStore::instance();
        prefs.setString(QStringLiteral("cache"), QStringLiteral("[1,2]"));
        const quint64 writes = prefs.fileWrites();
        QVERIFY(prefs.setString(QStringLiteral("cache"), QStringLiteral("[1,2]")));
        QCOMPARE(prefs.fileWrites(), writes);
        prefs.setInt(QStringLiteral("n"), 7);
        prefs.setDouble(QStringLiteral("n"), 7.0);
        QCOMPARE(prefs.fileWrites(), writes + 2);
        QVERIFY(!prefs.getInt(QStringLiteral("n")));
        for (int i = 0; i < 50; ++i)
            prefs.setInt(QStringLiteral("count"), i);
        QVERIFY(prefs.flush());
        QFile file(_dir.filePath(QStringLiteral("prefs.json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const Json stored = Json::parse(file.readAll().toStdString());
        QCOMPARE(stored["count"], Json(49));
        QCOMPARE(stored["cache"], Json("[1,2]"));
        QVERIFY(stored["n"].is_number_float());
    }

    // A write that fails is not taken for a success: flush() says so, the next change says so at once, and
    // the values are kept and land once the file can be written again.
    void aFailedWriteIsReportedAndTheValuesLandLater()
    {
        auto &prefs = PreferencesStore::instance();
        const QString blocked = _dir.filePath(QStringLiteral("blocked"));
        QVERIFY(QDir().mkpath(blocked)); // a folder where the file should be
        prefs.setFilePath(blocked);
        prefs.setString(QStringLiteral("printer_ip_b1"), QStringLiteral("192.168.1.50"));
        QVERIFY(!prefs.flush());
        QVERIFY(!prefs.setBool(QStringLiteral("sound"), true));
        QVERIFY(!prefs.flush());
        QCOMPARE(prefs.getString(QStringLiteral("printer_ip_b1")), std::optional<QString>(QStringLiteral("192.168.1.50")));

        QVERIFY(QDir(blocked).removeRecursively());
        QVERIFY(!prefs.setBool(QStringLiteral("sound"), false)); // the last write known failed
        QVERIFY(prefs.flush());
        QVERIFY(prefs.setBool(QStringLiteral("sound"), true));
        prefs.reload();
        QCOMPARE(prefs.getString(QStringLiteral("printer_ip_b1")), std::optional<QString>(QStringLiteral("192.168.1.50")));
        QCOMPARE(prefs.getBool(QStringLiteral("sound")), std::optional<bool>(true));
        prefs.flush();
        QFile::remove(blocked);
    }

    // A damaged file starts the store empty, and is moved aside first: the next write cannot destroy it.
    void aDamagedFileIsKeptAsideAndTheStoreStartsEmpty_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("kept");
        QTest::newRow("garbage") << QByteArray("\x89PNG\r\n\x1a\n\0\0garbage", 16) << true;
        QTest::newRow("truncated") << QByteArray("{\n \"printer_ip_b1\": \"192.168.1.50\",\n \"receipt_co") << true;
        QTest::newRow("not a map") << QByteArray("[1, 2, 3]") << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("blank") << QByteArray(" \n") << false;
    }
    void aDamagedFileIsKeptAsideAndTheStoreStartsEmpty()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, kept);
        PreferencesStore::instance().flush();
        QFile file(_dir.filePath(QStringLiteral("prefs.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        auto &prefs = PreferencesStore::instance();
        prefs.reload();
        QVERIFY(prefs.keys().isEmpty());
        QVERIFY(prefs.setBool(QStringLiteral("ok"), true));

        const QString copy = prefs.takeDamagedCopy();
        const QStringList copies = QDir(_dir.path()).entryList({QStringLiteral("prefs-damaged-*.json")});
        QCOMPARE(copies.size(), kept ? 1 : 0);
        QCOMPARE(copy.isEmpty(), !kept);
        if (kept) {
            QCOMPARE(QFileInfo(copy).fileName(), copies.first());
            QFile saved(copy);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QCOMPARE(saved.readAll(), content);
            QVERIFY(saved.remove());
        }
        QVERIFY(prefs.takeDamagedCopy().isEmpty()); // given once
        prefs.reload();
        QCOMPARE(prefs.getBool(QStringLiteral("ok")), std::optional<bool>(true));
    }

    // A process that ends with writes still pending (as the application ends, through its event loop and
    // its application object) leaves them on disk and does not crash; a last write that fails is said
    // once. The child is this program again, in the mode the variable names.
    void pendingWritesReachTheDiskWhenTheProcessEnds_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::newRow("writable") << true;
        QTest::newRow("a folder where the file should be") << false;
    }
    void pendingWritesReachTheDiskWhenTheProcessEnds()
    {
        const QString childFile = qEnvironmentVariable(kExitChildVariable);
        if (!childFile.isEmpty()) {
            // The child: many changes in a row, then the end of the program with all of them pending (the
            // writer is held, so nothing reaches the file before the end).
            auto &prefs = PreferencesStore::instance();
            prefs.setFilePath(childFile);
            prefs.holdWrites(true);
            for (int i = 0; i < kExitChildWrites; ++i)
                prefs.setInt(QStringLiteral("count_%1").arg(i % 7), i);
            prefs.setString(QStringLiteral("last"), QStringLiteral("ลาเต้"));
            return;
        }
        QFETCH(bool, writable);
        QString file = _dir.filePath(QStringLiteral("child/prefs.json"));
        if (!writable) {
            QFile blocker(_dir.filePath(QStringLiteral("blocker")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            file = _dir.filePath(QStringLiteral("blocker/prefs.json"));
        }
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kExitChildVariable), file);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("tst_preferences_store"),
                     QStringLiteral("pendingWritesReachTheDiskWhenTheProcessEnds:") + QLatin1String(QTest::currentDataTag())});
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(child.readAllStandardError() + child.readAllStandardOutput());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
        if (!writable) {
            QCOMPARE(output.count(QStringLiteral("[Prefs] cannot write")), 1);
            return;
        }
        QFile stored(file);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        const Json values = Json::parse(stored.readAll().toStdString());
        QCOMPARE(values["last"], Json("ลาเต้"));
        QCOMPARE(values["count_" + std::to_string((kExitChildWrites - 1) % 7)], Json(kExitChildWrites - 1));
    }

private:
    static constexpr const char *kExitChildVariable = "PLATTERA_PREFS_EXIT_CHILD_FILE";
    static constexpr int kExitChildWrites = 2000;
};

PLATTERA_TEST_GUILESS_MAIN(TestPreferencesStore)
#include "tst_preferences_store.moc"
