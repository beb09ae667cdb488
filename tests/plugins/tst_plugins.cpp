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

using engine::MethodChannel;

class TestPlugins : public QObject {
    Q_OBJECT
    engine::PluginRegistrar _registrar{QStringLiteral("test"), nullptr};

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
        Json other = first;
        other["options"]["apiKey"] = "key-two";
        QCOMPARE(errorCode(firebase.invokeMethod(QStringLiteral("Firebase#initializeApp"), other)),
                 QStringLiteral("duplicate-app"));
        Json incomplete{{"appName", "x"}, {"options", Json::object()}};
        QCOMPARE(errorCode(firebase.invokeMethod(QStringLiteral("Firebase#initializeApp"), incomplete)),
                 QStringLiteral("invalid-options"));
        const Json apps = testing::await(firebase.invokeMethod(QStringLiteral("Firebase#initializeCore")));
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
        if (code.isEmpty())
            QSKIP("a keychain is available on this machine");
        QCOMPARE(code, QStringLiteral("unavailable"));
        QDirIterator files(home.path(), QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(!files.hasNext());
        Json noKey{{"key", ""}};
        QCOMPARE(errorCode(storage.invokeMethod(QStringLiteral("read"), noKey)), QStringLiteral("bad_arguments"));
    }

    void urlLauncherOnlyOpensKnownSchemes()
    {
        MethodChannel launcher(QString::fromLatin1(plugins::channels::kUrlLauncher));
        Json web{{"url", "https://example.com/help"}};
        Json script{{"url", "javascript:alert(1)"}};
        QVERIFY(testing::await(launcher.invokeMethod(QStringLiteral("canLaunch"), web)).get<bool>());
        QVERIFY(!testing::await(launcher.invokeMethod(QStringLiteral("canLaunch"), script)).get<bool>());
    }

    // The sound plays in a program of its own: a file no back end can play (or no audio device at all) makes
    // the alert silent with one line in the log, and the caller carries on.
    void aSoundThatCannotPlayIsSilentAndSaidOnce()
    {
        MethodChannel audio(QString::fromLatin1(plugins::channels::kAudioPlayer));
        QCOMPARE(errorCode(audio.invokeMethod(QStringLiteral("play"), Json{{"source", "/no/such/sound.mp3"}})),
                 QStringLiteral("bad_source"));

        QTemporaryDir dir;
        QFile garbage(dir.filePath(QStringLiteral("alert.mp3")));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(4096, '\x5a'));
        garbage.close();
        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type == QtWarningMsg && text.startsWith(QLatin1String("[Audio]")))
                warnings << text;
        });
        const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
        const Json play{{"source", garbage.fileName().toStdString()}, {"volume", 0.0}};
        QCOMPARE(errorCode(audio.invokeMethod(QStringLiteral("play"), play)), QString());
        QTRY_COMPARE_WITH_TIMEOUT(warnings.size(), 1, 20000);
        QCOMPARE(errorCode(audio.invokeMethod(QStringLiteral("stop"))), QString());
    }

    void registeredOnlyPluginsAnswerNothing()
    {
        MethodChannel charset(QString::fromLatin1(plugins::channels::kCharsetConverter));
        QCOMPARE(errorCode(charset.invokeMethod(QStringLiteral("encode"))), QStringLiteral("missing"));
    }
};

PLATTERA_TEST_MAIN(TestPlugins)
#include "tst_plugins.moc"
