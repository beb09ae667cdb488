/*
 * Drives the application's reaction to a session the server refuses, from a failed request through
 * the prompt to the login page. Before each test a signed-in dev server session and a small window
 * with its own overlay and navigator are set up. Tests then script refusals on that server or
 * report a loss directly, and follow the result through the navigator's current route and the
 * dialogs found under the window. The loss state, the overlay root and the navigator root are
 * process-wide, so setup and teardown must both reset what they touch.
 */
#include "app/core/open_payment.h"
#include "app/inventory/inventory_error.h"
#include "app/inventory/inventory_http.h"
#include "app/kit/app_overlay.h"
#include "app/kit/app_toast.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/toast_card.h"
#include "app/kit/navigator.h"
#include "app/pos/session_ended_strip.h"
#include "app/session/api_service.h"
#include "app/session/session_loss.h"
#include "app/shell/login/login_page.h"
#include "app/shell/login/login_page_state.h"
#include "app/shell/session_lost_prompt.h"
#include "app/shell/sign_out.h"
#include "tests/data/signed_in_session.h"
#include "tests/shell/login_test_fixture.h"
#include "tests/support/platform_mouse.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <optional>

using devserver::Reply;

// A session the back end no longer takes: a save says so in Thai, and one prompt leads to the login page.
class TestSessionLost : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::LoginFixture> _fixture;
    std::unique_ptr<QWidget> _root;
    // Not owning: the navigator is a child of _root and dies with it.
    app::Navigator *_navigator = nullptr;

    // Null while no prompt is up. The tests call it afresh each time instead of keeping the
    // pointer, as the dialog goes away once answered.
    QWidget *prompt() const { return _root->findChild<QWidget *>(QStringLiteral("ConfirmDialog")); }
    // Sends one save with the token stored at that moment and turns the outcome into text: the
    // error's message if it is refused, an empty string if it goes through.
    QString save()
    {
        const QString token = testing::await(app::StorageService::getToken()).value_or(QString());
        try {
            testing::await(app::sendInventoryRequest("POST", app::ApiService::settings(), token, Json{{"name", "x"}}));
        } catch (const app::InventoryError &error) {
            return error.message();
        }
        return QString();
    }

private slots:
    // Installed once for the whole run, while the loss state it works from is reset around each
    // test.
    void initTestCase() { app::SessionLostPrompt::install(); }

    void init()
    {
        _fixture = std::make_unique<testing::LoginFixture>();
        testing::await(testing::signInDemoOwner(_fixture->server->baseUrl(), testing::kDemoStore));
        _root = std::make_unique<QWidget>();
        _root->resize(1280, 720);
        // The overlay belongs to _root through its parent, which is why the next line can find it
        // there and nothing deletes it by hand.
        new app::AppOverlay(_root.get());
        app::AppOverlay::setRoot(_root->findChild<app::AppOverlay *>());
        // Only "/login" builds a real page. Any other route gets a label bearing the route's name,
        // so these tests need none of the real screens.
        _navigator = new app::Navigator([](const app::RouteSettings &settings) -> QWidget * {
            if (settings.name == QLatin1String("/login"))
                return new app::LoginPage(app::AuthStep::login);
            auto *page = new QLabel(settings.name);
            page->setObjectName(settings.name);
            return static_cast<QWidget *>(page);
        }, _root.get());
        _navigator->resize(1280, 720);
        app::Navigator::setRoot(_navigator);
        _navigator->pushNamed(QStringLiteral("/store_settings"));
        _root->show();
        // The loss state is a singleton: without this, a loss reported earlier could keep the
        // test's own from being announced.
        app::SessionLoss::instance().renewed();
    }

    void cleanup()
    {
        // Both roots are cleared before the widgets are destroyed, so no global pointer is left to
        // a deleted navigator or overlay. The window goes before the fixture, so the pages never
        // outlive their server.
        app::Navigator::setRoot(nullptr);
        app::AppOverlay::setRoot(nullptr);
        _root.reset();
        _fixture.reset();
        app::SessionLoss::instance().renewed();
    }

    void aRefusedSessionSaysSoOnceAndLeadsToTheLogin()
    {
        // The token is refused and so is its refresh: two saves fail, one prompt is shown.
        for (int i = 0; i < 2; ++i) {
            // Each save uses up a pair of replies, the refused save and the refused refresh, so
            // two rounds queue four replies.
            _fixture->server->script(QStringLiteral("POST"), QStringLiteral("/settings"), Reply::error(401, "Unauthorized"));
            _fixture->server->script(QStringLiteral("POST"), QStringLiteral("/auth/refresh"),
                                     Reply::error(401, "Invalid Refresh Token"));
        }
        QCOMPARE(save(), app::SessionLoss::kMessage);
        QCOMPARE(save(), app::SessionLoss::kMessage);
        QTRY_VERIFY(prompt());
        // Both saves have failed by now, so a prompt for each would make this 2.
        QCOMPARE(_root->findChildren<QWidget *>(QStringLiteral("ConfirmDialog")).size(), qsizetype(1));
        QTest::mouseClick(prompt()->findChild<QPushButton *>(QStringLiteral("ConfirmDialogConfirm")), Qt::LeftButton);
        QTRY_COMPARE(_navigator->currentRoute().name, QStringLiteral("/login"));
        // The stored token is gone too, so the login page does not stand in front of a session
        // still kept.
        QCOMPARE(testing::await(app::StorageService::getToken()), std::nullopt);
    }

    // "เข้าสู่ระบบอีกครั้ง" double- or triple-clicked: the later clicks land on the login page the first one
    // opened, on "ลืมรหัสผ่าน?", and take nothing there, the keyboard included: the e-mail field keeps it,
    // and Enter does not open the password recovery.
    void theSignInAgainClicksLeaveTheKeyboardInTheLoginField_data()
    {
        QTest::addColumn<int>("clicks");
        QTest::newRow("double click") << 2;
        QTest::newRow("triple click") << 3;
    }

    void theSignInAgainClicksLeaveTheKeyboardInTheLoginField()
    {
        QFETCH(int, clicks);
        // Keyboard focus is only meaningful in an active window; the focus checks below depend on
        // this.
        _root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_root.get()));
        app::SessionLoss::instance().report();
        QTRY_VERIFY(prompt());
        auto *again = prompt()->findChild<QPushButton *>(QStringLiteral("ConfirmDialogConfirm"));
        QTRY_VERIFY(again->isVisible() && !again->visibleRegion().isEmpty());
        // Taken as a global point while the button exists, because the later clicks use it after
        // the prompt has gone.
        const QPoint at = again->mapToGlobal(again->rect().center());

        testing::PlatformMouse mouse;
        mouse.click(at);
        QTRY_COMPARE(_navigator->currentRoute().name, QStringLiteral("/login"));
        auto *page = qobject_cast<app::LoginPage *>(_navigator->currentPage());
        QVERIFY(page);
        auto *email = page->findChild<QLineEdit *>(QStringLiteral("EmailField"));
        auto *forgot = page->findChild<QPushButton *>(QStringLiteral("ForgotPasswordLink"));
        // The later clicks must start from a settled focus, otherwise the check after them could
        // not tell a stolen focus from one not yet given.
        QTRY_COMPARE(QApplication::focusWidget(), email);
        // The link stands where the prompt's button stood.
        QTRY_VERIFY(!prompt() && _root->childAt(_root->mapFromGlobal(at)) == forgot);
        // Starts at 1 because the first click is already made: a double click adds one more here,
        // a triple click two.
        for (int i = 1; i < clicks; ++i)
            mouse.clickSoonAfter(at);
        QCOMPARE(QApplication::focusWidget(), email);
        // Sent to the window, not to the field, so the key goes wherever the focus really is.
        QTest::keyClick(_root->windowHandle(), Qt::Key_Return);
        QCOMPARE(page->state()->_step, app::AuthStep::login);
    }

    // Every way to the login page: a payment being taken ends first; then nothing of the pages stays over
    // the login page but a toast.
    void theLoginPageWaitsForAPaymentAndLeavesOnlyAToastOverIt()
    {
        app::AppOverlay *overlay = app::AppOverlay::root();
        // Held in an optional so that reset() can end the payment at a chosen moment.
        std::optional<app::OpenPayment> payment;
        payment.emplace();
        auto build = [] { return new QLabel(QStringLiteral("payment")); };
        app::showResponsiveModal(build, _navigator, 400);
        app::AppToast::error(_navigator, QStringLiteral("x"));
        // Created after init() has pushed its page, so it counts only route changes from here on.
        QSignalSpy pages(_navigator, &app::Navigator::routeChanged);
        app::SignOut::showLoginPage();
        app::SignOut::showLoginPage(); // a second way there meanwhile: one login page
        QCOMPARE(_navigator->currentRoute().name, QStringLiteral("/store_settings"));
        // The modal and the toast; neither has been removed while the payment is open.
        QCOMPARE(overlay->entries().size(), qsizetype(2));

        payment.reset();
        QTRY_COMPARE(_navigator->currentRoute().name, QStringLiteral("/login"));
        QCOMPARE(pages.size(), 1);
        QTRY_COMPARE(overlay->entries().size(), qsizetype(1));
        QVERIFY(qobject_cast<app::ToastCard *>(overlay->entries().first()));
    }

    // Answered "ปิด", the prompt leaves the till's sign of the ended session, which says why and asks again; a
    // sign-in takes it away.
    void anEndedSessionStaysToldUntilTheSignIn_data()
    {
        QTest::addColumn<bool>("leftStore");
        QTest::addColumn<QString>("title");
        QTest::newRow("expired") << false << QStringLiteral("เซสชันหมดอายุ");
        QTest::newRow("taken out of the store") << true << QStringLiteral("บัญชีนี้ถูกนำออกจากร้านแล้ว");
    }

    void anEndedSessionStaysToldUntilTheSignIn()
    {
        QFETCH(bool, leftStore);
        QFETCH(QString, title);
        // Made before the loss, to show that it starts hidden and appears by itself.
        auto *strip = new app::pos::SessionEndedStrip(_navigator->currentPage());
        strip->resize(600, 60);
        QVERIFY(strip->isHidden());
        // Two ways to lose the session: a 403 with NO_STORE, for which no refresh reply is
        // scripted, or a 401 whose refresh is refused as well. The title differs accordingly.
        if (leftStore) {
            _fixture->server->script(QStringLiteral("POST"), QStringLiteral("/settings"),
                                     Reply::json(Json{{"success", false}, {"error", {{"code", "NO_STORE"}}}}, 403));
        } else {
            _fixture->server->script(QStringLiteral("POST"), QStringLiteral("/settings"), Reply::error(401, "Unauthorized"));
            _fixture->server->script(QStringLiteral("POST"), QStringLiteral("/auth/refresh"),
                                     Reply::error(401, "Invalid Refresh Token"));
        }
        // Must be in place before the request, whose loss is the first of the two signals counted
        // below.
        QSignalSpy lost(&app::SessionLoss::instance(), &app::SessionLoss::lost);
        testing::await(app::ApiService::postAuth(app::ApiService::settings(), Json{{"name", "x"}}));
        QTRY_VERIFY(prompt());
        QCOMPARE(prompt()->findChild<QLabel *>(QStringLiteral("ConfirmDialogTitle"))->text(), title);
        QTest::mouseClick(prompt()->findChild<QPushButton *>(QStringLiteral("ConfirmDialogCancel")), Qt::LeftButton);
        QTRY_VERIFY(!prompt());

        QVERIFY(strip->isVisible());
        QVERIFY(strip->findChild<QLabel *>(QStringLiteral("SessionEndedText"))->text().startsWith(title));
        // Its button asks again, once however it is clicked.
        auto *again = strip->findChild<QPushButton *>(QStringLiteral("SessionEndedSignIn"));
        testing::PlatformMouse mouse;
        mouse.tripleClick(again->mapToGlobal(again->rect().center()));
        QTRY_VERIFY(prompt());
        app::SessionLoss::instance().report(); // a save meets the loss again meanwhile
        QCOMPARE(_root->findChildren<QWidget *>(QStringLiteral("ConfirmDialog")).size(), qsizetype(1));
        // One signal for the refused request and one for the strip's button. The triple click and
        // the report made while the prompt is open add none.
        QCOMPARE(lost.size(), 2);
        QTest::mouseClick(prompt()->findChild<QPushButton *>(QStringLiteral("ConfirmDialogConfirm")), Qt::LeftButton);
        QTRY_COMPARE(_navigator->currentRoute().name, QStringLiteral("/login"));
        QVERIFY(app::SessionLoss::instance().hasEnded()); // until a session is had again

        // Reaching the login page did not clear the loss; a completed sign-in does.
        testing::await(testing::signInDemoOwner(_fixture->server->baseUrl(), testing::kDemoStore));
        QVERIFY(!app::SessionLoss::instance().hasEnded());
    }

    void aTokenThatOnlyExpiredIsRefreshedAndTheSaveGoesThrough()
    {
        // The screen's token is refused once; the refreshed one is taken and nothing is reported.
        _fixture->server->script(QStringLiteral("POST"), QStringLiteral("/settings"), Reply::error(401, "Unauthorized"));
        QCOMPARE(save(), QString());
        QVERIFY(!app::SessionLoss::instance().isReported());
        // The refused request and its repeat. Only one 401 was scripted, so the refresh and the
        // second POST get the server's ordinary answers.
        QCOMPARE(_fixture->requests("POST", "/settings"), 2);
    }
};

PLATTERA_TEST_MAIN(TestSessionLost)
#include "tst_session_lost.moc"
