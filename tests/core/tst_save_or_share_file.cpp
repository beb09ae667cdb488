/*
 * Checks that a finished document is saved into the downloads folder and shown in the file
 * manager, and that it goes to the temporary folder and the share sheet when either step fails.
 * Each test runs saveOrShareFile() against two fresh folders, a fake program runner and a fake
 * share channel, which record what they were asked. Two flags make the fakes fail, and so steer
 * the call down the fallback path. The folders, runner and channel handler are set outside the
 * test object, so init() installs them and cleanup() takes them away again.
 */
#include "app/core/save_or_share_file.h"
#include "engine/method_channel.h"
#include "plugins/channel_names.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// A test sets the failure flags before it calls saveOrShareFile(), then reads the returned path,
// the files on disk and the two records.
class TestSaveOrShareFile : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> _downloads;
    // Stands in for the temporary folder, where the file goes before it is shared.
    std::unique_ptr<QTemporaryDir> _temporary;
    // What the fake runner was asked to start; empty means the file manager was not reached.
    QList<app::ProgramCall> _started;
    // The fake runner's answer: false plays a file manager that cannot start.
    bool _programStarts = true;
    // The arguments of each call on the share channel, recorded even when the share then fails.
    QList<Json> _shared;
    bool _shareFails = false;

    // A file that cannot be opened reads as empty, so a missing file fails a comparison with real
    // content.
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        // New folders for each test, so that a file left by one cannot satisfy or spoil the checks
        // of the next.
        _downloads = std::make_unique<QTemporaryDir>();
        _temporary = std::make_unique<QTemporaryDir>();
        app::setSaveFolders(_downloads->path(), _temporary->path());
        _started.clear();
        _programStarts = true;
        _shared.clear();
        _shareFails = false;
        // Nothing is really started: the call is recorded and the flag is the answer.
        app::setProgramRunner([this](app::ProgramCall call) -> QCoro::Task<bool> {
            _started << call;
            co_return _programStarts;
        });
        engine::MethodChannel(QString::fromLatin1(plugins::channels::kShare))
            .setMethodCallHandler([this](const engine::MethodCall &call) -> QCoro::Task<Json> {
                _shared << call.arguments;
                if (_shareFails)
                    throw engine::PlatformException("share_failed", "no share sheet");
                co_return Json{{"status", "success"}};
            });
    }

    // Both fakes capture this object, so they are taken out before it can go away.
    void cleanup()
    {
        app::setProgramRunner({});
        app::setSaveFolders({}, {});
        engine::MethodChannel(QString::fromLatin1(plugins::channels::kShare)).setMethodCallHandler({});
    }

    void savesIntoDownloadsReplacingAnOlderFileAndShowsIt()
    {
        const QString target = QDir(_downloads->path()).filePath(QStringLiteral("invoice.pdf"));
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // These 21 bytes are longer than the 8 written next, so a save that did not cut the old
        // file short would leave a tail and fail the comparison.
        old.write("an older, longer file");
        old.close();

        const QString saved = testing::await(app::saveOrShareFile("%PDF-1.7", QStringLiteral("invoice.pdf"),
                                                                  QStringLiteral("application/pdf"),
                                                                  QStringLiteral("ใบกำกับภาษี")));
        QCOMPARE(saved, target); // the user is told where it went
        QCOMPARE(read(target), QByteArray("%PDF-1.7"));
        QCOMPARE(_started.size(), 1);
        // The expected command comes from fileManagerCall() itself, so the test does not fix one
        // platform's program.
        QCOMPARE(_started.first().program, app::fileManagerCall(target).program);
        QCOMPARE(_started.first().arguments, app::fileManagerCall(target).arguments);
        QVERIFY(_shared.isEmpty());
    }

    void aFileManagerThatCannotStartFallsBackToSharing()
    {
        _programStarts = false;
        const QString saved = testing::await(app::saveOrShareFile("png", QStringLiteral("receipt.png"),
                                                                  QStringLiteral("image/png"), QStringLiteral("ใบเสร็จ")));
        const QString temporary = QDir(_temporary->path()).filePath(QStringLiteral("receipt.png"));
        // The path returned is that of the shared copy, not the one in the downloads folder.
        QCOMPARE(saved, temporary);
        QCOMPARE(read(temporary), QByteArray("png"));
        QCOMPARE(_shared.size(), 1);
        // Paths and types go as lists, here with one entry each.
        QCOMPARE(_shared.first()["paths"], Json::array({temporary.toStdString()}));
        QCOMPARE(_shared.first()["mimeTypes"], Json::array({"image/png"}));
        QCOMPARE(_shared.first()["text"], Json("ใบเสร็จ"));
    }

    void anUnwritableDownloadsFolderFallsBackToSharing()
    {
        // Neither level of this folder exists, and the save does not create it: were it created,
        // the runner would be called and the check below would fail.
        app::setSaveFolders(QDir(_downloads->path()).filePath(QStringLiteral("missing/folder")), _temporary->path());
        testing::await(app::saveOrShareFile("x", QStringLiteral("a.pdf"), QStringLiteral("application/pdf"), {}));
        QVERIFY(_started.isEmpty());
        QCOMPARE(_shared.size(), 1);
        QVERIFY(QFile::exists(QDir(_temporary->path()).filePath(QStringLiteral("a.pdf"))));
    }

    void aFailingShareReachesTheCaller()
    {
        // Without this the file manager would start and the failing share would never be tried.
        _programStarts = false;
        _shareFails = true;
        QVERIFY_THROWS_EXCEPTION(engine::PlatformException,
                                 testing::await(app::saveOrShareFile("x", QStringLiteral("a.pdf"),
                                                                     QStringLiteral("application/pdf"), {})));
    }

    // Backslash and drive forms are refused whatever the platform, even where they would be
    // ordinary characters in a name.
    void namesThatReachOutsideTheFolderAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << "../evil.pdf";
        QTest::newRow("dots alone") << "..";
        QTest::newRow("slash") << "sub/evil.pdf";
        QTest::newRow("backslash") << "..\\evil.pdf";
        QTest::newRow("absolute") << "/tmp/evil.pdf";
        QTest::newRow("drive") << "C:evil.pdf";
        QTest::newRow("empty") << "";
        QTest::newRow("blank") << "  ";
    }

    void namesThatReachOutsideTheFolderAreRefused()
    {
        QFETCH(QString, name);
        QVERIFY(!app::isBareFileName(name));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 testing::await(app::saveOrShareFile("x", name, QStringLiteral("application/pdf"), {})));
        // A refusal comes before any effect: no program, no share and no file in either folder.
        QVERIFY(_started.isEmpty());
        QVERIFY(_shared.isEmpty());
        QVERIFY(QDir(_downloads->path()).isEmpty());
        QVERIFY(QDir(_temporary->path()).isEmpty());
    }

    void bareNamesAreAccepted()
    {
        // Thai letters, spaces, brackets and several dots are fine; only names such as those in
        // the table above are turned away.
        for (const char *name : {"ใบกำกับภาษี_INV-001.pdf", "receipt (2).png", "a.b.c"})
            QVERIFY(app::isBareFileName(QString::fromUtf8(name)));
    }
};

PLATTERA_TEST_MAIN(TestSaveOrShareFile)
#include "tst_save_or_share_file.moc"
