/*
 * Checks how the settings of "/app-version" become the status the app acts on. The early tests
 * call the version and address helpers directly, the middle ones pass settings to _applySettings,
 * and the last sends refresh through a local server, so that transport and reply checks are
 * covered too. All of them work on one shared service instance, which init resets and points at a
 * fresh server before each test.
 */
#include "app/session/system_status_service.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>
#include <QtTest>

using app::SystemStatusService;
using devserver::Reply;

// The status of "/app-version": version comparison, how the settings are read, and when listeners hear.
class TestSystemStatus : public QObject {
    Q_OBJECT
    std::unique_ptr<devserver::DevServer> _server;

private slots:
    void init()
    {
        // The instance outlives a test, so a status left by the previous one would upset the
        // signal counts below. The server has to be running before its address can go into the
        // environment.
        SystemStatusService::instance().resetForTesting();
        _server = testing::startDevServer();
        qputenv("PLATTERA_API_BASE_URL", _server->baseUrl().toString().toUtf8());
    }

    void requiresUpdate_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("update");
        // The rows are measured against the application's version, 2.0.5, the same value
        // targetVersionAndAddress expects as the fallback. Only a strictly newer version asks for
        // an update.
        QTest::newRow("same") << "2.0.5" << false;
        QTest::newRow("fourth part ignored") << "2.0.5.9" << false;
        QTest::newRow("older") << "2.0.4" << false;
        QTest::newRow("older major wins over newer minor") << "1.9.9" << false;
        QTest::newRow("patch") << "2.0.6" << true;
        QTest::newRow("major only") << "3" << true;
        QTest::newRow("leading v") << "v2.1" << true;
        // As numbers 10 is greater than 5, while as text "10" would sort before "5" and the update
        // would be missed.
        QTest::newRow("numeric, not text order") << "2.0.10" << true;
        QTest::newRow("blanks trimmed") << "  2.0.6 " << true;
        QTest::newRow("no digits") << "latest" << false;
        // Read as 9 this would be newer than 2.0.5, so false shows that only the small v is
        // accepted as a prefix.
        QTest::newRow("capital V does not match") << "V9" << false;
        QTest::newRow("empty") << "" << false;
    }

    void requiresUpdate()
    {
        QFETCH(QString, version);
        QFETCH(bool, update);
        QCOMPARE(SystemStatusService::requiresUpdate(version), update);
    }

    void targetVersionAndAddress()
    {
        // An empty windows_min_version beats latest_version and falls back to the application's version.
        const Json emptyMin = Json{{"windows_min_version", ""}, {"latest_version", "9.9.9"}};
        QCOMPARE(SystemStatusService::resolveTargetMinVersion(emptyMin), QStringLiteral("2.0.5"));
        QVERIFY(!SystemStatusService::requiresUpdate(SystemStatusService::resolveTargetMinVersion(emptyMin)));
        // Null counts as absent, unlike the empty string above, so latest_version is used and its
        // number 3 becomes the text "3".
        const Json nullMin = Json{{"windows_min_version", nullptr}, {"latest_version", 3}};
        QCOMPARE(SystemStatusService::resolveTargetMinVersion(nullMin), QStringLiteral("3"));

        // Here a blank Windows address does give way to the general one, whose outer spaces are
        // trimmed.
        QCOMPARE(
            SystemStatusService::resolveUpdateUrl(Json{{"windows_update_url", " "}, {"update_url", " https://u "}}),
            QStringLiteral("https://u"));
        QCOMPARE(SystemStatusService::resolveUpdateUrl(Json{{"windows_update_url", "https://w"}, {"update_url", "x"}}),
                 QStringLiteral("https://w"));
        QCOMPARE(SystemStatusService::resolveUpdateUrl(Json::object()), QString());
    }

    void settingsAreReadAsTheBackEndWritesThem()
    {
        auto &service = SystemStatusService::instance();
        // Switches may arrive as text. 2.0.6 is newer than 2.0.5, which sets updateRequired, and a
        // null message gives the default one.
        service._applySettings(Json{{"maintenance_mode", "true"},
                                    {"maintenance_message", nullptr},
                                    {"force_update", "true"},
                                    {"windows_min_version", "2.0.6"},
                                    {"marketplace_enabled", "TRUE"}});
        QVERIFY(service.status().maintenance);
        QCOMPARE(service.status().maintenanceMessage, SystemStatusService::kDefaultMaintenanceMessage);
        QVERIFY(service.status().forceUpdate);
        QVERIFY(service.status().updateRequired);
        QVERIFY(service.status().marketplaceEnabled);

        // Capital "TRUE" does not turn maintenance on, though it left the marketplace enabled
        // above. A numeric message is kept as its text.
        service._applySettings(Json{{"maintenance_mode", "TRUE"},
                                    {"maintenance_message", 42},
                                    {"modules", {{"marketplace", false}}},
                                    {"marketplace_enabled", true}});
        QVERIFY(!service.status().maintenance);
        QCOMPARE(service.status().maintenanceMessage, QStringLiteral("42"));
        QVERIFY(!service.status().marketplaceEnabled); // modules, when an object, wins
        // These settings name no minimum version, so the 2.0.6 of the previous call must not
        // linger.
        QVERIFY(!service.status().updateRequired);

        service._applySettings(Json::object()); // a missing switch offers the catalogue
        QVERIFY(service.status().marketplaceEnabled);
    }

    void equalSettingsNotifyOnce()
    {
        auto &service = SystemStatusService::instance();
        QSignalSpy spy(&service, &SystemStatusService::statusChanged);
        const Json settings = Json{{"maintenance_mode", true}, {"maintenance_message", "ปิดปรับปรุง"}};
        // The first call turns maintenance on and signals; the second changes nothing and must
        // stay silent.
        service._applySettings(settings);
        service._applySettings(settings);
        QCOMPARE(spy.count(), 1);
    }

    void refreshAppliesOnlyASuccessfulReply()
    {
        auto &service = SystemStatusService::instance();
        QSignalSpy spy(&service, &SystemStatusService::statusChanged);
        const Json maintenance = Json{{"success", true}, {"settings", {{"maintenance_mode", true}}}};
        // Four replies that must be ignored: success is false, the HTTP status is 500, the body is
        // not JSON, and settings is not an object. The first two carry maintenance_mode true, so
        // applying either would change the status and raise the signal count.
        _server->script(QStringLiteral("GET"), QStringLiteral("/app-version"),
                        Reply::json(Json{{"success", false}, {"settings", {{"maintenance_mode", true}}}}));
        _server->script(QStringLiteral("GET"), QStringLiteral("/app-version"), Reply::json(maintenance, 500));
        _server->script(QStringLiteral("GET"), QStringLiteral("/app-version"), Reply::text("<html>", 200));
        _server->script(QStringLiteral("GET"), QStringLiteral("/app-version"),
                        Reply::json(Json{{"success", true}, {"settings", "maintenance"}}));
        for (int i = 0; i < 4; ++i)
            testing::await(service.refresh());
        QCOMPARE(spy.count(), 0);

        // The same body that was refused with status 500 is now accepted, so the refusal came from
        // the status alone.
        _server->script(QStringLiteral("GET"), QStringLiteral("/app-version"), Reply::json(maintenance));
        testing::await(service.refresh());
        QVERIFY(service.status().maintenance);
        // The status request must go out without an authorization header.
        const auto request = _server->requestsTo(QStringLiteral("GET"), QStringLiteral("/app-version")).last();
        QVERIFY(request.header("authorization").isEmpty());
    }
};

PLATTERA_TEST_GUILESS_MAIN(TestSystemStatus)
#include "tst_system_status.moc"
