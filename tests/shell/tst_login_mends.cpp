#include "app/shell/login/login_page.h"
#include "app/shell/login/login_requests.h"
#include "tests/shell/login_test_fixture.h"
#include "tests/support/scanner_keys.h"
#include "app/kit/app_toast.h"
#include "app/kit/scan_policy.h"
#include "app/kit/toast_card.h"
#include "tests/support/test_main.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

using app::AuthStep;
using app::LoginPage;

namespace {

using testing::child;

} // namespace

// What a new user found when trying the sign-in screens: Enter, focus, a silent back end, the fit at
// the default window, the code field's hint.
class TestLoginMends : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::LoginFixture> _fixture;

    // The page at the default window's size, active, the keyboard in its e-mail field.
    static bool shownWithTheEmailFocused(LoginPage &page)
    {
        page.resize(1280, 720);
        page.show();
        page.activateWindow();
        return QTest::qWaitForWindowActive(&page)
               && QTest::qWaitFor([&] { return child<QLineEdit>(page, "EmailField")->hasFocus(); });
    }

private slots:
    void init() { _fixture = std::make_unique<testing::LoginFixture>(); }
    void cleanup()
    {
        app::LoginRequests::setTimeoutForTesting(std::chrono::milliseconds(0));
        app::AppToast::hide();
        _fixture.reset();
    }

    // The e-mail has the keyboard, and Enter signs in, once, with what was typed: keys given to the fields,
    // or a quick typist's at the window, about 60 ms apart, Tab and Enter at once after the last key; a
    // typist who rolls a few keys at a scanner's pace, or types every key so, keeps them all, and the Enter
    // typed half a second later signs in.
    void theEmailHasTheFocusAndEnterSignsIn_data()
    {
        QTest::addColumn<QString>("typing");
        QTest::newRow("keys given to the fields") << QStringLiteral("given");
        QTest::newRow("a quick typist, Tab and Enter at once") << QStringLiteral("quick");
        QTest::newRow("a quick typist rolling keys") << QStringLiteral("rolled");
        QTest::newRow("every key 35 ms apart, Enter 0.5 s later") << QStringLiteral("35 ms");
        QTest::newRow("the password's last four keys rolled, Enter 0.25 s later") << QStringLiteral("last four");
    }

    void theEmailHasTheFocusAndEnterSignsIn()
    {
        QFETCH(QString, typing);
        LoginPage page(AuthStep::login);
        QVERIFY(shownWithTheEmailFocused(page));
        QWindow *window = page.windowHandle();
        const ulong gap = testing::KeyTyping::kQuickTypistGapMs;
        if (typing == QLatin1String("given")) {
            QTest::keyClicks(child<QLineEdit>(page, "EmailField"), testing::kOwnerEmail);
            QTest::keyClicks(child<QLineEdit>(page, "PasswordField"), testing::kDemoPassword);
            QTest::keyClick(child<QLineEdit>(page, "EmailField"), Qt::Key_Return);
        } else {
            if (typing == QLatin1String("quick")) {
                testing::KeyTyping::typeByHand(window, testing::kOwnerEmail + QStringLiteral("\t") + testing::kDemoPassword,
                                               gap);
            } else {
                const bool every = typing == QLatin1String("35 ms");
                const bool lastFour = typing == QLatin1String("last four");
                // "plat" in the e-mail and "tera" (or "1234") in the password rolled, or every key.
                testing::KeyTyping::typeRolling(window, testing::kOwnerEmail, every ? 0 : 6,
                                                every ? int(testing::kOwnerEmail.size()) : 4);
                testing::KeyTyping::typeByHand(window, QStringLiteral("\t"), gap);
                testing::KeyTyping::typeRolling(window, testing::kDemoPassword,
                                                every ? 0 : lastFour ? int(testing::kDemoPassword.size()) - 4 : 4,
                                                every ? int(testing::kDemoPassword.size()) : 4);
            }
            QCOMPARE(child<QLineEdit>(page, "EmailField")->text(), testing::kOwnerEmail);
            QCOMPARE(child<QLineEdit>(page, "PasswordField")->text(), testing::kDemoPassword);
            testing::KeyTyping::enter(window, typing == QLatin1String("quick")       ? gap
                                              : typing == QLatin1String("last four") ? 250
                                                                                     : 500);
        }
        QTRY_COMPARE(_fixture->requests("POST", "/login"), 1);
        QCoreApplication::processEvents();
        QCOMPARE(_fixture->requests("POST", "/login"), 1);
        const Json sent = _fixture->lastBody("POST", "/login");
        QCOMPARE(QString::fromStdString(sent.value("password", std::string())), testing::kDemoPassword);
        QCOMPARE(QString::fromStdString(sent.value("email", std::string())), testing::kOwnerEmail);
        QVERIFY(!app::AppToast::current());
    }

    // A scan on the sign-in page, its Enter on time or late, a wired or a wireless scanner's: the e-mail
    // keeps what was typed, nobody is signed in, and the page says it takes no scans.
    void aScanSignsNobodyIn_data()
    {
        QTest::addColumn<int>("enterAfter");
        QTest::addColumn<int>("gap");
        QTest::newRow("Enter at once") << 5 << 5;
        QTest::newRow("Enter 0.15 s late") << 150 << 5;
        QTest::newRow("Enter 0.4 s late") << 400 << 5;
        QTest::newRow("a wireless scanner") << 30 << 30;
    }

    void aScanSignsNobodyIn()
    {
        QFETCH(int, enterAfter);
        QFETCH(int, gap);
        LoginPage page(AuthStep::login);
        QVERIFY(shownWithTheEmailFocused(page));
        auto *email = child<QLineEdit>(page, "EmailField");
        child<QLineEdit>(page, "PasswordField")->setText(testing::kDemoPassword);
        testing::KeyTyping::typeByHand(page.windowHandle(), testing::kOwnerEmail, testing::KeyTyping::kQuickTypistGapMs);
        testing::KeyTyping::scan(page.windowHandle(), QStringLiteral("SKU-010"), true, false, ulong(enterAfter), ulong(gap));
        QTRY_VERIFY(app::AppToast::current());
        QCOMPARE(app::AppToast::current()->message(), app::pageScanRefusal());
        QCOMPARE(email->text(), testing::kOwnerEmail);
        QCoreApplication::processEvents();
        QCOMPARE(_fixture->requests("POST", "/login"), 0);
    }

    void enterOnTheMainButtonPressesIt()
    {
        LoginPage page(AuthStep::recovery);
        page.show();
        auto *primary = child<QPushButton>(page, "LoginPrimaryButton");
        primary->setFocus();
        QTest::keyClick(primary, Qt::Key_Return);
        // The empty e-mail's check answers: the button did what a click does.
        QTRY_VERIFY(child(page, "LoginMessageBox"));
    }

    void aBackEndThatNeverAnswersEndsInTheTimeoutText()
    {
        app::LoginRequests::setTimeoutForTesting(std::chrono::milliseconds(300));
        devserver::Reply silent = devserver::Reply::json(Json::object());
        silent.delayMs = 5000;
        _fixture->server->script(QStringLiteral("POST"), QStringLiteral("/login"), silent);
        LoginPage page(AuthStep::login);
        page.show();
        page.state()->_emailController.setText(testing::kOwnerEmail);
        page.state()->_passwordController.setText(testing::kDemoPassword);
        child<QPushButton>(page, "LoginPrimaryButton")->click();
        QTRY_VERIFY(child(page, "LoginMessageBox"));
        QCOMPARE(child<QLabel>(page, "LoginMessageText")->text(),
                 QStringLiteral("การเชื่อมต่อใช้เวลานานเกินไป กรุณาลองใหม่อีกครั้ง"));
        QVERIFY(!page.state()->_loading);
    }

    void everyStepFitsTheDefaultWindow_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("withMessage");
        QTest::newRow("login with an error") << int(AuthStep::login) << true;
        QTest::newRow("registration") << int(AuthStep::register_) << false;
        QTest::newRow("owner and shop") << int(AuthStep::profile) << false;
    }
    void everyStepFitsTheDefaultWindow()
    {
        QFETCH(int, step);
        QFETCH(bool, withMessage);
        LoginPage page{AuthStep(step)};
        page.resize(1280, 720);
        page.show();
        if (withMessage)
            page.state()->_showMessage(QStringLiteral("อีเมลหรือรหัสผ่านไม่ถูกต้อง"), true);
        QTest::qWait(300);
        auto *primary = child<QPushButton>(page, "LoginPrimaryButton");
        const QRect button(primary->mapTo(&page, QPoint(0, 0)), primary->size());
        QVERIFY2(page.rect().contains(button), "the main button is below the fold");
        // The card keeps its place whether or not the page can scroll.
        auto *card = page.findChild<QWidget *>(QStringLiteral("LoginCard"));
        const int left = card->mapTo(&page, QPoint(0, 0)).x();
        QVERIFY(qAbs(left - (page.width() - card->width()) / 2) <= 1);
    }

    void onlyTheTypedCodeIsSpacedOut()
    {
        LoginPage page(AuthStep::checkEmail);
        page.show();
        auto *code = child<QLineEdit>(page, "OtpField");
        QCOMPARE(code->font().letterSpacing(), 0.0);
        QTest::keyClicks(code, QStringLiteral("123"));
        QCOMPARE(code->font().letterSpacing(), 8.0);
    }
};

PLATTERA_TEST_MAIN(TestLoginMends)
#include "tst_login_mends.moc"
