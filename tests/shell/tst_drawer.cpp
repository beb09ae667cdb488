/*
 * Tests the drawer from its rules up to real mouse clicks. The rule tests call plain functions
 * with data rows: who sees which entry, what is highlighted, how a picture address is built. The
 * others open the drawer over a small window, press its entries or the backdrop, and then look at
 * the navigator's routes, the request log or a click counter. Window and Till are the two stages
 * for this. The devserver and the app's singletons are shared by all tests, so init() resets the
 * state that could carry over.
 */
#include "app/core/manual_scheduler.h"
#include "app/core/preferences_store.h"
#include "app/kit/app_overlay.h"
#include "app/kit/navigator.h"
#include "app/session/storage_service.h"
#include "app/session/system_status_service.h"
#include "app/shell/avatar_url.h"
#include "app/shell/drawer/app_sidebar.h"
#include "app/shell/drawer/sidebar_rules.h"
#include "app/shell/drawer/sidebar_state.h"
#include "app/shell/sign_out.h"
#include "tests/data/signed_in_session.h"
#include "tests/support/keychain_stand_in.h"
#include "tests/support/platform_mouse.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using app::AppSidebar;
using app::SidebarEntry;
namespace rules = app::SidebarRules;

class TestDrawer : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    std::unique_ptr<devserver::DevServer> _server;

    // A window with an overlay and a navigator whose pages are labels named by their route.
    struct Window {
        // The order of these members matters. The overlay and the navigator are children of root
        // but not heap objects, so they must be destroyed before it; declared after root, they go
        // first and take themselves off its list of children.
        QWidget root;
        app::AppOverlay overlay{&root};
        app::Navigator navigator{[](const app::RouteSettings &settings) {
            auto *page = new QLabel(settings.name);
            page->setObjectName(settings.name);
            return static_cast<QWidget *>(page);
        }, &root};
        Window()
        {
            root.resize(1280, 720);
            navigator.resize(1280, 720);
            // Made the root navigator before the first push, and "/" becomes the bottom route, so
            // tests start at depth 1.
            app::Navigator::setRoot(&navigator);
            navigator.pushNamed(QStringLiteral("/"));
            root.show();
        }
        // Runs before the members are destroyed, so the global pointer never refers to a navigator
        // that has gone.
        ~Window() { app::Navigator::setRoot(nullptr); }
    };

    // The till in short: a product card over the whole window that adds to the bill when clicked, and ☰
    // on it, where the backdrop covers it once the panel is in.
    struct Till {
        QWidget root;
        app::AppOverlay overlay{&root};
        // A member declared after root, so it is destroyed first and root does not try to delete
        // it.
        QPushButton card{&root};
        // A plain pointer that root owns from setParent() on and deletes with its other children.
        QAbstractButton *menu = app::AppSidebar::menuButton(QStringLiteral("pos"));
        int added = 0;
        Till()
        {
            root.resize(1280, 720);
            card.setGeometry(root.rect());
            QObject::connect(&card, &QPushButton::clicked, &card, [this] { ++added; });
            // Added after the card, so it lies above the card and receives its own clicks. It is
            // added before root.show(), because a widget given to a parent that is already visible
            // would stay hidden until shown itself.
            menu->setParent(&root);
            menu->move(900, 300);
            root.show();
        }
        // The simulated mouse works in screen coordinates, so points within the window are
        // converted first.
        QPoint onScreen(QPoint inWindow) const { return root.mapToGlobal(inWindow); }
    };

    static bool slidIn(AppSidebar *drawer)
    {
        // The panel moves in from the side, and x reaches 0 at its final place. The drawer passed
        // in must not be null; a drawer without a panel counts as not in yet.
        auto *panel = drawer->findChild<QWidget *>(QStringLiteral("DrawerPanel"));
        return panel && panel->x() == 0;
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        app::PreferencesStore::instance().setFilePath(_dir.filePath(QStringLiteral("preferences.json")));
        _server = testing::startDevServer();
        qputenv("PLATTERA_API_BASE_URL", _server->baseUrl().toString().toUtf8());
    }

    void init()
    {
        // The status service is a singleton, so without its reset the marketplace switched on by
        // one test would still be on in the next. The request log is cleared after the session, so
        // the clearing leaves no entries in it.
        testing::await(app::StorageService::clearAll());
        _server->clearRequests();
        app::SystemStatusService::instance().resetForTesting();
    }

    void onlyTheOwnerManages_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("manages");
        // Case and surrounding blanks do not matter. A role that is missing or not known yet gives
        // no rights, so the owner's entries do not flash up before the role has been read.
        QTest::newRow("Owner with blanks") << "Owner " << true;
        QTest::newRow("upper case") << "OWNER" << true;
        QTest::newRow("admin") << "admin" << false;
        QTest::newRow("staff") << "staff" << false;
        QTest::newRow("missing") << "" << false;
        QTest::newRow("not read yet") << "unknown" << false;
    }
    void onlyTheOwnerManages()
    {
        QFETCH(QString, role);
        QFETCH(bool, manages);
        QCOMPARE(rules::canManageStore(role), manages);
        bool sawSettings = false;
        // The settings entry serves as the sample: it must be among the visible entries exactly
        // when the role may manage the store, which ties the menu to canManageStore().
        for (const SidebarEntry &entry : rules::visibleEntries(role))
            sawSettings = sawSettings || entry.key == QLatin1String("settings");
        QCOMPARE(sawSettings, manages);
    }

    void aliasesHighlightTheirEntry_data()
    {
        QTest::addColumn<QString>("activeKey");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("groupOpen");
        // The key given by a page may differ from the key of its entry, as "receipt" does from
        // "receipt_history". The last column tells whether the products group is open for that
        // key.
        QTest::newRow("receipt") << "receipt" << "receipt_history" << false;
        QTest::newRow("banners") << "banners" << "banner" << false;
        QTest::newRow("menu") << "menu" << "menu_management" << true;
        QTest::newRow("main_product") << "main_product" << "main_product" << true;
        QTest::newRow("profile highlights nothing") << "profile" << "" << false;
    }
    void aliasesHighlightTheirEntry()
    {
        QFETCH(QString, activeKey);
        QFETCH(QString, current);
        QFETCH(bool, groupOpen);
        // Gathers each highlighted screen entry instead of stopping at the first, so two entries
        // lit at once would fail as well as none.
        QStringList highlighted;
        for (const SidebarEntry &entry : rules::entries())
            if (entry.kind == SidebarEntry::Kind::screen && rules::isCurrent(entry, activeKey))
                highlighted << entry.key;
        QCOMPARE(highlighted, current.isEmpty() ? QStringList() : QStringList{current});
        QCOMPARE(rules::productsGroupActive(activeKey), groupOpen);
        QVERIFY(rules::themeCurrent(QStringLiteral("themes")));
    }

    void avatarAddresses_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected");
        const QString api = QStringLiteral("https://shop.example/api");
        // A trailing /api is cut from the base before the path is added, and exactly one slash
        // joins the two, whether or not the path brings its own.
        QTest::newRow("path with slash") << R"({"avatar_url":"/uploads/a.png"})" << api << "https://shop.example/uploads/a.png";
        QTest::newRow("path without slash") << R"({"avatar_url":"uploads/a.png"})" << api << "https://shop.example/uploads/a.png";
        // A base that does not end in /api keeps its whole path, so "x.png" lands below /img.
        QTest::newRow("base without /api") << R"({"avatar":"x.png"})" << "https://cdn.example/img" << "https://cdn.example/img/x.png";
        QTest::newRow("full address kept") << R"({"picture":" https://x.example/p.jpg "})" << api << "https://x.example/p.jpg";
        // The text "NULL" and a text of blanks count as no picture, just like a missing field.
        QTest::newRow("NULL text") << R"({"avatar_url":"NULL"})" << api << "";
        QTest::newRow("blank") << R"({"avatar_url":"   "})" << api << "";
        // A null avatar_url does not end the search: the picture in the metadata is used next, and
        // the row after this one finds the metadata one level deeper, under user.
        QTest::newRow("metadata picture") << R"({"avatar_url":null,"user_metadata":{"picture":"https://g.example/me"}})" << api
                                          << "https://g.example/me";
        QTest::newRow("user metadata") << R"({"user":{"user_metadata":{"avatar":"/me.png"}}})" << api
                                       << "https://shop.example/me.png";
        QTest::newRow("none") << R"({"full_name":"x"})" << api << "";
    }
    void avatarAddresses()
    {
        QFETCH(QString, profile);
        QFETCH(QString, base);
        QFETCH(QString, expected);
        QCOMPARE(app::resolveAvatarUrl(Json::parse(profile.toStdString()), base), expected);
    }

    void logoutWithoutTokenSendsNothingAndLandsOnLogin()
    {
        Window window;
        window.navigator.pushNamed(QStringLiteral("/kitchen"));
        // The session was cleared by init(), so there is no token to send.
        AppSidebar *drawer = AppSidebar::openDrawer(&window.navigator, QStringLiteral("kitchen"));
        QVERIFY(drawer);
        testing::await(drawer->state()->_logout());
        QCOMPARE(window.navigator.currentRoute().name, QStringLiteral("/login"));
        // Login is the sole route left, so there is no way back to the kitchen page.
        QCOMPARE(window.navigator.depth(), 1);
        // Leaves a stray request 50 ms to arrive; checked at once, the empty log would prove
        // little.
        QTest::qWait(50);
        QVERIFY(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/auth/logout")).isEmpty());
    }

    // A sign-out held by a slow keychain says at once that it is under way and takes no second press; it
    // ends on the login page once the keychain answers, and the session ends at the back end. The drawer
    // closed meanwhile (its backdrop tapped) changes none of that: the till does not stay up signed out.
    void aSignOutHeldByTheKeychainShowsAtOnceAndEnds_data()
    {
        QTest::addColumn<bool>("backdropTapped");
        QTest::newRow("drawer open") << false;
        QTest::newRow("backdrop tapped meanwhile") << true;
    }
    void aSignOutHeldByTheKeychainShowsAtOnceAndEnds()
    {
        QFETCH(bool, backdropTapped);
        // Time moves only through advance(), so the limit on the token read can run out without a
        // real wait. The guard is declared after the clock and before the window: on leaving, the
        // window goes first, then the clock is unset, then destroyed.
        app::ManualScheduler clock;
        app::Scheduler::setCurrent(&clock);
        const auto restoreClock = qScopeGuard([] { app::Scheduler::setCurrent(nullptr); });
        testing::KeychainStandIn keychain;
        testing::await(testing::signInDemoOwner(_server->baseUrl(), QStringLiteral("brand-1")));
        Window window;
        window.navigator.pushNamed(QStringLiteral("/kitchen"));
        // The drawer deletes itself after closing, and the guarded pointer turns null at that
        // moment, which the test waits for below.
        QPointer<AppSidebar> drawer = AppSidebar::openDrawer(&window.navigator, QStringLiteral("kitchen"));
        // The button's screen position is taken only once the panel has stopped, otherwise the
        // clicks would miss it.
        QTRY_VERIFY(slidIn(drawer));
        auto *logout = drawer->findChild<QAbstractButton *>(QStringLiteral("DrawerLogoutButton"));
        const QPoint at = logout->mapToGlobal(logout->rect().center());

        // Held only after the sign-in and the opening of the drawer, so that the read caught is
        // the one made by the sign-out.
        keychain.holdReads();
        testing::PlatformMouse mouse;
        mouse.click(at);
        auto *ring = logout->findChild<QWidget *>(QStringLiteral("DrawerBusyRing"));
        QVERIFY(ring && ring->isVisible());
        QCOMPARE(logout->text(), QStringLiteral("กำลังออกจากระบบ…"));
        QVERIFY(!logout->isEnabled());
        // The second press falls on the same spot, now a disabled button. Had it started another
        // sign-out, a second read would be held and the count below would be 2.
        mouse.click(at);
        QTRY_COMPARE(keychain.heldReads(), 1); // the sign-out's token read, once
        // Lets the token read reach its time limit, after which the sign-out goes on without
        // waiting for the token.
        clock.advance(app::SignOut::kTokenReadLimit.count());
        QTRY_VERIFY(!app::StorageService::signedInUserId()); // on without the token: the keychain's wipe waits
        QCOMPARE(window.navigator.currentRoute().name, QStringLiteral("/kitchen")); // still under way
        QVERIFY(ring->isVisible());
        // The point lies right of the panel, on the backdrop. Once the drawer has gone, logout and
        // ring are deleted with it and must not be used any more; what follows asks the navigator,
        // server and keychain instead.
        if (backdropTapped) {
            mouse.click(window.root.mapToGlobal(QPoint(1100, 400)));
            QTRY_VERIFY(!drawer);
        }

        keychain.releaseReads();
        QTRY_COMPARE(window.navigator.currentRoute().name, QStringLiteral("/login"));
        QCOMPARE(window.navigator.depth(), 1);
        // The token arrives late, but the session is still ended at the server, and with one
        // request despite the two presses.
        QTRY_COMPARE(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/auth/logout")).size(), 1);
        QVERIFY(keychain.values().empty());
    }

    void entriesReplaceAllButTheBottomRoute()
    {
        // The bottom route and the two pages pushed here make a depth of 3.
        Window window;
        window.navigator.pushNamed(QStringLiteral("/kitchen"));
        window.navigator.pushNamed(QStringLiteral("/profile"));
        AppSidebar *drawer = AppSidebar::openDrawer(&window.navigator, QStringLiteral("kitchen"));
        auto *kitchen = drawer->findChild<QAbstractButton *>(QStringLiteral("DrawerEntry_kitchen"));
        QVERIFY(kitchen);
        kitchen->click(); // the current entry: closes only
        QCOMPARE(window.navigator.depth(), 3);

        // Opened afresh, because the click before closed the first drawer.
        drawer = AppSidebar::openDrawer(&window.navigator, QStringLiteral("kitchen"));
        drawer->findChild<QAbstractButton *>(QStringLiteral("DrawerEntry_pos"))->click();
        // Kitchen and profile are both dropped and the new page is put on the bottom route, which
        // gives 2.
        QCOMPARE(window.navigator.depth(), 2);
        QCOMPARE(window.navigator.routes().first().name, QStringLiteral("/"));
        QCOMPARE(window.navigator.currentRoute().name, QStringLiteral("/pos"));
    }

    // The till is one page: reached from the drawer over other pages, it is the same page again, with what
    // it holds, and nothing is built.
    void theTillIsReturnedToNotBuiltAgain()
    {
        int built = 0;
        QWidget root;
        root.resize(1280, 720);
        app::AppOverlay overlay{&root};
        // A navigator of its own instead of Window's, because the factory has to count the pages
        // and the till has to be the bottom route.
        app::Navigator navigator{[&built](const app::RouteSettings &settings) {
            ++built;
            auto *page = new QLabel(settings.name);
            page->setObjectName(settings.name);
            return static_cast<QWidget *>(page);
        }, &root};
        navigator.resize(1280, 720);
        app::Navigator::setRoot(&navigator);
        root.show();
        navigator.pushNamed(QStringLiteral("/pos"));
        // Becomes null if the page is deleted, so the comparisons below would also notice a till
        // that was destroyed and replaced.
        QPointer<QWidget> till = navigator.currentPage();
        // The first name is the page the drawer is opened on, the second the entry pressed there.
        // The round leads from the till to the kitchen and back, then to the receipts and back.
        const std::pair<const char *, const char *> visits[] = {
            {"pos", "kitchen"}, {"kitchen", "pos"}, {"pos", "receipt_history"}, {"receipt_history", "pos"}};
        for (const auto &[shown, chosen] : visits) {
            AppSidebar *drawer = AppSidebar::openDrawer(&navigator, QString::fromLatin1(shown));
            drawer->findChild<QAbstractButton *>(QStringLiteral("DrawerEntry_") + QLatin1String(chosen))->click();
        }
        QCOMPARE(navigator.depth(), 1);
        QCOMPARE(navigator.currentPage(), till.data());
        QCOMPARE(built, 3); // the till once, the kitchen and the receipts
        // The kitchen was left behind when the till came back, so there is no such page to return
        // to. The call says so and leaves the till in front.
        QVERIFY(!navigator.returnTo(QStringLiteral("/kitchen")));
        QCOMPARE(navigator.currentPage(), till.data());
        app::Navigator::setRoot(nullptr);
    }

    // The backdrop double- or triple-clicked over a product card: the drawer closes and nothing is added,
    // whether the later clicks come at once or once the drawer has gone and the card is under them.
    void backdropClicksCloseTheDrawerOnly_data()
    {
        QTest::addColumn<int>("clicks");
        QTest::addColumn<bool>("atOnce");
        // Gives four rows: two and three clicks, each with the later clicks following at once or
        // after the drawer has gone.
        for (const int clicks : {2, 3}) {
            QTest::addRow("%d clicks, at once", clicks) << clicks << true;
            QTest::addRow("%d clicks, once the drawer has gone", clicks) << clicks << false;
        }
    }
    void backdropClicksCloseTheDrawerOnly()
    {
        QFETCH(int, clicks);
        QFETCH(bool, atOnce);
        Till till;
        // Screen positions can be relied on only once the window is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&till.root));
        QPointer<AppSidebar> drawer = AppSidebar::openDrawer(&till.root, QStringLiteral("pos"));
        QVERIFY(drawer);
        QTRY_VERIFY(slidIn(drawer));
        // A point that is on the backdrop while the drawer is open and on the card afterwards,
        // clear of the panel and of ☰.
        const QPoint place = till.onScreen(QPoint(700, 500));

        testing::PlatformMouse mouse;
        mouse.click(place);
        // The drawer stops being the current one with the click itself, while the object lives on
        // until it has slid out. The wait for the null pointer below is for that second moment.
        QVERIFY(!AppSidebar::current());
        if (!atOnce)
            QTRY_VERIFY(!drawer);
        // Starts at 1 because the first click is done: three clicks mean two more here.
        for (int i = 1; i < clicks; ++i)
            mouse.clickSoonAfter(place);
        QTRY_VERIFY(!drawer);
        // Neither the click that closed the drawer nor its quick successors may have reached the
        // card.
        QCOMPARE(till.added, 0);

        mouse.click(place); // a click of its own reaches the card
        QCOMPARE(till.added, 1);
    }

    // ☰ double- or triple-clicked: the drawer opens and stays open, whether the later clicks land on the
    // backdrop while the panel slides in or once it is in.
    void menuClicksOpenTheDrawerOnce_data()
    {
        QTest::addColumn<int>("clicks");
        QTest::addColumn<bool>("atOnce");
        for (const int clicks : {2, 3}) {
            QTest::addRow("%d clicks, at once", clicks) << clicks << true;
            QTest::addRow("%d clicks, once the panel is in", clicks) << clicks << false;
        }
    }
    void menuClicksOpenTheDrawerOnce()
    {
        QFETCH(int, clicks);
        QFETCH(bool, atOnce);
        Till till;
        QVERIFY(QTest::qWaitForWindowExposed(&till.root));
        // Taken before the drawer opens; the later clicks use the same spot, which the backdrop
        // then covers.
        const QPoint place = till.menu->mapToGlobal(till.menu->rect().center());

        testing::PlatformMouse mouse;
        mouse.click(place);
        QPointer<AppSidebar> drawer = AppSidebar::current();
        QVERIFY(drawer);
        // The wait picks the case: without it the later clicks arrive while the panel is still
        // moving.
        if (!atOnce)
            QTRY_VERIFY(slidIn(drawer));
        for (int i = 1; i < clicks; ++i)
            mouse.clickSoonAfter(place);
        // The same object must be current, so a drawer that was closed and opened again by the
        // extra clicks would fail too.
        QCOMPARE(AppSidebar::current(), drawer.data());
        QCOMPARE(till.added, 0);

        mouse.click(place); // a click of its own on the backdrop closes it
        QVERIFY(!AppSidebar::current());
    }

    void marketplaceButtonFollowsTheStatus()
    {
        Window window;
        AppSidebar *drawer = AppSidebar::openDrawer(&window.navigator, QStringLiteral("pos"));
        QVERIFY(!drawer->findChild<QAbstractButton *>(QStringLiteral("DrawerMarketplaceButton")));
        // The settings are applied while the drawer is open, and the button must appear in that
        // same drawer, without reopening it. No request is needed, since the settings are handed
        // over directly.
        app::SystemStatusService::instance()._applySettings(Json{{"marketplace_enabled", true}});
        QVERIFY(drawer->findChild<QAbstractButton *>(QStringLiteral("DrawerMarketplaceButton")));
        drawer->closeDrawer();
    }
};

PLATTERA_TEST_MAIN(TestDrawer)
#include "tst_drawer.moc"
