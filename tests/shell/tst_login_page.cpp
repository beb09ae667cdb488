/*
 * Drives the sign-in page both ways: keys and clicks go in through its widgets and are checked in
 * the state behind it, or the state is set directly and the widgets are checked. A fixture made
 * anew for each case supplies the back end, whose answers can be scripted and whose requests are
 * counted. What arrives through the event loop is awaited with the QTRY macros; what must hold as
 * soon as a key or click returns is checked with the plain ones. One case runs the whole app
 * instead, since replacing the navigation stack can only be seen through its navigator.
 */
#include "app/kit/kelvaro_loading.h"
#include "app/shell/login/login_errors.h"
#include "app/session/http_request.h"
#include "app/shell/login/login_page.h"
#include "app/kit/navigator.h"
#include "app/plattera_app.h"
#include "app/pos/pos_screen.h"
#include "app/pos/pos_screen_state.h"
#include "tests/shell/login_test_fixture.h"
#include "tests/support/test_main.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using app::AuthStep;
using app::LoginPage;

namespace {

using testing::child;

} // namespace

// The page over its state: fields, message box, password visibility, the shop-phone suggestion, the loader.
class TestLoginPage : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::LoginFixture> _fixture;

private slots:
    void init()
    {
        // A request of the case before that is still on its way would take this case's scripted answers.
        QTRY_COMPARE(app::httpRequestsInFlight(), 0);
        _fixture = std::make_unique<testing::LoginFixture>();
    }
    // Qt Test calls this after a failed case too. The page is a local of its case, so it is gone
    // before the fixture it was talking to.
    void cleanup() { _fixture.reset(); }

    void typedValuesReachTheStateAndFailuresShowInTheMessageBox()
    {
        LoginPage page(AuthStep::login);
        page.resize(1280, 720);
        page.show();
        // The address has no dot after the @, while the password is long enough at seven
        // characters, so the e-mail check alone can answer.
        QTest::keyClicks(child<QLineEdit>(page, "EmailField"), QStringLiteral("owner@plattera"));
        QTest::keyClicks(child<QLineEdit>(page, "PasswordField"), QStringLiteral("secret1"));
        QCOMPARE(page.state()->_emailController.text(), QStringLiteral("owner@plattera"));
        child<QPushButton>(page, "LoginPrimaryButton")->click();
        QTRY_VERIFY(child(page, "LoginMessageBox"));
        QCOMPARE(child<QLabel>(page, "LoginMessageText")->text(), QStringLiteral("กรุณากรอกอีเมลให้ถูกต้อง"));
        QVERIFY(child(page, "LoginMessageBox")->property("error").toBool());
    }

    void oneEyeShowsEveryPasswordField()
    {
        LoginPage page(AuthStep::register_);
        page.show();
        auto *password = child<QLineEdit>(page, "PasswordField");
        auto *confirmation = child<QLineEdit>(page, "ConfirmPasswordField");
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        // Only the first field's eye is triggered, yet the confirmation must open as well: the
        // visibility belongs to the page, not to one field.
        password->findChild<QAction *>(QStringLiteral("PasswordFieldEye"))->trigger();
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        QCOMPARE(confirmation->echoMode(), QLineEdit::Normal);
    }

    void alreadyRegisteredOffersLoginAndResetKeepingTheEmail()
    {
        LoginPage page(AuthStep::register_);
        page.show();
        page.state()->_emailController.setText(QStringLiteral("owner@plattera.test"));
        // No request is made here. The page is handed just the text and the error flag, and that
        // has to be enough for it to offer both buttons.
        page.state()->_showMessage(app::kAlreadyRegisteredText, true);
        QTRY_VERIFY(child(page, "MessageLoginButton"));
        QTRY_VERIFY(child(page, "MessageResetButton"));
        child<QPushButton>(page, "MessageResetButton")->click();
        // The step changes within the click itself, so it is compared at once; the widgets of the
        // new step are waited for.
        QCOMPARE(page.state()->_step, AuthStep::recovery);
        QTRY_VERIFY(child<QLineEdit>(page, "EmailField"));
        QCOMPARE(child<QLineEdit>(page, "EmailField")->text(), QStringLiteral("owner@plattera.test"));
        QVERIFY(!child(page, "LoginMessageBox"));
    }

    void theOwnersPhoneIsOfferedForTheShop()
    {
        LoginPage page(AuthStep::profile);
        page.show();
        const auto suggestion = [&] { return child<QPushButton>(page, "OwnerPhoneSuggestion"); };
        // This pointer is used to the end of the case, so the field must survive the suggestion's
        // coming and going, whereas the suggestion is looked up afresh each time.
        auto *shopPhone = child<QLineEdit>(page, "ShopPhoneField");
        QVERIFY(!suggestion());
        QCOMPARE(shopPhone->placeholderText(), QStringLiteral("กรอกเบอร์โทรร้าน"));
        // Examples are hints only: nothing is typed for the user.
        QVERIFY(child<QLineEdit>(page, "ShopNameField")->text().isEmpty());
        QCOMPARE(child<QLineEdit>(page, "ShopNameField")->placeholderText(),
                 QStringLiteral("เช่น ร้านอาหารตัวอย่าง สาขา 1"));

        QTest::keyClicks(child<QLineEdit>(page, "OwnerPhoneField"), QStringLiteral("089-111-2222"));
        QTRY_VERIFY(suggestion());
        QCOMPARE(shopPhone->placeholderText(), QStringLiteral("กรอกเบอร์ร้าน หรือแตะเลือกเบอร์ตัวเอง"));
        // The owner's digits begin 0891 and these are 0899, so the shop clearly has another number
        // and the offer goes.
        QTest::keyClicks(shopPhone, QStringLiteral("0899"));
        QVERIFY(!suggestion());
        shopPhone->clear();
        QTRY_VERIFY(suggestion());
        // The number is copied with its hyphens, as the owner typed it; the two fields then agree
        // and nothing is left to offer.
        suggestion()->click();
        QCOMPARE(shopPhone->text(), QStringLiteral("089-111-2222"));
        QVERIFY(!suggestion());
    }

    void signingInReplacesTheWholeStackWithThePos()
    {
        app::PlatteraApp root;
        root.resize(1280, 720);
        root.show();
        // Two routes are pushed so that a depth of 1 after signing in proves the whole stack was
        // replaced, not just the login page on top.
        root.navigator()->pushNamed(QStringLiteral("/profile"));
        root.navigator()->pushNamed(QStringLiteral("/login"));
        auto *page = root.navigator()->currentPage()->findChild<LoginPage *>();
        QVERIFY(page);
        page->state()->_emailController.setText(testing::kOwnerEmail);
        page->state()->_passwordController.setText(testing::kDemoPassword);
        child<QPushButton>(*page, "LoginPrimaryButton")->click();
        QTRY_COMPARE(root.navigator()->currentRoute().name, QStringLiteral("/pos"));
        QCOMPARE(root.navigator()->depth(), 1);
        QTRY_VERIFY(root.navigator()->currentPage()->findChild<app::pos::PosScreen *>());
        QCOMPARE(root.navigator()->currentPage()->findChild<app::pos::PosScreen *>()->state()->brandId(),
                 QStringLiteral("051f56b0-cb81-5a02-97dc-544917d7faca"));
    }

    void theLoaderCoversThePageWhileBusy()
    {
        devserver::Reply slow = devserver::Reply::error(400, "Invalid login credentials");
        // The delay holds the answer back long enough for the busy state to be seen before the
        // refusal ends it.
        slow.delayMs = 200;
        _fixture->server->script(QStringLiteral("POST"), QStringLiteral("/login"), slow);
        LoginPage page(AuthStep::login);
        page.show();
        page.state()->_emailController.setText(testing::kOwnerEmail);
        page.state()->_passwordController.setText(testing::kDemoPassword);
        // The page rebuilds its widgets as its state changes: each is looked up where it is used.
        const auto button = [&] { return child<QPushButton>(page, "LoginPrimaryButton"); };
        const auto loader = [&] { return page.findChild<app::KelvaroLoading *>(QStringLiteral("LoginLoader")); };
        QVERIFY(button() && loader());
        button()->click();
        // No event loop runs between the click and this check, so the page must turn busy, and
        // rebuild its widgets, before click() returns.
        QVERIFY(loader() && loader()->isVisible());
        QVERIFY(button() && !button()->isEnabled());
        QTRY_VERIFY(loader() && !loader()->isVisible());
        QTRY_VERIFY(child<QLabel>(page, "LoginMessageText"));
        QCOMPARE(child<QLabel>(page, "LoginMessageText")->text(), QStringLiteral("อีเมลหรือรหัสผ่านไม่ถูกต้อง"));
        QCOMPARE(_fixture->requests("POST", "/login"), 1);
    }
};

PLATTERA_TEST_MAIN(TestLoginPage)
#include "tst_login_page.moc"
