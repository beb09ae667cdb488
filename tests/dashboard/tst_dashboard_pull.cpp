/*
 * Shows the dashboard screen against a local development server and drags its scroll area down,
 * once with a finger and once with a mouse. The surroundings are built once, before the first
 * test, and the touch scrolling is installed and removed around each run. The test compares the
 * server's count of dashboard requests before and after the drag, so a pull that loads twice fails
 * just as one that loads nothing.
 */
#include "app/core/preferences_store.h"
#include "app/dashboard/dashboard_screen.h"
#include "app/dashboard/dashboard_state.h"
#include "app/kit/pull_to_refresh.h"
#include "app/kit/touch_scrolling.h"
#include "tests/data/db_test_support.h"
#include "tests/data/signed_in_session.h"
#include "tests/kit/touch_input.h"
#include "tests/support/test_support.h"

#include <QScrollArea>
#include <QScroller>
#include <QSignalSpy>
#include <QtTest>

using touchinput::Input;

// The dashboard reloads when its page is pulled down: one request per pull, and the indicator ends with it.
class TestDashboardPull : public QObject {
    Q_OBJECT

    QTemporaryDir _prefs;
    std::unique_ptr<dbtest::DatabaseFolder> _database;
    std::unique_ptr<devserver::DevServer> _server;

private slots:
    void initTestCase()
    {
        app::PreferencesStore::instance().setFilePath(_prefs.filePath(QStringLiteral("prefs.json")));
        _database = std::make_unique<dbtest::DatabaseFolder>();
        _server = testing::startDevServer();
        // The address is known only once the server runs, and it has to be in the environment
        // before the sign-in and the screen that follow.
        qputenv("PLATTERA_API_BASE_URL", _server->baseUrl().toString().toUtf8());
        testing::await(testing::signInDemoOwner(_server->baseUrl(), testing::kDemoStore));
    }
    void init() { app::TouchScrolling::install(); }
    void cleanup() { app::TouchScrolling::uninstall(); }

    // Qt Test does not run a slot whose name ends in _data as a test, so this shared table can sit
    // among the slots and be called from a test's own _data slot.
    void inputs_data()
    {
        QTest::addColumn<Input>("input");
        QTest::newRow("finger") << Input::Finger;
        QTest::newRow("mouse") << Input::Mouse;
    }

    void aPullReloadsTheFiguresOnce_data() { inputs_data(); }
    void aPullReloadsTheFiguresOnce()
    {
        QFETCH(Input, input);
        app::DashboardScreen screen;
        screen.resize(1280, 720);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto *figures = screen.findChild<QScrollArea *>(QStringLiteral("DashboardFigures"));
        QTRY_VERIFY(figures->isVisible() && !screen.state()->isLoading);
        auto *pull = figures->findChild<app::PullToRefresh *>();
        QVERIFY(pull);
        QSignalSpy finished(pull, &app::PullToRefresh::refreshFinished);
        // Taken after the first load has ended, so the request made by opening the screen is
        // already counted.
        const qsizetype before = _server->requestsTo(QStringLiteral("GET"), QStringLiteral("/dashboard")).size();

        const QPoint top(figures->width() / 2, 30);
        touchinput::press(input, figures, top);
        // Twelve moves of 25 pixels take the pointer from y = 30 to y = 330; the release below
        // happens at that same last point, so it adds no movement.
        for (int step = 1; step <= 12; ++step) {
            touchinput::pause(input, 16);
            touchinput::move(input, figures, top + QPoint(0, 25 * step));
        }
        QTRY_VERIFY(pull->pull() >= app::PullToRefresh::kThreshold); // the content has followed the finger
        touchinput::release(input, figures, top + QPoint(0, 300));
        // Checked without waiting: the refresh must have begun by the time release() returns.
        QVERIFY(pull->isRefreshing());
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(!pull->isRefreshing());
        QVERIFY(!pull->indicator()->isVisible());
        QTRY_VERIFY(figures->isVisible() && !screen.state()->isLoading);
        QCOMPARE(_server->requestsTo(QStringLiteral("GET"), QStringLiteral("/dashboard")).size(), before + 1);
    }
};

QTEST_MAIN(TestDashboardPull)
#include "tst_dashboard_pull.moc"
