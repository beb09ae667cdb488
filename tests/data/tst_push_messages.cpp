/*
 * Checks push messaging from start-up to alert, with fake plug-in channels, a local API server and
 * a manual clock in place of the real ones. Start-up makes the Firebase app, asks the messaging
 * plug-in for a token and posts it to the server under the signed-in session. Incoming messages go
 * first to the hand-off handler and then to the banner, the sound and the spoken text. The window,
 * session and core plug-in are set up once and shared by all tests, while init() restores the
 * options and empties the other recorders. Tests that need messaging create a FakeMessaging;
 * without one the device counts as unsupported.
 */
#include "app/kit/app_overlay.h"
#include "app/data/app_notification_service.h"
#include "app/core/manual_scheduler.h"
#include "app/data/notification_settings.h"
#include "app/kit/order_alert_banner.h"
#include "app/core/preferences_store.h"
#include "engine/event_channel.h"
#include "tests/data/fake_alert_devices.h"
#include "tests/session/session_test_support.h"
#include "tests/support/test_support.h"
#include "tests/data/signed_in_session.h"
#include "tests/support/test_main.h"

#include <QtTest>

using app::AppNotificationService;
using app::NotificationSettings;
using app::PreferencesStore;

namespace {

using testing::kDemoStore;
// A distinctive text, so that searching the log for it can show that the token was not written
// there.
const char *kDeviceToken = "device-token-secret-1234";

// The channel object is only a handle to a name: a handler set through one temporary is cleared
// through another with the same name.
engine::MethodChannel channel(const char *name)
{
    return engine::MethodChannel(QString::fromLatin1(name));
}

// A messaging plug-in: supported, permission granted, the token after `failuresBeforeToken` failures.
struct FakeMessaging {
    int failuresBeforeToken = 0;
    int tokenRequests = 0;
    // Filled when the service starts listening, so a missing key means nobody subscribed to that
    // stream.
    std::map<QString, std::shared_ptr<engine::EventSink>> sinks;

    // The handlers hold this, so the object must stay where it was created while they are
    // installed.
    FakeMessaging()
    {
        channel(plugins::channels::kFirebaseMessaging)
            .setMethodCallHandler([this](const engine::MethodCall &call) -> QCoro::Task<Json> {
                if (call.method == QLatin1String("Messaging#isSupported"))
                    co_return true;
                if (call.method == QLatin1String("Messaging#requestPermission"))
                    co_return Json{{"authorizationStatus", 1}};
                if (call.method == QLatin1String("Messaging#getToken")) {
                    // Counts the request before comparing. With failuresBeforeToken at 2, requests
                    // 1 and 2 throw and request 3 gets the token.
                    if (++tokenRequests <= failuresBeforeToken)
                        throw engine::PlatformException("unavailable", "no token yet");
                    co_return Json{{"token", kDeviceToken}};
                }
                if (call.method == QLatin1String("Messaging#getInitialMessage"))
                    co_return Json();
                co_return Json();
            });
        // Each handler copies the stream name, because the loop variable is a reference that is
        // gone by the time the service listens.
        for (const QString &stream : {AppNotificationService::tokenRefreshStream, AppNotificationService::messageStream,
                                      AppNotificationService::openedAppStream,
                                      AppNotificationService::backgroundMessageStream})
            engine::EventChannel(stream).setStreamHandler(
                {[this, stream](const Json &, std::shared_ptr<engine::EventSink> sink) { sinks[stream] = sink; }, {}});
    }
    ~FakeMessaging()
    {
        channel(plugins::channels::kFirebaseMessaging).setMethodCallHandler({});
        for (const auto &[stream, sink] : sinks)
            engine::EventChannel(stream).setStreamHandler({});
    }
    void push(const QString &stream, const Json &event)
    {
        // count() comes first because operator[] would insert a null sink. The macro returns from
        // push() alone, so the calling test goes on, though it is marked as failed.
        QVERIFY(sinks.count(stream) && sinks[stream]->isActive());
        sinks[stream]->success(event);
    }
};

// Wraps a task with a result as one without, the only kind drive() accepts. The task is taken by
// value so that the coroutine owns it; result must stay valid until it has finished.
QCoro::Task<> keepResult(QCoro::Task<bool> task, bool *result)
{
    *result = co_await std::move(task);
}

} // namespace

class TestPushMessages : public QObject {
    Q_OBJECT

    app::ManualScheduler _clock;
    QTemporaryDir _dir;
    std::unique_ptr<QWidget> _window;
    app::OrderAlertBannerView _alertView;
    std::unique_ptr<devserver::DevServer> _server;
    std::unique_ptr<testing::FakeAlertDevices> _devices;
    // Record and state at once: the fake core plug-in answers its list of apps from these calls.
    // init() leaves it alone, since clearing it would make the default app look unmade.
    QList<Json> _coreCalls;
    QList<Json> _handedOff;
    bool _handOffThrows = false;

    // Runs a task that waits on the network and on the manual clock.
    void drive(QCoro::Task<> &task)
    {
        // qWaitFor() handles events between polls, so network replies get in, and each poll adds
        // 100 ms of manual time, so retry delays run out. Either one alone would leave a task that
        // needs both hanging.
        QVERIFY(QTest::qWaitFor([&] {
            _clock.advance(100);
            return task.isReady();
        }));
    }

private slots:
    void initTestCase()
    {
        // Keeps standard paths away from the real user's files; the preferences go to the
        // temporary folder for the same reason.
        QStandardPaths::setTestModeEnabled(true);
        app::Scheduler::setCurrent(&_clock);
        PreferencesStore::instance().setFilePath(_dir.filePath(QStringLiteral("prefs.json")));
        _window = std::make_unique<QWidget>();
        _window->resize(1000, 700);
        app::AppOverlay::setRoot(new app::AppOverlay(_window.get()));
        AppNotificationService::setAlertView(&_alertView);
        _devices = std::make_unique<testing::FakeAlertDevices>();
        _server = testing::startDevServer();
        qputenv("PLATTERA_API_BASE_URL", _server->baseUrl().toString().toUtf8());
        // Registering a device token needs a signed-in session, so this comes before any test that
        // expects a request.
        testing::await(testing::signInDemoOwner(_server->baseUrl(), kDemoStore));

        channel(plugins::channels::kFirebaseCore)
            .setMethodCallHandler([this](const engine::MethodCall &call) -> QCoro::Task<Json> {
                _coreCalls << Json{{"method", call.method.toStdString()}, {"arguments", call.arguments}};
                if (call.method == QLatin1String("Firebase#initializeCore")) {
                    Json apps = Json::array();
                    // Lists the apps made so far, as the real plug-in would. On a second start the
                    // service finds [DEFAULT] here and does not make it again.
                    for (const Json &made : _coreCalls)
                        if (made["method"] == "Firebase#initializeApp")
                            apps.push_back(Json{{"name", made["arguments"]["appName"]}});
                    co_return apps;
                }
                co_return Json{{"name", call.arguments["appName"]}};
            });
        AppNotificationService::setRemoteMessageHandler([this](Json message) -> QCoro::Task<> {
            // Recorded before the throw, so a failing hand-off still shows that the message
            // arrived.
            _handedOff << message;
            if (_handOffThrows)
                throw std::runtime_error("print queue is broken");
            co_return;
        });
    }

    // The handlers capture this and are registered outside the object, so they are removed before
    // it is destroyed.
    void cleanupTestCase()
    {
        AppNotificationService::setRemoteMessageHandler({});
        channel(plugins::channels::kFirebaseCore).setMethodCallHandler({});
        _devices.reset();
        app::Scheduler::setCurrent(nullptr);
    }

    void init()
    {
        qputenv("PLATTERA_FIREBASE_API_KEY", "AIza-test-key");
        qputenv("PLATTERA_FIREBASE_APP_ID", "1:123:web:abc");
        qputenv("PLATTERA_FIREBASE_PROJECT_ID", "plattera-test");
        // Lets alerts and retries left over from the previous test run out first. The recorders
        // are emptied afterwards, so nothing late lands in the new test.
        _clock.advance(60000);
        _devices->reset();
        _handedOff.clear();
        _handOffThrows = false;
        _server->clearRequests();
    }

    // This host has no messaging plug-in: initialize ends normally, so start-up goes on to the services
    // after it.
    void withoutMessagingInitializeEndsNormally()
    {
        testing::LogCapture log;
        testing::await(AppNotificationService::initialize());
        QVERIFY(log.lines.contains(QStringLiteral("[FCM] Messaging is not supported on this device")));
        const auto made = std::count_if(_coreCalls.begin(), _coreCalls.end(),
                                        [](const Json &c) { return c["method"] == "Firebase#initializeApp"; });
        QCOMPARE(made, 1);
        const Json &options = std::find_if(_coreCalls.begin(), _coreCalls.end(), [](const Json &c) {
                                  return c["method"] == "Firebase#initializeApp";
                              })->at("arguments");
        QCOMPARE(options["appName"], "[DEFAULT]");
        QCOMPARE(options["options"]["apiKey"], "AIza-test-key");
        // On a device without messaging, enabling reports false and does not throw.
        QVERIFY(!testing::await(AppNotificationService::enableForCurrentDevice()));

        // Started again (after login): the default app is not made twice.
        testing::await(AppNotificationService::initialize());
        QCOMPARE(std::count_if(_coreCalls.begin(), _coreCalls.end(),
                               [](const Json &c) { return c["method"] == "Firebase#initializeApp"; }),
                 1);
        QVERIFY(log.linesContainingAny({QStringLiteral("AIza-test-key")}).isEmpty());
    }

    void withoutFirebaseOptionsPushIsOff()
    {
        qputenv("PLATTERA_FIREBASE_API_KEY", "");
        // Removes the calls of the earlier test, so an empty list proves that a blank key keeps
        // the service from touching the core plug-in at all.
        _coreCalls.clear();
        testing::LogCapture log;
        testing::await(AppNotificationService::initialize());
        QVERIFY(log.lines.contains(QStringLiteral("[FCM] Messaging is not supported on this device")));
        QVERIFY(_coreCalls.isEmpty());
    }

    void theDeviceTokenIsRegisteredAfterFailedAttempts()
    {
        FakeMessaging messaging;
        messaging.failuresBeforeToken = 2;
        testing::LogCapture log;
        auto initialize = AppNotificationService::initialize();
        // Retries wait on the manual clock and the save on the network, so a plain await would not
        // get through the failed attempts.
        drive(initialize);
        // Two failures and one success; the requests stop as soon as a token is there.
        QCOMPARE(messaging.tokenRequests, 3);
        const QList<devserver::Request> saves = _server->requestsTo(QStringLiteral("POST"), QStringLiteral("/update-fcm"));
        QCOMPARE(saves.size(), 1);
        QVERIFY(saves[0].header("authorization").startsWith("Bearer "));
        const Json body = saves[0].json();
        QCOMPARE(body["fcm_token"], kDeviceToken);
        QCOMPARE(body["platform"], "windows");
        QCOMPARE(QString::fromStdString(body["device_label"].get<std::string>()), QSysInfo::machineHostName().trimmed());
        QVERIFY(log.lines.contains(QStringLiteral("[FCM] Token saved")));
        QVERIFY(log.lines.contains(QStringLiteral("🔑 [FCM Token Ready]")));
        QVERIFY(log.linesContainingAny({QString::fromLatin1(kDeviceToken)}).isEmpty());

        // A new token from the plug-in is registered too.
        messaging.push(AppNotificationService::tokenRefreshStream, Json("device-token-secret-5678"));
        // Counts both saves, so 2 means one more for the refreshed token. Only the network is
        // waited for here, as no retry delay is involved.
        QTRY_COMPARE(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/update-fcm")).size(), 2);
    }

    void noTokenAfterFiveAttemptsRegistersNothing()
    {
        FakeMessaging messaging;
        // More failures than there are attempts, so only the limit kTokenAttempts can end the
        // loop.
        messaging.failuresBeforeToken = 100;
        testing::LogCapture log;
        // Starts as true, so the false checked below can only have come from the task.
        bool enabled = true;
        auto enable = keepResult(AppNotificationService::enableForCurrentDevice(), &enabled);
        drive(enable);
        QVERIFY(!enabled);
        QCOMPARE(messaging.tokenRequests, AppNotificationService::kTokenAttempts);
        QVERIFY(log.lines.contains(QStringLiteral("[FCM] Token is unavailable")));
        QVERIFY(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/update-fcm")).isEmpty());
    }

    void messagesInFrontAreHandedOffThenAlerted_data()
    {
        QTest::addColumn<Json>("message");
        QTest::addColumn<bool>("handOffThrows");
        QTest::addColumn<QString>("bannerTitle");
        QTest::addColumn<QString>("bannerBody");
        QTest::addColumn<QString>("spoken");
        // With no texts in the message, defaults are used. The banner title and the spoken title
        // differ: the spoken one has no bell sign and is shorter.
        QTest::newRow("bare new order") << Json{{"data", Json{{"type", "NEW_ORDER"}}}} << false
                                        << "🔔 ออเดอร์ใหม่เข้ามาแล้ว!" << "มีออเดอร์ใหม่เข้ามา"
                                        << "1300 speak มีออเดอร์ใหม่ มีออเดอร์ใหม่เข้ามา";
        // The exception from the hand-off is swallowed and the alert runs as usual, here with the
        // body taken from data.
        QTest::newRow("hand-off throws") << Json{{"data", Json{{"type", "NEW_ORDER"}, {"body", "โต๊ะ 3"}}}} << true
                                         << "🔔 ออเดอร์ใหม่เข้ามาแล้ว!" << "โต๊ะ 3" << "1300 speak มีออเดอร์ใหม่ โต๊ะ 3";
        // A type without special treatment still alerts, with general texts for both title and
        // body.
        QTest::newRow("other type, no texts") << Json{{"data", Json{{"type", "SILENT_UPDATE"}}}} << false << "Plattera"
                                              << "มีการอัปเดตออเดอร์" << "1300 speak Plattera มีการอัปเดตออเดอร์";
        // Title and body exist in both places; those under notification are shown and spoken, and
        // "t" and "b" are ignored.
        QTest::newRow("notification texts win")
            << Json{{"notification", Json{{"title", "ชำระแล้ว"}, {"body", "โต๊ะ 9"}}},
                    {"data", Json{{"type", "X"}, {"title", "t"}, {"body", "b"}}}}
            << false << "ชำระแล้ว" << "โต๊ะ 9" << "1300 speak ชำระแล้ว โต๊ะ 9";
    }

    void messagesInFrontAreHandedOffThenAlerted()
    {
        QFETCH(Json, message);
        QFETCH(bool, handOffThrows);
        QFETCH(QString, bannerTitle);
        QFETCH(QString, bannerBody);
        QFETCH(QString, spoken);
        _handOffThrows = handOffThrows;
        PreferencesStore::instance().setString(NotificationSettings::startupBrandIdKey, kDemoStore);
        // The sound is stored per store, under a key made of the prefix and the store id, so it
        // must match the start-up store set above.
        PreferencesStore::instance().setString(NotificationSettings::soundPathKey + kDemoStore, _dir.filePath("a.mp3"));
        QFile sound(_dir.filePath("a.mp3"));
        // Opening for writing creates the file, so the stored path leads to one that exists.
        QVERIFY(sound.open(QIODevice::WriteOnly));

        // Not awaited: the hand-off and the banner have to be there before any manual time passes,
        // while the sounds still wait on the clock.
        auto handled = AppNotificationService::handleForegroundMessage(message);
        QCOMPARE(_handedOff.size(), 1);
        QCOMPARE(_handedOff[0], message);
        QCOMPARE(_alertView.currentBanner()->title(), bannerTitle);
        QCOMPARE(_alertView.currentBanner()->body(), bannerBody);
        _clock.advance(5000);
        QVERIFY(handled.isReady());
        // The numbers are milliseconds from the start of the alert: the sound at 0 and 600, then
        // speech at 1300. The 5000 ms advanced above cover all three.
        QCOMPARE(_devices->heard(), (QStringList{"0 play a.mp3", "600 play a.mp3", spoken}));
    }

    void messagesArriveThroughThePlugInsStreams()
    {
        FakeMessaging messaging;
        auto initialize = AppNotificationService::initialize();
        drive(initialize);
        // Emptied after start-up, so the counts below come only from the messages pushed here.
        _handedOff.clear();
        _devices->reset();
        testing::LogCapture log;
        // The order data holds a passcode, put there to check that logging a message does not
        // write out its contents.
        const Json message{{"data", Json{{"type", "NEW_ORDER"}, {"order_id", "o-77"}, {"orderData", "{\"passcode\":\"TABLE-PASS-9\"}"}}}};
        messaging.push(AppNotificationService::messageStream, message);
        QCOMPARE(_handedOff.size(), 1);
        QVERIFY(_alertView.currentBanner());
        messaging.push(AppNotificationService::backgroundMessageStream, message);
        messaging.push(AppNotificationService::openedAppStream, message);
        // The two pushes before this add a single hand-off between them, so a message that arrives
        // and is then opened is not handed off twice.
        QCOMPARE(_handedOff.size(), 2);
        // Runs the alert to its end before the log is searched, so lines written late are covered
        // as well.
        _clock.advance(5000);
        QVERIFY(log.lines.contains(QStringLiteral("[FCM Opened From Background] type=NEW_ORDER order=o-77")));
        QVERIFY(log.linesContainingAny({QStringLiteral("TABLE-PASS-9")}).isEmpty());
    }
};

PLATTERA_TEST_MAIN(TestPushMessages)
#include "tst_push_messages.moc"
