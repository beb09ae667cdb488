/*
 * Checks the route table and the navigator that stacks pages. The table is tested first as a plain
 * lookup from name to page, then through the widgets it builds, which come inside a navigation
 * loader even when the building throws. The navigator gets bare widgets from a factory in the
 * test, so its stack and its slide-in are checked apart from the real pages.
 */
#include "app/kit/kelvaro_loading.h"
#include "app/kit/kelvaro_navigation_loader.h"
#include "app/kit/navigator.h"
#include "app/routes.h"
#include "tests/support/test_main.h"

#include <QLabel>
#include <QtTest>

using app::RoutePage;
using app::RouteTable;

class TestRoutes : public QObject {
    Q_OBJECT
private slots:
    void lookup_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<RoutePage>("page");
        // StatusGate is both the root's page and the answer for a name that matches nothing. The
        // rows below that expect it show that the match is exact: a capital letter, a trailing
        // slash or a query makes the name unknown.
        QTest::newRow("root") << "/" << RoutePage::StatusGate;
        QTest::newRow("pos") << "/pos" << RoutePage::Pos;
        QTest::newRow("other case") << "/POS" << RoutePage::StatusGate;
        QTest::newRow("trailing slash") << "/pos/" << RoutePage::StatusGate;
        QTest::newRow("query is part of the name") << "/pos?x=1" << RoutePage::StatusGate;
        QTest::newRow("empty") << "" << RoutePage::StatusGate;
        QTest::newRow("unknown") << "/nowhere" << RoutePage::StatusGate;
        QTest::newRow("setup") << "/setup" << RoutePage::Setup;
        QTest::newRow("login") << "/login" << RoutePage::Login;
        QTest::newRow("receipt history") << "/receipt_history" << RoutePage::ReceiptHistory;
        QTest::newRow("settings") << "/settings" << RoutePage::Settings;
        QTest::newRow("profile") << "/profile" << RoutePage::Profile;
        QTest::newRow("receipt settings, the last") << "/receipt_settings" << RoutePage::ReceiptSettings;
    }

    void lookup()
    {
        QFETCH(QString, name);
        QFETCH(RoutePage, page);
        QCOMPARE(RouteTable::lookup(name), page);
    }

    void everyPageComesInsideTheNavigationLoader()
    {
        for (const char *name : {"/", "/pos", "/nowhere"}) {
            // The widget comes back without a parent, so the test owns it and deletes it at the
            // end of each round.
            std::unique_ptr<QWidget> page(RouteTable::generate({QString::fromLatin1(name), nullptr}));
            auto *loader = qobject_cast<app::KelvaroNavigationLoader *>(page.get());
            QVERIFY(loader);
            QVERIFY(loader->child());
        }
    }

    void aPageThatFailsToBuildShowsTheCompactLoaderAndNoErrorText()
    {
        // The builder throws where a page would be returned; wrap() has to catch that and still
        // hand back a loader, with an error view as its child.
        std::unique_ptr<QWidget> page(RouteTable::wrap({QStringLiteral("/pos"), nullptr}, []() -> QWidget * {
            throw std::runtime_error("database locked");
        }));
        auto *loader = qobject_cast<app::KelvaroNavigationLoader *>(page.get());
        QVERIFY(loader);
        QCOMPARE(loader->child()->objectName(), QStringLiteral("ErrorView"));
        const auto *spinner = loader->child()->findChild<app::KelvaroLoading *>();
        QVERIFY(spinner);
        QVERIFY(!spinner->fullScreen());
        // The exception's message is for developers, so no label under the loader may show it.
        for (const QLabel *label : loader->findChildren<QLabel *>())
            QVERIFY(!label->text().contains(QStringLiteral("database locked")));
    }

    void navigatorStackFollowsPushesReplacementsAndRemovals()
    {
        QStringList built;
        // The factory notes the names it is asked for. The list compared at the end therefore also
        // shows that a page uncovered by pop() is not built a second time.
        app::Navigator navigator([&](const app::RouteSettings &s) {
            built << s.name;
            return new QWidget;
        });
        navigator.resize(800, 600);
        navigator.pushNamed(QStringLiteral("/"));
        navigator.pushNamed(QStringLiteral("/pos"));
        navigator.pushNamed(QStringLiteral("/profile"));
        QCOMPARE(navigator.depth(), 3);
        navigator.pushReplacementNamed(QStringLiteral("/settings"));
        QCOMPARE(navigator.depth(), 3);
        QCOMPARE(navigator.currentRoute().name, QStringLiteral("/settings"));
        // The drawer's way: everything above the bottom-most route goes.
        navigator.pushNamedAndRemoveUntil(QStringLiteral("/kitchen"),
                                          [&](const app::RouteSettings &) { return navigator.depth() == 1; });
        // The stack was /, /pos, /settings. The predicate ignores the route it is given and holds
        // once one route is left, so two go and /kitchen lands on the root: 1 + 1 = 2. This needs
        // depth() to be up to date at each call of the predicate.
        QCOMPARE(navigator.depth(), 2);
        QCOMPARE(navigator.routes().front().name, QStringLiteral("/"));
        navigator.pop();
        QCOMPARE(navigator.currentRoute().name, QStringLiteral("/"));
        navigator.pop(); // the last route stays
        QCOMPARE(navigator.depth(), 1);
        QCOMPARE(built, (QStringList{"/", "/pos", "/profile", "/settings", "/kitchen"}));
    }

    // The first page is there at once (it comes in over nothing, e.g. the splash already on screen);
    // every later page slides in.
    void theIncomingPageSlidesInFromTheRightAndSettles()
    {
        app::Navigator navigator([](const app::RouteSettings &) { return new QWidget; });
        navigator.resize(1000, 600);
        navigator.show();
        navigator.pushNamed(QStringLiteral("/"));
        QCOMPARE(navigator.currentPage()->pos(), QPoint(0, 0));
        QVERIFY(!navigator.currentPage()->graphicsEffect());
        navigator.pushNamed(QStringLiteral("/pos"));
        QWidget *page = navigator.currentPage();
        // The test runs no events after the push, so this is where the slide begins: right of its
        // place, by at most 35 pixels in a navigator 1000 wide.
        QVERIFY(page->x() > 0 && page->x() <= 35);
        QTRY_COMPARE(page->pos(), QPoint(0, 0));
        // The effect has to be removed at the end and not just left at full strength, as Qt goes
        // on painting a widget through its effect while it has one.
        QTRY_VERIFY(!page->graphicsEffect());
    }
};

PLATTERA_TEST_MAIN(TestRoutes)
#include "tst_routes.moc"
