/*
 * Runs the login page's state object against a devserver and checks each action from the typed
 * text to its result. A test fills the text controllers, awaits _submit() and then compares the
 * request body, the stored values, the step and the message. What _submit() does depends on _step:
 * the same call signs in, registers, verifies a code, saves the shop or sets a new password. A
 * finished sign-in leaves through the openPos or openOnboarding signal, or moves to the profile
 * step when the account has no store. The fixture is rebuilt for each test, so request counts
 * start at zero.
 */
#include "app/shell/login/login_links.h"
#include "app/shell/login/login_page.h"
#include "app/session/profile_cache_service.h"
#include "tests/shell/login_test_fixture.h"
#include "tests/session/session_test_support.h"
#include "tests/support/json_metatype.h"
#include "tests/support/test_main.h"

#include <QPushButton>
#include <QSignalSpy>

using app::AuthStep;
using app::LoginPageState;
using app::PreferencesStore;
using app::StorageService;
using devserver::Reply;
using testing::startedServices;

namespace {

// Creates the state without the page's widgets, which is enough wherever a test calls the actions
// directly.
std::unique_ptr<LoginPageState> pageAt(AuthStep step)
{
    return std::make_unique<LoginPageState>(step);
}

void fillLogin(LoginPageState &page, const QString &email, const QString &password)
{
    page._emailController.setText(email);
    page._passwordController.setText(password);
}

QString message(const LoginPageState &page)
{
    // A missing message reads as an empty string, so a comparison fails with readable text instead
    // of reading an empty optional.
    return page._message.value_or(QString());
}

} // namespace

// The login page's actions against the devserver: what is sent, stored and shown, and where it leads.
class TestLoginFlow : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::LoginFixture> _fixture;

private slots:
    void init() { _fixture = std::make_unique<testing::LoginFixture>(); }
    void cleanup() { _fixture.reset(); }

    void ownerSignsInAndOpensThePosWithItsServices()
    {
        auto page = pageAt(AuthStep::login);
        // A spy records only what is emitted after it is made, so it has to exist before _submit()
        // runs.
        QSignalSpy pos(page.get(), &LoginPageState::openPos);
        fillLogin(*page, QStringLiteral("  ") + testing::kOwnerEmail + QStringLiteral(" "), testing::kDemoPassword);
        testing::await(page->_submit());

        const Json sent = _fixture->lastBody("POST", "/login");
        // The address was typed with two spaces before it and one after; the body must carry it
        // trimmed.
        QCOMPARE(sent, (Json{{"email", "owner@plattera.test"}, {"password", "plattera1234"}}));
        QCOMPARE(pos.count(), 1);
        const QString brandId = pos.first().first().toString();
        QCOMPARE(brandId, QStringLiteral("051f56b0-cb81-5a02-97dc-544917d7faca"));
        QCOMPARE(testing::await(StorageService::getBrandId()), brandId);
        // Completion is stored per brand id, so it is asked for with the id that the signal
        // carried.
        QVERIFY(testing::await(StorageService::isOnboardingCompleted(brandId)));
        const auto cached = testing::await(app::ProfileCacheService::load(brandId));
        QVERIFY(cached && cached->value("full_name", Json()) == Json("สมชาย ใจดี"));
        const auto credentials = testing::await(StorageService::getCredentials());
        QVERIFY(credentials && credentials->email == testing::kOwnerEmail);
        // Push set-up fails on this host; the store's services start all the same.
        QCOMPARE(startedServices(),
                 (QStringList{"firebase", "push", "print queue " + brandId, "keep-alive " + brandId, "auto-sync"}));
        // Both busy flags must be down again at the end, or the page would go on ignoring presses.
        QVERIFY(!page->_loading && !page->_routing);
    }

    void passwordIsSentAsTyped()
    {
        auto page = pageAt(AuthStep::login);
        fillLogin(*page, testing::kOwnerEmail, QStringLiteral(" plattera1234 "));
        testing::await(page->_submit());
        // Unlike the address, the password keeps its outer spaces. They make it a different
        // password, so the devserver refuses it and the page stays on the sign-in step.
        QCOMPARE(_fixture->lastBody("POST", "/login").value("password", Json()), Json(" plattera1234 "));
        QCOMPARE(message(*page), QStringLiteral("อีเมลหรือรหัสผ่านไม่ถูกต้อง"));
        QVERIFY(page->_messageIsError);
        QCOMPARE(page->_step, AuthStep::login);
    }

    void aListInsteadOfAnObjectHasNoSession()
    {
        // The scripted reply takes the place of the devserver's own answer: valid JSON with a
        // success status, but no object to read a session from.
        _fixture->server->script(QStringLiteral("POST"), QStringLiteral("/login"), Reply::json(Json::array()));
        auto page = pageAt(AuthStep::login);
        fillLogin(*page, testing::kOwnerEmail, testing::kDemoPassword);
        testing::await(page->_submit());
        QCOMPARE(message(*page), QStringLiteral("ไม่พบข้อมูลเซสชัน"));
        // Credentials are stored only once a session has been found, so a reply without one leaves
        // none behind.
        QVERIFY(!testing::await(StorageService::getCredentials()));
    }

    void failedChecksSendNothing()
    {
        auto page = pageAt(AuthStep::login);
        // The domain has no dot, which is enough for the address check to refuse it.
        fillLogin(*page, QStringLiteral("owner@plattera"), testing::kDemoPassword);
        testing::await(page->_submit());
        QCOMPARE(message(*page), QStringLiteral("กรุณากรอกอีเมลให้ถูกต้อง"));
        page->_setStep(AuthStep::checkEmail);
        // Five characters, one short of the shortest accepted code.
        page->_otpController.setText(QStringLiteral("12345"));
        testing::await(page->_submit());
        QCOMPARE(message(*page), QStringLiteral("กรุณากรอกรหัสยืนยันให้ครบถ้วน"));
        // Counts requests to every route, so it shows that both checks stop before anything goes
        // over the network.
        QCOMPARE(_fixture->server->requests().size(), 0);
    }

    void codesOfSixToEightCharactersAreSent()
    {
        auto page = pageAt(AuthStep::checkEmail);
        page->_emailController.setText(QStringLiteral(" new@shop.test "));
        // A code typed on a Thai keyboard layout goes in the ASCII digits the email gave.
        for (const auto &[code, token] : {std::pair{QStringLiteral(" 123456 "), "123456"},
                                          {QStringLiteral("1234567"), "1234567"},
                                          {QStringLiteral("ab3d5f7h"), "ab3d5f7h"},
                                          {QStringLiteral("๑๒๓๔๕๖"), "123456"}}) {
            _fixture->server->script(QStringLiteral("POST"), QStringLiteral("/auth/verify-otp"),
                                     Reply::json(Json{{"success", true}}));
            // The previous round ended on the sign-in step, so the step is put back; otherwise
            // _submit() would try to sign in.
            page->_step = AuthStep::checkEmail;
            page->_otpController.setText(code);
            testing::await(page->_submit());
            const Json sent = _fixture->lastBody("POST", "/auth/verify-otp");
            // The code " 123456 " goes out as "123456", and the Thai digits become the same six
            // ASCII digits, while letters pass unchanged. The type is "signup" although no
            // registration came before it on this page.
            QCOMPARE(sent, (Json{{"email", "new@shop.test"}, {"token", token}, {"type", "signup"}}));
            // Confirmed without a session: the user signs in.
            QCOMPARE(page->_step, AuthStep::login);
        }
    }

    void aSecondPressWhileBusyDoesNothing()
    {
        Reply slow = Reply::error(400, "Invalid login credentials");
        // The delay keeps the first request open long enough for the second press to fall inside
        // it.
        slow.delayMs = 150;
        _fixture->server->script(QStringLiteral("POST"), QStringLiteral("/login"), slow);
        auto page = pageAt(AuthStep::login);
        fillLogin(*page, testing::kOwnerEmail, testing::kDemoPassword);
        auto first = page->_submit();
        // The flag is already up before anything is awaited, because the coroutine runs at once
        // until its first suspension. That leaves no gap for a second press.
        QVERIFY(page->_loading);
        // The second call has to complete by itself while the first is still waiting for its
        // reply.
        testing::await(page->_submit());
        testing::await(std::move(first));
        QCOMPARE(_fixture->requests("POST", "/login"), 1);
    }

    // Walks one account through registration, code, sign-in and shop form on a single page object,
    // so values left by one step are what the next step starts from.
    void newShopFromRegistrationToTheWizard()
    {
        auto page = pageAt(AuthStep::register_);
        QSignalSpy onboarding(page.get(), &LoginPageState::openOnboarding);
        fillLogin(*page, QStringLiteral("new@shop.test"), QStringLiteral("secret1"));
        page->_confirmPasswordController.setText(QStringLiteral("secret1"));
        testing::await(page->_submit());
        QCOMPARE(_fixture->lastBody("POST", "/register").value("source", Json()), Json("app"));
        QCOMPARE(page->_step, AuthStep::checkEmail);
        // Registration sets the code's type here; recovery sets another, and the type goes out
        // with the code when it is verified.
        QCOMPARE(page->_otpType, QStringLiteral("signup"));
        QCOMPARE(message(*page), QStringLiteral("ระบบได้ส่งรหัสยืนยัน 6 หลักไปที่อีเมลของคุณแล้ว"));

        page->_otpController.setText(QStringLiteral("123456"));
        testing::await(page->_submit());
        QCOMPARE(page->_step, AuthStep::login);
        QCOMPARE(message(*page), QStringLiteral("ยืนยันอีเมลสำเร็จเรียบร้อยแล้ว กรุณาเข้าสู่ระบบ"));

        // Only the password is typed again; the address is still in its controller from the
        // registration.
        page->_passwordController.setText(QStringLiteral("secret1"));
        testing::await(page->_submit());
        QCOMPARE(page->_step, AuthStep::profile); // a new user has no store yet

        // The examples are hints, not text: the empty-field checks fire.
        testing::await(page->_loadExistingStoreInfo());
        QVERIFY(page->_shopNameController.text().isEmpty());
        QVERIFY(page->_ownerPhoneController.text().isEmpty());
        testing::await(page->_submit());
        // The checks run in a fixed order and stop at the first failure: the owner's name is
        // reported before the shop's name, which appears only once the owner's name is filled.
        QCOMPARE(message(*page), QStringLiteral("กรุณากรอกชื่อ-นามสกุล"));
        page->_ownerNameController.setText(QStringLiteral(" สมศรี มีร้าน "));
        testing::await(page->_submit());
        QCOMPARE(message(*page), QStringLiteral("กรุณากรอกชื่อร้าน"));
        // Neither failed attempt may have saved the owner's half of the form.
        QCOMPARE(_fixture->requests("POST", "/setup/profile"), 0);

        page->_ownerPhoneController.setText(QStringLiteral(" 0891112222 "));
        page->_shopNameController.setText(QStringLiteral("ร้านสมศรี"));
        testing::await(page->_submit());
        QCOMPARE(_fixture->lastBody("POST", "/setup/profile").value("fullName", Json()), Json("สมศรี มีร้าน"));
        // One submit sends two requests, the owner's profile and the shop, so both bodies are
        // checked.
        const Json store = _fixture->lastBody("POST", "/setup/brand");
        QCOMPARE(store.value("shopPhone", Json()), Json("0891112222")); // an empty shop phone takes the owner's
        QCOMPARE(PreferencesStore::instance().getString(QStringLiteral("last_shop_phone")),
                 QStringLiteral("0891112222"));
        QCOMPARE(onboarding.count(), 1);
        const QString brandId = onboarding.first().at(0).toString();
        QVERIFY(onboarding.first().at(1).toBool());
        QCOMPARE(testing::await(StorageService::getBrandId()), brandId);
        // The brand id is stored already, but set-up counts as unfinished until the wizard is
        // done.
        QVERIFY(!testing::await(StorageService::isOnboardingCompleted(brandId)));
    }

    // Each row pairs a reply to the profile request with one outcome string, built by routing()
    // from the signal, message or step that results.
    void routing_data()
    {
        QTest::addColumn<Reply>("profile");
        QTest::addColumn<QString>("outcome");
        const auto profile = [](Json fields) { return Reply::json(Json{{"success", true}, {"profile", fields}}); };
        // The text "NULL" counts as having no brand, so the account goes to the shop form and not
        // to a store with that id.
        QTest::newRow("brand id \"NULL\"")
            << profile(Json{{"brand_id", "NULL"}, {"full_name", "Somchai"}}) << "profile";
        // A 404 means that the account has no profile yet and is no error, while the 500 in the
        // last row stops with a message.
        QTest::newRow("new user: 404") << Reply::error(404, "not found") << "profile";
        // The text "true" is not the boolean true, so set-up counts as unfinished and the wizard
        // opens.
        QTest::newRow("onboarding as text")
            << profile(Json{{"brand_id", "b-9"}, {"onboarding_completed", "true"}}) << "wizard b-9";
        // A true inside current_brand is enough, even with false at the top level.
        QTest::newRow("set up in current_brand") << profile(Json{{"brand_id", "b-9"},
                                                                 {"onboarding_completed", false},
                                                                 {"current_brand", {{"onboarding_completed", true}}}})
                                                 << "pos b-9";
        QTest::newRow("profile fails") << Reply::error(500, "boom") << "error ตรวจสอบข้อมูลบัญชีไม่สำเร็จ";
    }

    void routing()
    {
        QFETCH(Reply, profile);
        QFETCH(QString, outcome);
        _fixture->server->script(QStringLiteral("GET"), QStringLiteral("/profile"), profile);
        auto page = pageAt(AuthStep::login);
        QSignalSpy pos(page.get(), &LoginPageState::openPos);
        QSignalSpy wizard(page.get(), &LoginPageState::openOnboarding);
        fillLogin(*page, testing::kOwnerEmail, testing::kDemoPassword);
        testing::await(page->_submit());

        // Signals are looked at first, then an error message, then the step. If none of them
        // applies the result stays empty and matches no row.
        QString result;
        if (!pos.isEmpty())
            result = QStringLiteral("pos ") + pos.first().first().toString();
        else if (!wizard.isEmpty())
            result = QStringLiteral("wizard ") + wizard.first().first().toString();
        else if (page->_messageIsError)
            result = QStringLiteral("error ") + message(*page);
        else if (page->_step == AuthStep::profile)
            result = QStringLiteral("profile");
        QCOMPARE(result, outcome);
    }

    // An account with no store (a cashier taken out of hers) is not held at the owner-and-shop form: its link
    // back signs the account out and shows the sign-in.
    void theOwnerAndShopFormLeadsBackToTheSignIn()
    {
        _fixture->server->script(QStringLiteral("GET"), QStringLiteral("/profile"), Reply::error(404, "not found"));
        // This test needs the real page and not just its state, because the way back is a button
        // in the form.
        app::LoginPage page(AuthStep::login);
        page.resize(1280, 720);
        page.show();
        fillLogin(*page.state(), testing::kOwnerEmail, testing::kDemoPassword);
        testing::await(page.state()->_submit());
        QCOMPARE(page.state()->_step, AuthStep::profile);
        // The sign-in itself succeeded and its token is stored, so going back has a session to
        // end.
        QVERIFY(testing::await(StorageService::getToken()));

        QPushButton *back = nullptr;
        QTRY_VERIFY((back = page.findChild<QPushButton *>(QStringLiteral("BackToLoginLink"))));
        back->click();
        // The click returns before the sign-out has finished, so both the step and the logout
        // request are polled.
        QTRY_COMPARE(page.state()->_step, AuthStep::login);
        QTRY_COMPARE(_fixture->requests("POST", "/auth/logout"), 1);
        QCOMPARE(testing::await(StorageService::getToken()), std::nullopt);
        // Signing out keeps the address in its field, so only the password is needed to try again.
        QCOMPARE(page.state()->_emailController.text(), testing::kOwnerEmail);
    }

    void ownerNameOfANewUserComesFromTheSession()
    {
        _fixture->server->script(QStringLiteral("GET"), QStringLiteral("/profile"), Reply::error(404, "not found"));
        auto page = pageAt(AuthStep::login);
        page->_ownerNameController.setText(QStringLiteral("typed before"));
        // The name is taken from user_metadata and replaces the text already in the field; the id
        // is kept for the profile step.
        Json session = Json{{"access_token", "t"}, {"user", {{"id", "u-1"}, {"user_metadata", {{"name", "Somsri"}}}}}};
        testing::await(page->_routeAuthenticated(session));
        QCOMPARE(page->_step, AuthStep::profile);
        QCOMPARE(page->_ownerNameController.text(), QStringLiteral("Somsri"));
        QCOMPARE(page->_userId, std::optional<QString>(QStringLiteral("u-1")));

        auto other = pageAt(AuthStep::login);
        // An access token alone is not enough: a user without an id is treated as having no
        // session.
        testing::await(other->_routeAuthenticated(Json{{"access_token", "t"}, {"user", {{"email", "x"}}}}));
        QCOMPARE(message(*other), QStringLiteral("ไม่พบข้อมูลเซสชัน"));
    }

    void recoveryWithACodeSetsANewPasswordAndSignsOut()
    {
        // Stored first so that the check after the password change shows a removal and not merely
        // that no token was ever there.
        testing::await(StorageService::saveToken(QStringLiteral("old-session")));
        auto page = pageAt(AuthStep::recovery);
        page->_emailController.setText(testing::kOwnerEmail);
        testing::await(page->_submit());
        QCOMPARE(page->_step, AuthStep::checkEmail);
        QCOMPARE(page->_otpType, QStringLiteral("recovery"));
        QCOMPARE(LoginPageState::headerTitle(page->_step, page->_otpType), QStringLiteral("ยืนยันรหัส OTP"));

        page->_otpController.setText(QStringLiteral("123456"));
        testing::await(page->_submit());
        QCOMPARE(page->_step, AuthStep::resetPassword);
        // Verifying a recovery code leaves a ticket on the page, which is what allows the next
        // step to set a password.
        QVERIFY(page->_ticket && !page->_ticket->isEmpty());

        page->_passwordController.setText(QStringLiteral("new-secret"));
        page->_confirmPasswordController.setText(QStringLiteral("new-secret"));
        testing::await(page->_submit());
        QCOMPARE(page->_step, AuthStep::login);
        QCOMPARE(message(*page), QStringLiteral("เปลี่ยนรหัสผ่านสำเร็จ กรุณาเข้าสู่ระบบอีกครั้ง"));
        // Changing the password also drops the earlier session, so the user has to sign in with
        // the new one.
        QVERIFY(!testing::await(StorageService::getStoredAccessToken()));

        // Signing in against the same devserver shows that the change arrived there and not only
        // on the page.
        fillLogin(*page, testing::kOwnerEmail, QStringLiteral("new-secret"));
        QSignalSpy pos(page.get(), &LoginPageState::openPos);
        testing::await(page->_submit());
        QCOMPARE(pos.count(), 1);
    }

    // With neither a stored token nor a ticket there is nothing to authorise the change, so the
    // page returns to the sign-in without sending the password.
    void newPasswordWithoutTokenOrTicketIsAnExpiredSession()
    {
        auto page = pageAt(AuthStep::resetPassword);
        page->_passwordController.setText(QStringLiteral("secret1"));
        page->_confirmPasswordController.setText(QStringLiteral("secret1"));
        testing::await(page->_submit());
        QCOMPARE(message(*page), QStringLiteral("เซสชันหมดอายุ กรุณาเข้าสู่ระบบใหม่"));
        QCOMPARE(page->_step, AuthStep::login);
        QCOMPARE(_fixture->requests("POST", "/auth/password"), 0);
    }

    void linksWorkThroughTheChannelAndFailQuietlyWithoutIt()
    {
        // The capture has to exist before open(), which is where the initialization error is
        // logged.
        testing::LogCapture log;
        auto page = pageAt(AuthStep::login);
        page->open();
        QTRY_COMPARE(log.linesContainingAny({QStringLiteral("Deep link initialization error:")}).size(), 1);
        page->_passwordController.setText(QStringLiteral("typed"));
        // The test sends on the same messenger that the listener uses, so the link arrives as if
        // the platform had delivered it. It works although the initialization failed, so the
        // listener must be in place regardless.
        const engine::MethodChannel links(QStringLiteral("kelvaro/deep_links"), app::DeepLinkListener::appMessenger());
        testing::await(links.invokeMethod(QStringLiteral("onLink"),
                                          Json("posplattera://auth-callback?type=recovery&ticket=TK-1")));
        QCOMPARE(page->_step, AuthStep::resetPassword);
        QCOMPARE(page->_ticket, std::optional<QString>(QStringLiteral("TK-1")));
        // Text typed for the sign-in must not carry over into the new password field, so the link
        // clears it.
        QVERIFY(page->_passwordController.text().isEmpty());

        // The new password goes with the ticket, as bearer token and in the body.
        page->_passwordController.setText(QStringLiteral("from-link"));
        page->_confirmPasswordController.setText(QStringLiteral("from-link"));
        _fixture->server->script(QStringLiteral("POST"), QStringLiteral("/auth/password"),
                                 Reply::json(Json{{"success", true}}));
        testing::await(page->_submit());
        const auto request =
            _fixture->server->requestsTo(QStringLiteral("POST"), QStringLiteral("/auth/password")).last();
        QCOMPARE(request.bearerToken(), QStringLiteral("TK-1"));
        QCOMPARE(request.json(), (Json{{"password", "from-link"}, {"ticket", "TK-1"}}));

        testing::await(links.invokeMethod(QStringLiteral("onLink"), Json("com.kelvaro.app://callback?type=verified")));
        QCOMPARE(message(*page), QStringLiteral("ยืนยันอีเมลสำเร็จแล้ว กรุณาเข้าสู่ระบบ"));
    }

    void googleReportsInThaiThatThisHostHasNoSignIn()
    {
        auto page = pageAt(AuthStep::login);
        page->open();
        testing::await(page->_googleAuth());
        QCOMPARE(message(*page), QStringLiteral("เครื่องนี้ยังไม่รองรับการเข้าสู่ระบบด้วย Google"));
        QVERIFY(page->_messageIsError);
        // The failed attempt must lower the busy flag as well, so that the other ways of signing
        // in remain usable.
        QVERIFY(!page->_loading);
    }
};

PLATTERA_TEST_MAIN(TestLoginFlow)
#include "tst_login_flow.moc"
