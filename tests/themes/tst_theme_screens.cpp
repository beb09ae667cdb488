/*
 * Drives the theme selection, marketplace and theme detail screens against a local dev server and
 * checks both what they show and what the server received. Each test first awaits signInAs, which
 * stores a session and a brand id, then builds a screen inside Shown and waits with QTRY until its
 * items have loaded, because the counts and sizes checked later depend on them. One server is
 * shared by the whole run, so init resets its store, recorded requests and scripted replies, along
 * with the toast and the saved session, before each test. Several tests call the screens'
 * underscore methods directly instead of clicking.
 */
#include "app/core/preferences_store.h"
#include "app/kit/app_overlay.h"
#include "app/kit/app_toast.h"
#include "app/kit/toast_card.h"
#include "app/session/api_service.h"
#include "app/session/storage_service.h"
#include "app/themes/carousel_motion.h"
#include "app/themes/marketplace_screen.h"
#include "app/themes/theme_detail_screen.h"
#include "app/themes/theme_grid.h"
#include "app/themes/theme_selection_screen.h"
#include "tests/data/signed_in_session.h"
#include "tests/support/resize_sweep.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using devserver::Reply;

namespace {

// signInAs saves this as the brand id, and the cashier test looks it up as a key in the server's
// theme_configs, so both must keep using the same value.
const QString kStore = QStringLiteral("051f56b0-cb81-5a02-97dc-544917d7faca");

// Logs in over HTTP and stores the result as the current session. The parameters are taken by
// value because the coroutine suspends at each co_await, and a reference to a caller's temporary
// might not live that long. The access token is returned for tests that send a request of their
// own.
QCoro::Task<QString> signInAs(QUrl base, QString email)
{
    Json credentials{{"email", email.toStdString()}, {"password", "plattera1234"}};
    app::HttpRequest request;
    request.method = "POST";
    request.url = QUrl(base.toString() + QStringLiteral("/login"));
    request.headers = {{"Content-Type", "application/json"}};
    request.body = QByteArray::fromStdString(credentials.dump());
    const app::HttpResponse response = co_await app::sendHttpRequest(std::move(request));
    const Json reply = *response.json();
    // Both saves are awaited before the token is returned, so a test that awaits signInAs can
    // build its screen straight afterwards with session and brand id in place.
    co_await app::StorageService::saveSession(reply["session"]);
    co_await app::StorageService::saveBrandId(kStore);
    co_return QString::fromStdString(reply["session"]["access_token"].get<std::string>());
}

// A screen inside a window with the overlay that toasts need.
template <typename Screen>
struct Shown {
    // Declared before overlay because overlay takes its address. Members are destroyed in reverse
    // order, so the overlay goes first and root last.
    QWidget root;
    app::AppOverlay overlay{&root};
    // A plain pointer without a delete: the constructor below parents the screen to root, which
    // then owns and deletes it.
    Screen *screen = new Screen;
    Shown()
    {
        root.resize(1280, 720);
        screen->setParent(&root);
        screen->resize(1280, 720);
        root.show();
    }
};

// Counts the widgets named ThemeInUse at any depth below the screen. Pending events run first, so
// that updates queued by a load or an apply are done before the count.
int inUseCount(QWidget *screen)
{
    QCoreApplication::processEvents();
    return int(screen->findChildren<QWidget *>(QStringLiteral("ThemeInUse")).size());
}

// Gives an empty string when no toast is showing, so a comparison with an expected message fails
// instead of dereferencing null.
QString toastText()
{
    return app::AppToast::current() ? app::AppToast::current()->message() : QString();
}

} // namespace

class TestThemeScreens : public QObject {
    Q_OBJECT
    QTemporaryDir _prefs;
    std::unique_ptr<devserver::DevServer> _server;

    // Counts the apply requests recorded since init last cleared them, that is, those of the
    // running test.
    int applyRequests() const
    {
        return int(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/themes/apply")).size());
    }

private slots:
    // Runs once, before the first test. The preferences go to a temporary folder so that a run
    // leaves the user's own file alone. The server must be started before its address can be put
    // into the environment, and both must happen before a screen makes its first request.
    void initTestCase()
    {
        app::PreferencesStore::instance().setFilePath(_prefs.filePath(QStringLiteral("prefs.json")));
        _server = testing::startDevServer();
        qputenv("PLATTERA_API_BASE_URL", _server->baseUrl().toString().toUtf8());
    }

    // Qt Test calls this before each test function and again for each data row. Clearing the
    // scripts keeps a refusal set up by one test from answering the next, and hiding the toast
    // keeps toastText from reading an old message.
    void init()
    {
        _server->resetStore();
        _server->clearRequests();
        _server->clearScripts();
        app::AppToast::hide();
        testing::await(app::StorageService::clearAll());
    }

    // The cells' height follows the grid's width, and the bar narrows the grid. Both theme screens, as the
    // till lays them out, swept over widths and the window heights around the one where the cells stop
    // fitting, settle: nothing is resized once the window stops, and the bar is there exactly when the
    // cells laid out without it do not fit. (A grid alone in a scroll area never flipped with a bar that
    // came only when needed; inside its screen's layout it did.)
    void theThemeGridsSettleAtEverySize_data()
    {
        QTest::addColumn<bool>("catalogue");
        QTest::newRow("selection") << false;
        QTest::newRow("catalogue") << true;
    }
    void theThemeGridsSettleAtEverySize()
    {
        QFETCH(bool, catalogue);
        testing::await(signInAs(_server->baseUrl(), QStringLiteral("owner@plattera.test")));
        // Only one of the two is filled, according to the data row. Both are declared outside the
        // branches because root, screen and grid point into the filled one and are used until the
        // end of the test.
        std::unique_ptr<Shown<app::ThemeSelectionScreen>> selection;
        std::unique_ptr<Shown<app::MarketplaceScreen>> market;
        QWidget *root = nullptr, *screen = nullptr;
        app::ThemeGrid *grid = nullptr;
        if (catalogue) {
            market = std::make_unique<Shown<app::MarketplaceScreen>>();
            // The catalogue has 14 themes, but its grid holds one page of 12.
            QTRY_COMPARE(market->screen->grid()->items().size(), 12);
            root = &market->root, screen = market->screen, grid = market->screen->grid();
        } else {
            selection = std::make_unique<Shown<app::ThemeSelectionScreen>>();
            QTRY_COMPARE(selection->screen->grid()->items().size(), 8);
            root = &selection->root, screen = selection->screen, grid = selection->screen->grid();
        }
        // QScrollArea puts its widget inside a viewport, so the scroll area is two parents above
        // the grid. The cast gives null if the layout is changed.
        auto *scroll = qobject_cast<QScrollArea *>(grid->parentWidget()->parentWidget());
        QVERIFY(scroll);
        // Taken from the size hint because the bar may be hidden at this moment.
        const int bar = scroll->verticalScrollBar()->sizeHint().width();
        // 464, 656 and 716: just past a change in the number of columns, where the old bar flipped.
        for (const int width : {400, 464, 656, 716, 1000, 1280}) {
            // What the screen takes around the grid's area at this width.
            testing::resizesOnceStopped(root, QSize(width, 4000), scroll->viewport(), screen);
            // The window was just made 4000 high so that the cells fit and no bar takes width.
            // What the window has beyond the scroll area's contents is then the fixed part. If
            // those contents are 3800 high, around is 200, and cells 900 high would fit from a
            // window height of 1100.
            const int around = root->height() - scroll->contentsRect().height();
            const int content = grid->heightAt(scroll->contentsRect().width());
            const int fit = content + around;
            // The second argument is how much the cells' height changes when the bar takes its
            // width from the grid. Between those two heights the answer to whether a bar is needed
            // can depend on the bar itself.
            for (const int height :
                 testing::heightsAroundTheFit(fit, content - grid->heightAt(scroll->contentsRect().width() - bar))) {
                // An empty string means the size settled; otherwise the text describes the fault
                // and becomes the failure message.
                const QString fault = testing::unsettledAt(root, QSize(width, height), scroll, content, screen);
                QVERIFY2(fault.isEmpty(), qPrintable(fault));
                // Checked at the width the grid really has, with or without the bar, since the
                // height for another width could hide a cut row.
                QVERIFY2(grid->height() >= grid->heightAt(grid->width()), qPrintable(QStringLiteral("last row cut at %1").arg(height)));
            }
        }
    }

    void ownerAppliesAThemeAndEveryCardOfItsModeIsInUse()
    {
        testing::await(signInAs(_server->baseUrl(), QStringLiteral("owner@plattera.test")));
        Shown<app::ThemeSelectionScreen> shown;
        app::ThemeSelectionScreen *screen = shown.screen;
        QTRY_COMPARE(screen->grid()->items().size(), 8);
        QCOMPARE(inUseCount(screen), 1); // one ACTIVE theme: each demo theme has a mode of its own

        testing::await(screen->_applyTheme(QStringLiteral("matcha"), QStringLiteral("matcha")));
        // Compares the whole body of the latest apply request, so an extra or missing field fails
        // as well.
        QCOMPARE(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/themes/apply")).last().json(),
                 (Json{{"slug", "matcha"}, {"themeMode", "matcha"}}));
        QCOMPARE(toastText(), QStringLiteral("เปลี่ยนธีมสำเร็จ!"));
        // Still one: a mark left behind on the former theme's card would make it two.
        QCOMPARE(inUseCount(screen), 1);

        // The store keeps it: a new screen marks the same theme.
        Shown<app::ThemeSelectionScreen> again;
        QTRY_COMPARE(again.screen->grid()->items().size(), 8);
        QCOMPARE(again.screen->loaded().currentMode, QStringLiteral("matcha"));

        // A category narrows the grid; one without themes says so.
        screen->setCategory(QStringLiteral("2"));
        // Compared without waiting, so setCategory has to filter the loaded themes at once. Here 4
        // of the 8 remain.
        QCOMPARE(screen->grid()->items().size(), 4);
        screen->setCategory(QStringLiteral("9"));
        QCOMPARE(screen->grid()->items().size(), 0);
        QVERIFY(screen->findChild<QLabel *>(QStringLiteral("ThemeEmpty"))->isVisible());
        screen->setCategory(QStringLiteral("ALL"));
        QCOMPARE(screen->grid()->items().size(), 8);
    }

    void refusedApplyLeavesTheThemeInUse()
    {
        testing::await(signInAs(_server->baseUrl(), QStringLiteral("owner@plattera.test")));
        Shown<app::ThemeSelectionScreen> shown;
        QTRY_COMPARE(shown.screen->grid()->items().size(), 8);
        // The refusal comes with status 200 and success set to false, so the screen has to read
        // the body; checking the HTTP status alone would take this for a success.
        _server->script(QStringLiteral("POST"), QStringLiteral("/themes/apply"),
                        Reply::json(Json{{"success", false}, {"error", "ธีมถูกปิดใช้งาน"}}, 200));
        testing::await(shown.screen->_applyTheme(QStringLiteral("matcha"), QStringLiteral("matcha")));
        QCOMPARE(toastText(), QStringLiteral("เกิดข้อผิดพลาด: Exception: ธีมถูกปิดใช้งาน"));
        // The mode that a freshly reset store reports, so the refused apply changed nothing in the
        // screen's loaded state.
        QCOMPARE(shown.screen->loaded().currentMode, QStringLiteral("standard"));
    }

    void cashierCannotChangeTheTheme()
    {
        const QString token = testing::await(signInAs(_server->baseUrl(), QStringLiteral("cashier@plattera.test")));
        Shown<app::ThemeSelectionScreen> shown;
        QTRY_COMPARE(shown.screen->grid()->items().size(), 8);
        QVERIFY(!shown.screen->loaded().isOwner);
        testing::await(shown.screen->_applyTheme(QStringLiteral("matcha"), QStringLiteral("matcha")));
        QCOMPARE(toastText(), QStringLiteral("เฉพาะเจ้าของร้านเท่านั้นที่เปลี่ยนธีมได้"));
        // The screen refuses before anything is sent, so the message above can't come from a
        // server reply.
        QCOMPARE(applyRequests(), 0);

        // The back end holds the line too.
        app::HttpRequest request;
        // Built by hand with the cashier's token, which bypasses the check in the screen and
        // reaches the server's own.
        request.method = "POST";
        request.url = QUrl(app::ApiService::applyTheme());
        request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token.toUtf8()}};
        request.body = QByteArray::fromStdString(Json{{"slug", "matcha"}, {"themeMode", "matcha"}}.dump());
        QCOMPARE(testing::await(app::sendHttpRequest(std::move(request))).statusCode, 403);
        // The reset store has no entry for this key, so finding one would mean that the refused
        // request had still written something.
        QVERIFY(!_server->store()["theme_configs"].contains(kStore.toStdString()));
    }

    void catalogueGoesByPagesAndCategories()
    {
        testing::await(signInAs(_server->baseUrl(), QStringLiteral("owner@plattera.test")));
        Shown<app::MarketplaceScreen> shown;
        app::MarketplaceScreen *screen = shown.screen;
        // The 14 filtered themes at 12 to a page give two pages, with 12 and 2 themes; pages are
        // numbered from 1.
        QTRY_COMPARE(screen->filtered().size(), 14);
        QCOMPARE(screen->grid()->items().size(), 12);
        QVERIFY(screen->pageBar()->isVisible());
        QCOMPARE(screen->pageBar()->findChildren<QPushButton *>(QStringLiteral("PageNumber")).size(), 2);
        screen->setPage(2);
        QCOMPARE(screen->grid()->items().size(), 2);

        screen->_setCategory(QStringLiteral("3"));
        // The screen was on page 2. Category 3 has only 3 themes, all on one page, so keeping the
        // old page number would show an empty grid.
        QCOMPARE(screen->currentPage(), 1);
        QCOMPARE(screen->grid()->items().size(), 3);
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("SummaryPill"))->text(), QStringLiteral("เบเกอรี่"));
        screen->_setCategory(QStringLiteral("9"));
        QVERIFY(screen->findChild<QLabel *>(QStringLiteral("MarketplaceEmpty"))->isVisible());
        QVERIFY(!screen->pageBar()->isVisible());
    }

    void detailPagesThroughPhoneAndTabletPictures()
    {
        testing::await(signInAs(_server->baseUrl(), QStringLiteral("owner@plattera.test")));
        Shown<app::MarketplaceScreen> shown;
        QTRY_COMPARE(shown.screen->filtered().size(), 14);
        const Json classic = shown.screen->filtered().first();
        app::ThemeDetailScreen detail(classic, QString::fromStdString(classic["image_url"].get<std::string>()));
        QVERIFY(detail.hasTabletGallery());
        QCOMPARE(detail.pictures().size(), 3); // the cover is also the first phone picture: kept once
        detail._showPreviousImage();
        // Moving back from the first picture wraps around to the last, index 2 of 3; the next move
        // forward wraps to 0 again.
        QCOMPARE(detail.currentPicture(), 2);
        detail._showNextImage();
        QCOMPARE(detail.currentPicture(), 0);
        detail.setPhoneMode(false);
        // The tablet pictures are a list of their own, and the cover is not among them.
        QCOMPARE(detail.pictures().size(), 2);
        QVERIFY(!detail.pictures().contains(QString::fromStdString(classic["image_url"].get<std::string>())));
        detail.setPhoneMode(true);
        QCOMPARE(detail.currentPicture(), 0);
        QCOMPARE(detail.pictures().first(), QString::fromStdString(classic["image_url"].get<std::string>()));

        // The second theme in the catalogue has no tablet pictures, so there is nothing to switch
        // between and the toggle is not even created.
        const Json plain = shown.screen->filtered()[1];
        app::ThemeDetailScreen single(plain, QString());
        QVERIFY(!single.hasTabletGallery());
        QVERIFY(!single.findChild<QWidget *>(QStringLiteral("DeviceToggle")));
    }

    // A move slides the pages and grows the arriving one from 94 %, eased; at the end only the real page
    // is left, at full size.
    void theCarouselSlidesAndScalesBetweenPictures()
    {
        testing::await(signInAs(_server->baseUrl(), QStringLiteral("owner@plattera.test")));
        Shown<app::MarketplaceScreen> shown;
        QTRY_COMPARE(shown.screen->filtered().size(), 14);
        const Json classic = shown.screen->filtered().first();
        // Parented to shown.root, which deletes it; the detail screens in the test above live on
        // the stack instead.
        auto *detail = new app::ThemeDetailScreen(classic, QString::fromStdString(classic["image_url"].get<std::string>()),
                                                  &shown.root);
        detail->resize(1280, 720);
        detail->show();
        QTRY_VERIFY(detail->carouselMotion());
        app::themes::CarouselMotion *motion = detail->carouselMotion();
        QVERIFY(!motion->isRunning()); // the first picture shows at once

        detail->_showNextImage();
        QCOMPARE(detail->currentPicture(), 1);
        QVERIFY(motion->isRunning());
        auto *stack = detail->findChild<QWidget *>(QStringLiteral("CarouselMovingPages"));
        QVERIFY(stack && stack->isVisible());
        // Paused so that the position is set by setCurrentTime alone and the values checked next
        // don't depend on how fast the machine runs.
        motion->animation()->pause();
        motion->animation()->setCurrentTime(app::themes::CarouselMotion::kScaleMs / 2);
        // OutCubic at 0.5 is 1 - 0.5 * 0.5 * 0.5 = 0.875, so the expected scale is 0.94 + 0.06 *
        // 0.875 = 0.9925.
        const double half = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(0.5); // 0.875
        QVERIFY(std::abs(motion->arrivingScale() - (0.94 + 0.06 * half)) < 0.001);
        QVERIFY(motion->slide() > 0.5 && motion->slide() < 1);
        motion->animation()->setCurrentTime(app::themes::CarouselMotion::kScaleMs);
        QVERIFY(std::abs(motion->arrivingScale() - 1) < 0.001); // full size before the slide ends
        QVERIFY(motion->slide() < 1);
        // A paused animation does not advance by itself, and the moving pages are removed only
        // once it ends.
        motion->animation()->resume();
        QTRY_VERIFY(!motion->isRunning());
        QVERIFY(!detail->findChild<QWidget *>(QStringLiteral("CarouselMovingPages")));

        // A move while one runs ends that one first; the last word wins.
        detail->_showNextImage();
        // Called without waiting for the first move: the index goes from 1 to 2 and back to 1.
        // Exactly one set of moving pages may exist afterwards, so the first set must be gone at
        // once.
        detail->_showPreviousImage();
        QCOMPARE(detail->currentPicture(), 1);
        QCOMPARE(detail->findChildren<QWidget *>(QStringLiteral("CarouselMovingPages")).size(), 1);
        QTRY_VERIFY(!motion->isRunning());
        QCOMPARE(detail->findChildren<QWidget *>(QStringLiteral("CarouselMovingPages")).size(), 0);
    }
};

// The moc output is included after the class because a Q_OBJECT class defined in a .cpp file needs
// its generated code in the same translation unit.
PLATTERA_TEST_MAIN(TestThemeScreens)
#include "tst_theme_screens.moc"
