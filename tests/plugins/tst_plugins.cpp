/*
 * Calls the plugins through their method channels as an app would and checks the result or the
 * error code that comes back. One registrar takes the registrations before the first case; each
 * case then opens a channel by its name constant, invokes a method and often passes the task to
 * errorCode, which turns the outcome into a string to compare. Several audio cases put a shell
 * script in the player's place and follow its process through /proc, so they need Linux. After
 * each case, and each data row, cleanup stops the sound, resets the player folder and waits for
 * the player processes to be reaped.
 */
#include "engine/plugin_registrar.h"
#include "plugins/audio_player/audio_player_plugin.h"
#include "plugins/channel_names.h"
#include "plugins/charset_converter/charset_converter_plugin.h"
#include "plugins/firebase_core/firebase_core_plugin.h"
#include "plugins/secure_storage/secure_storage_plugin.h"
#include "plugins/url_launcher/url_launcher_plugin.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QtTest>

#include <signal.h>
#include <sys/types.h>

using engine::MethodChannel;

namespace {

// Player processes this test program started that have not been reaped yet (ended ones included).
int playersNotReaped()
{
    const QByteArray me = QByteArray::number(QCoreApplication::applicationPid());
    int players = 0;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        // Folders such as /proc/sys hold no stat file, and a process may end between the listing
        // and this open; both are passed over.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid …": the name may hold spaces and brackets, the fields after it do not.
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        // Skips the bracket and the space after it: "812 (plattera_sound) S 700 1" leaves "S",
        // "700", "1", so fields[1] is the parent's pid.
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        // The kernel keeps 15 bytes of a process name at most; these 14 fit, while a longer name
        // would be cut short and never match. The size check covers a process that ended before
        // its line was read.
        if (line.mid(open + 1, close - open - 1) == "plattera_sound" && fields.size() > 1 && fields[1] == me)
            ++players;
    }
    return players;
}

// Running, and not only a process that ended and waits to be reaped.
bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The first field after the name is the state; Z marks a process that has ended but is not
    // reaped. A pid with no /proc entry has already returned false above.
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

// Returns the path, or an empty string when the file could not be opened or fully written. The
// file is closed on return, which the scripts need: Linux refuses to execute a file still open for
// writing.
QString writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return path;
}

} // namespace

class TestPlugins : public QObject {
    Q_OBJECT
    engine::PluginRegistrar _registrar{QStringLiteral("test"), nullptr};

    // Awaits the call and drops its result: an empty string means success, "missing" that no
    // handler answered, anything else is the plugin's own code. Exceptions of other types pass
    // through and fail the case.
    static QString errorCode(QCoro::Task<Json> &&task)
    {
        try {
            testing::await(std::move(task));
        } catch (const engine::PlatformException &error) {
            return QString::fromStdString(error.code());
        } catch (const engine::MissingPluginException &) {
            return QStringLiteral("missing");
        }
        return QString();
    }

private slots:
    void initTestCase()
    {
        FirebaseCorePluginRegisterWithRegistrar(&_registrar);
        SecureStoragePluginRegisterWithRegistrar(&_registrar);
        UrlLauncherPluginRegisterWithRegistrar(&_registrar);
        CharsetConverterPluginRegisterWithRegistrar(&_registrar);
        AudioPlayerPluginRegisterWithRegistrar(&_registrar);
    }

    void firebaseRefusesASecondDefaultAppWithOtherCredentials()
    {
        MethodChannel firebase(QString::fromLatin1(plugins::channels::kFirebaseCore));
        Json options{{"apiKey", "key-one"}, {"appId", "1:2:web:3"}, {"projectId", "demo"}, {"storageBucket", "b"}};
        Json first{{"appName", "[DEFAULT]"}, {"options", options}};
        const Json app = testing::await(firebase.invokeMethod(QStringLiteral("Firebase#initializeApp"), first));
        QCOMPARE(app.value("name", std::string()), std::string("[DEFAULT]"));
        // The same options again are fine; another key is the duplicate-app error.
        QCOMPARE(errorCode(firebase.invokeMethod(QStringLiteral("Firebase#initializeApp"), first)), QString());
        // A copy that differs in the key alone, so the refusal can be put down to the credentials.
        Json other = first;
        other["options"]["apiKey"] = "key-two";
        QCOMPARE(errorCode(firebase.invokeMethod(QStringLiteral("Firebase#initializeApp"), other)),
                 QStringLiteral("duplicate-app"));
        // Uses an app name not seen before, so the duplicate check has nothing to object to and
        // the empty options decide the answer.
        Json incomplete{{"appName", "x"}, {"options", Json::object()}};
        QCOMPARE(errorCode(firebase.invokeMethod(QStringLiteral("Firebase#initializeApp"), incomplete)),
                 QStringLiteral("invalid-options"));
        const Json apps = testing::await(firebase.invokeMethod(QStringLiteral("Firebase#initializeCore")));
        // Only [DEFAULT] is listed: the repeated call added no second entry, and neither refused
        // call left an app behind.
        QCOMPARE(apps.size(), size_t(1));
    }

    void secureStorageFailsRatherThanFallingBackToAFile()
    {
        // No keychain service runs here: every call must fail, and no file may appear.
        QTemporaryDir home;
        qputenv("HOME", home.path().toUtf8());
        MethodChannel storage(QString::fromLatin1(plugins::channels::kSecureStorage));
        Json write{{"key", "access_token"}, {"value", "secret"}};
        const QString code = errorCode(storage.invokeMethod(QStringLiteral("write"), write));
        // An empty code means the write succeeded, so a keychain answered and the checks below do
        // not apply. QSKIP also leaves the function.
        if (code.isEmpty())
            QSKIP("a keychain is available on this machine");
        QCOMPARE(code, QStringLiteral("unavailable"));
        QDirIterator files(home.path(), QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(!files.hasNext());
        // The keychain is as absent as before, yet the code is bad_arguments and not unavailable:
        // the empty key is noticed first.
        Json noKey{{"key", ""}};
        QCOMPARE(errorCode(storage.invokeMethod(QStringLiteral("read"), noKey)), QStringLiteral("bad_arguments"));
    }

    void urlLauncherOnlyOpensKnownSchemes()
    {
        MethodChannel launcher(QString::fromLatin1(plugins::channels::kUrlLauncher));
        Json web{{"url", "https://example.com/help"}};
        Json script{{"url", "javascript:alert(1)"}};
        // get<bool>() throws unless the answer is a JSON boolean, so a null answer fails the case
        // too.
        QVERIFY(testing::await(launcher.invokeMethod(QStringLiteral("canLaunch"), web)).get<bool>());
        QVERIFY(!testing::await(launcher.invokeMethod(QStringLiteral("canLaunch"), script)).get<bool>());
    }

    void cleanup()
    {
        MethodChannel audio(QString::fromLatin1(plugins::channels::kAudioPlayer));
        // The code is ignored on purpose, since most cases have nothing playing at this point.
        errorCode(audio.invokeMethod(QStringLiteral("stop")));
        // Undoes the folder a case may have set; the case that expects the player beside the
        // program sets none before its first play and relies on this.
        AudioPlayerPluginSetPlayerFolder(QString());
        // QTRY keeps the event loop turning while it polls, and it is there that an ended player
        // gets reaped; a plain wait would never see the count fall.
        QTRY_COMPARE_WITH_TIMEOUT(playersNotReaped(), 0, 20000);
    }

    // The sound plays in a program of its own: a file no back end can play (or no audio device at all) fails
    // the play with its reason, as often as it is asked, and the log says it once.
    void aSoundThatCannotPlayIsRefusedAndLoggedOnce()
    {
        MethodChannel audio(QString::fromLatin1(plugins::channels::kAudioPlayer));
        QCOMPARE(errorCode(audio.invokeMethod(QStringLiteral("play"), Json{{"source", "/no/such/sound.mp3"}})),
                 QStringLiteral("bad_source"));

        QTemporaryDir dir;
        // The file exists, so it gets past the bad_source answer above, but one byte value
        // repeated 4096 times is no sound.
        const QString garbage = writeFile(dir.filePath(QStringLiteral("alert.mp3")), QByteArray(4096, '\x5a'));
        QVERIFY(!garbage.isEmpty());
        // Static because a message handler is a plain function pointer, so the lambda below cannot
        // capture. Being static it keeps its content between calls, hence the clear.
        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type == QtWarningMsg && text.startsWith(QLatin1String("[Audio]")))
                warnings << text;
        });
        // The test macros return from the function when they fail, so only a scope guard puts the
        // old handler back on each way out.
        const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
        const Json play{{"source", garbage.toStdString()}, {"volume", 0.0}};
        // Which of the two comes depends on the machine: whether it has an audio output.
        const QStringList reasons{QStringLiteral("no_audio_device"), QStringLiteral("not_playable")};
        for (int alert = 1; alert <= 3; ++alert) {
            const QString code = errorCode(audio.invokeMethod(QStringLiteral("play"), play));
            QVERIFY2(reasons.contains(code), qPrintable(code));
            // The player has ended and its end was handled: a process is reaped as its end is reported.
            QTRY_COMPARE_WITH_TIMEOUT(playersNotReaped(), 0, 20000);
            // Checked in each round: the first play must log its warning, the second and third
            // must add none.
            QCOMPARE(warnings.size(), 1);
        }
    }

    // A play returns with the player's own answer: heard (it goes on playing), or why not.
    void playSaysWhatThePlayerAnswered_data()
    {
        // The script's lines after the shared header, the code play must give (empty for success),
        // and whether the process must still run once play has returned.
        QTest::addColumn<QByteArray>("player");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("stillPlaying");
        QTest::newRow("no audio output") << QByteArray("echo 'no audio output device' >&2\nexit 3\n")
                                         << QStringLiteral("no_audio_device") << false;
        QTest::newRow("not playable") << QByteArray("exit 2\n") << QStringLiteral("not_playable") << false;
        // The shell kills itself ($$ is its own pid), so there is no exit status to translate,
        // unlike 3 and 2 above.
        QTest::newRow("crashed") << QByteArray("kill -KILL $$\n") << QStringLiteral("playback_failed") << false;
        QTest::newRow("short sound") << QByteArray("exit 0\n") << QString() << false;
        // The printed word is the answer that lets play return while the sound goes on. With exec,
        // sleep takes over the shell's pid, so the pid written to the file stays the right one.
        QTest::newRow("heard") << QByteArray("echo playing\nexec sleep 60\n") << QString() << true;
    }

    void playSaysWhatThePlayerAnswered()
    {
        QFETCH(QByteArray, player);
        QFETCH(QString, code);
        QFETCH(bool, stillPlaying);
        MethodChannel audio(QString::fromLatin1(plugins::channels::kAudioPlayer));
        QTemporaryDir dir;
        // The header relies on the sound's path being the player's first argument and writes the
        // pid to alert.mp3.pid before the row's own lines run.
        const QString program = writeFile(dir.filePath(QStringLiteral("plattera_sound")),
                                          "#!/bin/sh\necho $$ > \"$1.pid\"\n" + player);
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString sound = writeFile(dir.filePath(QStringLiteral("alert.mp3")), "x");
        AudioPlayerPluginSetPlayerFolder(dir.path());
        QCOMPARE(errorCode(audio.invokeMethod(QStringLiteral("play"), Json{{"source", sound.toStdString()}})), code);
        QFile pid(sound + QStringLiteral(".pid"));
        QVERIFY(pid.open(QIODevice::ReadOnly));
        // A player that has ended counts as not running whether or not it was reaped yet, so the
        // check does not depend on when that happens.
        QCOMPARE(running(pid.readAll().trimmed().toLongLong()), stillPlaying);
    }

    // The player is the program's neighbour, never a program in a folder of the machine it was built on.
    void thePlayerIsLookedForBesideTheProgramOnly()
    {
        MethodChannel audio(QString::fromLatin1(plugins::channels::kAudioPlayer));
        QTemporaryDir dir;
        const QString sound = writeFile(dir.filePath(QStringLiteral("alert.mp3")), QByteArray(4096, '\x5a'));
        const Json play{{"source", sound.toStdString()}, {"volume", 0.0}};
        // Needs the real player built into the same folder as this test program.
        QVERIFY(QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/plattera_sound")).isExecutable());
        // The neighbour ran and answered for this file (and this machine's audio output).
        const QString answer = errorCode(audio.invokeMethod(QStringLiteral("play"), play));
        QVERIFY2(QStringList({QString(), QStringLiteral("no_audio_device"), QStringLiteral("not_playable")}).contains(answer),
                 qPrintable(answer));
        QCOMPARE(errorCode(audio.invokeMethod(QStringLiteral("stop"))), QString());

        AudioPlayerPluginSetPlayerFolder(dir.path()); // a program whose folder holds no player
        QCOMPARE(errorCode(audio.invokeMethod(QStringLiteral("play"), play)), QStringLiteral("playback_failed"));
    }

    // Stopping does not wait for the player: it is asked to end, and this one ignores the request, so it
    // still runs when stop returns; it is killed later and reaped on the event loop.
    void stopReturnsBeforeThePlayerHasEnded()
    {
        MethodChannel audio(QString::fromLatin1(plugins::channels::kAudioPlayer));
        QTemporaryDir dir;
        // An ignored signal stays ignored across exec, so sleep disregards TERM as well and only a
        // KILL ends it.
        const QString player = writeFile(dir.filePath(QStringLiteral("plattera_sound")),
                                         "#!/bin/sh\ntrap '' TERM\necho $$ > \"$1.pid\"\nexec sleep 60\n");
        QVERIFY(QFile::setPermissions(player, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString sound = writeFile(dir.filePath(QStringLiteral("alert.mp3")), "x");
        AudioPlayerPluginSetPlayerFolder(dir.path());
        const Json play{{"source", sound.toStdString()}};
        QCOMPARE(errorCode(audio.invokeMethod(QStringLiteral("play"), play)), QString());
        const auto written = [&sound] {
            QFile file(sound + QStringLiteral(".pid"));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        // This script never prints "playing", so play's return does not show that the pid file is
        // there. The newline comes last and tells that the number is complete.
        QTRY_VERIFY_WITH_TIMEOUT(written().endsWith('\n'), 20000);
        const qint64 pid = written().trimmed().toLongLong();
        QVERIFY(running(pid));

        QCOMPARE(errorCode(audio.invokeMethod(QStringLiteral("stop"))), QString());
        QVERIFY(running(pid));
        // Signal 0 sends nothing and only asks whether the pid exists. An ended but unreaped
        // process still exists, so this waits for the reaping, where running() would already say
        // false.
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(pid), 0) != 0, 20000);
    }

    void registeredOnlyPluginsAnswerNothing()
    {
        MethodChannel charset(QString::fromLatin1(plugins::channels::kCharsetConverter));
        // The plugin was registered in initTestCase, yet nothing answers its channel, so the call
        // ends as a missing plugin.
        QCOMPARE(errorCode(charset.invokeMethod(QStringLiteral("encode"))), QStringLiteral("missing"));
    }
};

PLATTERA_TEST_MAIN(TestPlugins)
#include "tst_plugins.moc"
