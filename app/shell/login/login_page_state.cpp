/*
 * Drives the sign-in, registration, recovery and code steps as coroutines that the page starts and
 * then follows through changed(). An action goes through start(), which counts it; typed input is
 * checked before _runChecked() hands over to _runLoading(), which turns exceptions into the shown
 * message around a request method that posts and picks the next step. A session won by password,
 * code or Google ends in _routeAuthenticated(). The text fields, _step, _otpType, _ticket and
 * _accessToken carry data between steps. After close() the object deletes itself once no counted
 * action is left running.
 */
#include "app/shell/login/login_page_state.h"

#include "app/session/api_service.h"
#include "app/shell/login/login_errors.h"
#include "app/shell/login/login_links.h"
#include "app/shell/login/login_requests.h"
#include "app/shell/login/login_validation.h"
#include "app/session/storage_service.h"
#include "app/core/entry_rules.h"
#include "app/core/json_text.h"
#include "engine/method_channel.h"
#include "plugins/channel_names.h"

#include <QCoroSignal>
#include <QDebug>

namespace app {

using namespace LoginValidation;

namespace {

const QString kGoogleUnavailable = QStringLiteral("เครื่องนี้ยังไม่รองรับการเข้าสู่ระบบด้วย Google");

// Tells a reply that signed the user in from one that needs a further step. A missing session, a
// token that is not a string and an empty token all count as not signed in.
bool hasAccessToken(const Json &session)
{
    // Looking up a key needs an object, and a reply without a session arrives here as a null Json.
    if (!session.is_object())
        return false;
    const Json token = session.value("access_token", Json());
    return token.is_string() && !token.get<std::string>().empty();
}

// This host has no Google sign-in: the missing plug-in becomes a failure the user can read.
[[noreturn]] void rethrowGoogleFailure(std::exception_ptr failure)
{
    // Only the missing plug-in is translated; an exception of another type leaves through the
    // rethrow unchanged, so this function never returns normally.
    try {
        std::rethrow_exception(failure);
    } catch (const engine::MissingPluginException &) {
        throw LoginFailure(kGoogleUnavailable);
    }
}

} // namespace

LoginPageState::LoginPageState(AuthStep step, QObject *parent) : QObject(parent), _step(step) {}

LoginPageState::~LoginPageState() = default;

void LoginPageState::open()
{
    connect(&_ownerPhoneController, &TextFieldController::textChanged, this, &LoginPageState::_onPhoneChanged);
    // This load and the Google set-up run while the user can already type. Both are counted in
    // _inFlight, so closing the page early does not destroy the object under them.
    start(&LoginPageState::_loadExistingStoreInfo);
    start(&LoginPageState::_initializeGoogleSignIn);
    _deepLinks = new DeepLinkListener(this);
    // Connected before start(), so that a link reported while the listener starts would still
    // reach the handler.
    connect(_deepLinks, &DeepLinkListener::linkReceived, this, &LoginPageState::_handleDeepLink);
    _deepLinks->start();
}

void LoginPageState::close()
{
    if (_closed)
        return;
    _closed = true;
    disconnect(&_ownerPhoneController, nullptr, this, nullptr);
    // The pointer is null when open() never ran, and deleting null does nothing.
    delete _deepLinks;
    // While actions are still running the deletion is left to _track(), because their coroutines
    // use this object again when they resume.
    if (_inFlight == 0)
        deleteLater();
}

void LoginPageState::start(QCoro::Task<> (LoginPageState::*action)())
{
    // A QCoro task runs as soon as it is called, so the action has reached its first suspension,
    // or its end, before _track() counts it. Control does not return to the event loop in between,
    // so a pending deletion cannot slip in.
    _track((this->*action)());
}

QCoro::Task<> LoginPageState::_track(QCoro::Task<> task)
{
    ++_inFlight;
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        // Last stop for exceptions that an action did not handle itself. They are logged rather
        // than passed on, so that the count below still goes down.
        qWarning().noquote() << "[Login] action failed:" << error.what();
    }
    // With the page closed while two actions run, the count goes 2, 1, 0 and the one that ends
    // last schedules the deletion. deleteLater() waits for the event loop, which lets this
    // coroutine finish first.
    if (--_inFlight == 0 && _closed)
        deleteLater();
}

namespace {

// The step table: header title, header subtitle, primary button.
struct StepTexts {
    QString title;
    QString subtitle;
    QString primary;
};

// The texts are function-local statics, built on the first call, so the returned reference stays
// valid for callers.
const StepTexts &stepTexts(AuthStep step)
{
    static const StepTexts login{QStringLiteral("ยินดีต้อนรับ"), QStringLiteral("เข้าสู่ระบบ POS Plattera"),
                                 QStringLiteral("เข้าสู่ระบบ")};
    static const StepTexts join{QStringLiteral("สร้างบัญชีใหม่"), QStringLiteral("เริ่มต้นร้านของคุณในไม่กี่ขั้นตอน"),
                                QStringLiteral("สมัครสมาชิก")};
    static const StepTexts recovery{QStringLiteral("ลืมรหัสผ่าน"), QStringLiteral("รับลิงก์ตั้งรหัสใหม่ทางอีเมล"),
                                    QStringLiteral("ส่งลิงก์รีเซ็ตรหัสผ่าน")};
    static const StepTexts reset{QStringLiteral("ตั้งรหัสผ่านใหม่"), QStringLiteral("กำหนดรหัสผ่านอย่างน้อย 6 ตัวอักษร"),
                                 QStringLiteral("บันทึกรหัสผ่านใหม่")};
    static const StepTexts code{QStringLiteral("ยืนยันการสมัครสมาชิก"), QStringLiteral("กรอกรหัสยืนยันที่ได้รับทางอีเมล"),
                                QStringLiteral("ยืนยันรหัส OTP")};
    static const StepTexts ownerAndShop{QStringLiteral("ข้อมูลเจ้าของร้าน & ร้านค้า"),
                                        QStringLiteral("กรอกข้อมูลเพื่อเริ่มต้นเปิดร้าน"), QStringLiteral("บันทึกและสร้างร้าน")};
    // There is no default case, so a compiler can warn when a new step is added without texts. The
    // profile and brand steps leave the switch to share one entry.
    switch (step) {
    case AuthStep::login:
        return login;
    case AuthStep::register_:
        return join;
    case AuthStep::recovery:
        return recovery;
    case AuthStep::resetPassword:
        return reset;
    case AuthStep::checkEmail:
        return code;
    case AuthStep::profile:
    case AuthStep::brand:
        break;
    }
    return ownerAndShop;
}

} // namespace

QString LoginPageState::headerTitle(AuthStep step, const QString &otpType)
{
    // The code step serves both registration and recovery, while the table's title speaks of
    // confirming a registration. A recovery code therefore gets its own title; subtitle and button
    // stay shared.
    if (step == AuthStep::checkEmail && otpType == QLatin1String("recovery"))
        return QStringLiteral("ยืนยันรหัส OTP");
    return stepTexts(step).title;
}

QString LoginPageState::headerSubtitle(AuthStep step)
{
    return stepTexts(step).subtitle;
}

QString LoginPageState::primaryLabel(AuthStep step)
{
    return stepTexts(step).primary;
}

void LoginPageState::_showMessage(const QString &text, bool error)
{
    // Actions that outlive the page end up here too; their results must not reach a screen that is
    // gone.
    if (_closed)
        return;
    _message = text;
    _messageIsError = error;
    emit changed();
}

// Moves to a step with a clean slate: the message, both passwords and the code are dropped, while
// the e-mail and the owner and shop fields stay. It does not look at _closed, so a caller resuming
// after a wait checks that first.
void LoginPageState::_setStep(AuthStep step)
{
    _step = step;
    _message.reset();
    _passwordController.clear();
    _confirmPasswordController.clear();
    _otpController.clear();
    emit changed();
}

// Unlike _setStep(), this keeps the typed text and leaves a success message. The step is set first
// because _showMessage() emits changed(), and the page should see both together.
void LoginPageState::changeStep(AuthStep step, const QString &successMessage)
{
    if (_closed)
        return;
    _step = step;
    _showMessage(successMessage);
}

void LoginPageState::_toggleShowPassword()
{
    _showPassword = !_showPassword;
    emit changed();
}

void LoginPageState::_onPhoneChanged()
{
    // Other steps do not show the owner's phone, so text filled in there in the background causes
    // no redraw.
    if (isOwnerAndShopStep(_step))
        emit changed();
}

void LoginPageState::_useOwnerPhoneForShop()
{
    _shopPhoneController.setText(_ownerPhoneController.text().trimmed());
    emit changed();
}

// Each branch does its own input check, so the button can be forwarded here as it is. Profile and
// brand are one form and share one action.
QCoro::Task<> LoginPageState::_submit()
{
    switch (_step) {
    case AuthStep::login:
        co_await _login();
        break;
    case AuthStep::register_:
        co_await _register();
        break;
    case AuthStep::recovery:
        co_await _sendRecovery();
        break;
    case AuthStep::resetPassword:
        co_await _updatePassword();
        break;
    case AuthStep::checkEmail:
        co_await _verifyOtp();
        break;
    case AuthStep::profile:
    case AuthStep::brand:
        co_await _saveProfileAndBrand();
        break;
    }
}

QCoro::Task<> LoginPageState::_runLoading(QCoro::Task<> (LoginPageState::*action)())
{
    // A second press while a request is running ends here, which keeps a form from being sent
    // twice.
    if (_loading)
        co_return;
    _loading = true;
    _message.reset();
    emit changed();
    std::exception_ptr failure;
    try {
        co_await (this->*action)();
    } catch (...) {
        failure = std::current_exception();
    }
    // Request methods report trouble just by throwing; this is where it becomes text for the user.
    // _showMessage() stays silent if the page closed meanwhile.
    if (failure)
        _showMessage(_friendlyError(failure), true);
    if (!_closed) {
        _loading = false;
        emit changed();
    }
}

// A failed check never enters the busy state and sends nothing. An empty `error` means the input
// passed.
QCoro::Task<> LoginPageState::_runChecked(std::optional<QString> error, QCoro::Task<> (LoginPageState::*action)())
{
    if (error) {
        _showMessage(*error, true);
        co_return;
    }
    co_await _runLoading(action);
}

Json LoginPageState::emailBody() const
{
    Json body = Json::object();
    body["email"] = _emailController.text().trimmed().toStdString();
    return body;
}

// The parameters are taken by value because a coroutine keeps copies of those across its waits,
// while references could outlive what they point to. An empty password leaves the stored
// credentials alone and goes straight to routing.
QCoro::Task<> LoginPageState::_signIn(Json session, QString email, QString password)
{
    if (!password.isEmpty())
        co_await StorageService::saveCredentials(email, password);
    co_await _routeAuthenticated(std::move(session));
}

void LoginPageState::_codeSent(const QString &otpType, const QString &message)
{
    if (_closed)
        return;
    // The type has to be kept: it picks the branch in verifyOtpRequest(), the type sent by a
    // resend and the header title. The password field is deliberately left filled, since a
    // confirmed registration still reads it to save the credentials.
    _otpType = otpType;
    _otpController.clear();
    changeStep(AuthStep::checkEmail, message);
}

std::optional<QString> LoginPageState::emailError() const
{
    if (_validEmail(_emailController.text()))
        return std::nullopt;
    return QStringLiteral("กรุณากรอกอีเมลให้ถูกต้อง");
}

QCoro::Task<> LoginPageState::_login()
{
    std::optional<QString> error =
        _validateEmailPassword(_emailController.text(), _passwordController.text(), {}, false);
    co_await _runChecked(std::move(error), &LoginPageState::loginRequest);
}

QCoro::Task<> LoginPageState::loginRequest()
{
    // Copied before the request, because the fields can be edited while the reply is awaited and
    // the saved credentials must be the ones that were sent.
    const QString email = _emailController.text().trimmed();
    const QString password = _passwordController.text();
    Json body = emailBody();
    body["password"] = password.toStdString();
    const Json reply = co_await LoginRequests::_postJson(ApiService::login(), std::move(body), bearer());
    const Json session = reply.value("session", Json());
    // Only the shape is checked here; _routeAuthenticated() rejects a session without a token or
    // user id.
    if (!session.is_object())
        throw LoginFailure(QStringLiteral("ไม่พบข้อมูลเซสชัน"));
    co_await _signIn(session, email, password);
}

QCoro::Task<> LoginPageState::_register()
{
    std::optional<QString> error = _validateEmailPassword(_emailController.text(), _passwordController.text(),
                                                          _confirmPasswordController.text(), true);
    co_await _runChecked(std::move(error), &LoginPageState::registerRequest);
}

QCoro::Task<> LoginPageState::registerRequest()
{
    const QString email = _emailController.text().trimmed();
    const QString password = _passwordController.text();
    Json body = emailBody();
    body["password"] = password.toStdString();
    body["source"] = "app";
    const Json reply = co_await LoginRequests::_postJson(ApiService::register_(), std::move(body), bearer());
    const Json session = reply.value("session", Json());
    // The back end may sign a new account in at once. Without a usable token the address still has
    // to be confirmed, so the page goes on to the code step with type "signup".
    if (hasAccessToken(session))
        co_await _signIn(session, email, password);
    else
        _codeSent(QStringLiteral("signup"), QStringLiteral("ระบบได้ส่งรหัสยืนยัน 6 หลักไปที่อีเมลของคุณแล้ว"));
}

QCoro::Task<> LoginPageState::_sendRecovery()
{
    std::optional<QString> error = emailError();
    co_await _runChecked(std::move(error), &LoginPageState::recoveryRequest);
}

QCoro::Task<> LoginPageState::recoveryRequest()
{
    Json body = emailBody();
    body["source"] = "app";
    co_await LoginRequests::_postJson(ApiService::recovery(), std::move(body), bearer());
    // The reply's content is not used; a request that did not throw is enough to move on to the
    // code step.
    _codeSent(QStringLiteral("recovery"), QStringLiteral("ระบบได้ส่งรหัส OTP 6 หลักสำหรับตั้งรหัสใหม่ไปที่อีเมลแล้ว"));
}

QCoro::Task<> LoginPageState::_verifyOtp()
{
    std::optional<QString> error = _validateOtp(_otpController.text());
    co_await _runChecked(std::move(error), &LoginPageState::verifyOtpRequest);
}

QCoro::Task<> LoginPageState::verifyOtpRequest()
{
    const QString email = _emailController.text().trimmed();
    // Copied before the wait, so the reply is handled according to the type that was sent even if
    // _otpType changes meanwhile.
    const QString otpType = _otpType;
    Json body = emailBody();
    // The emailed code in ASCII digits, also when a Thai keyboard layout typed it.
    body["token"] = asciiDigits(_otpController.text().trimmed()).toStdString();
    body["type"] = otpType.toStdString();
    const Json reply = co_await LoginRequests::_postJson(ApiService::verifyOtp(), std::move(body), bearer());

    // A recovery code yields a ticket instead of a session. updatePasswordRequest() sends that
    // ticket with the new password, so a reply without one cannot continue.
    if (otpType == QLatin1String("recovery")) {
        const QString ticket = jsonText(reply, "ticket");
        if (ticket.isEmpty())
            throw LoginFailure(QStringLiteral("ไม่พบรหัสยืนยันความปลอดภัย"));
        _ticket = ticket;
        if (_closed)
            co_return;
        // The reset step uses the same two password fields, so text left from an earlier step must
        // not turn up as the new password.
        _otpController.clear();
        _passwordController.clear();
        _confirmPasswordController.clear();
        changeStep(AuthStep::resetPassword, QStringLiteral("ยืนยัน OTP สำเร็จ กรุณากำหนดรหัสผ่านใหม่"));
        co_return;
    }

    const Json session = reply.value("session", Json());
    // A confirmed registration may bring a session, which is routed like a login. Without one the
    // user is sent to the sign-in step below.
    if (hasAccessToken(session)) {
        // The password is still there when the code was asked for by registering on this page.
        const QString password = _passwordController.text();
        co_await _signIn(session, email, password);
        co_return;
    }
    if (_closed)
        co_return;
    _otpController.clear();
    changeStep(AuthStep::login, QStringLiteral("ยืนยันอีเมลสำเร็จเรียบร้อยแล้ว กรุณาเข้าสู่ระบบ"));
}

QCoro::Task<> LoginPageState::_resendOtp()
{
    std::optional<QString> error = emailError();
    co_await _runChecked(std::move(error), &LoginPageState::resendOtpRequest);
}

QCoro::Task<> LoginPageState::resendOtpRequest()
{
    Json body = emailBody();
    // Resends the kind of code the page is waiting for, "signup" or "recovery", and stays on the
    // code step.
    body["type"] = _otpType.toStdString();
    co_await LoginRequests::_postJson(ApiService::resendOtp(), std::move(body), bearer());
    _showMessage(QStringLiteral("ส่งรหัสยืนยัน OTP ใหม่ไปที่อีเมลแล้ว"));
}

QCoro::Task<> LoginPageState::_updatePassword()
{
    std::optional<QString> error = _validateNewPassword(_passwordController.text(), _confirmPasswordController.text());
    co_await _runChecked(std::move(error), &LoginPageState::updatePasswordRequest);
}

QCoro::Task<> LoginPageState::updatePasswordRequest()
{
    // The token in memory comes first and storage is the fallback. Either a non-empty token or a
    // ticket is enough: with no token but a ticket from the code step, the request still goes out.
    std::optional<QString> token = _accessToken;
    if (!token)
        token = co_await StorageService::getToken();
    if ((!token || token->isEmpty()) && !_ticket) {
        _expiredSession();
        co_return;
    }
    _accessToken = token;
    Json body = Json::object();
    body["password"] = _passwordController.text().toStdString();
    if (_ticket)
        body["ticket"] = _ticket->toStdString();
    co_await LoginRequests::_postJson(ApiService::updatePassword(), std::move(body), bearer());
    // The ticket and stored data are dropped only after the request succeeded. If it throws, the
    // ticket and both password fields are still there for another try.
    _ticket.reset();
    co_await StorageService::clearAll();
    if (_closed)
        co_return;
    _passwordController.clear();
    _confirmPasswordController.clear();
    changeStep(AuthStep::login, QStringLiteral("เปลี่ยนรหัสผ่านสำเร็จ กรุณาเข้าสู่ระบบอีกครั้ง"));
}

void LoginPageState::_expiredSession()
{
    // The message comes first and the step is then set directly, since _setStep() would wipe the
    // message and changeStep() would show it as a success.
    _showMessage(QStringLiteral("เซสชันหมดอายุ กรุณาเข้าสู่ระบบใหม่"), true);
    if (_closed)
        return;
    _step = AuthStep::login;
    emit changed();
}

QCoro::Task<> LoginPageState::_initializeGoogleSignIn()
{
    try {
        const engine::MethodChannel channel(QString::fromLatin1(plugins::channels::kGoogleSignIn));
        co_await channel.invokeMethod(QStringLiteral("init"));
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Login] Google sign-in unavailable:" << error.what();
        // Kept instead of shown, so that a host without Google sign-in opens the page quietly and
        // the user hears of it on pressing the button.
        _googleInitializationError = std::current_exception();
    }
    // Set after failure as well, and before the signal, so that a waiting googleSignInRequest()
    // always resumes and finds the outcome in place.
    _googleInitialized = true;
    emit googleInitializationFinished();
}

QCoro::Task<> LoginPageState::_googleAuth()
{
    co_await _runLoading(&LoginPageState::googleSignInRequest);
}

QCoro::Task<> LoginPageState::googleSignInRequest()
{
    // The button can be pressed before the set-up has ended. The flag is tested first because a
    // signal already emitted would never come again.
    if (!_googleInitialized)
        co_await qCoro(this, &LoginPageState::googleInitializationFinished);
    if (_googleInitializationError)
        rethrowGoogleFailure(_googleInitializationError);
    Json session;
    try {
        const engine::MethodChannel channel(QString::fromLatin1(plugins::channels::kGoogleSignIn));
        const Json account = co_await channel.invokeMethod(QStringLiteral("signIn"));
        // An answer that is not an object becomes a null session, which the token check below
        // turns into a readable failure.
        session = account.is_object() ? account.value("session", Json()) : Json();
    } catch (...) {
        rethrowGoogleFailure(std::current_exception());
    }
    if (!hasAccessToken(session))
        throw LoginFailure(QStringLiteral("เข้าสู่ระบบด้วย Google ไม่สำเร็จ"));
    // No password was typed, so this skips _signIn() and leaves the stored credentials untouched.
    co_await _routeAuthenticated(session);
}

void LoginPageState::_handleDeepLink(const QString &text)
{
    // Text that does not parse as a login link is ignored.
    if (const std::optional<LoginLink> link = parseLoginLink(text))
        _applyAuthCallback(*link);
}

void LoginPageState::_applyAuthCallback(const LoginLink &link)
{
    if (_closed)
        return;
    // The link's token fills both _ticket and _accessToken, so updatePasswordRequest() finds what
    // it needs without reading storage. A recovery link with an empty token changes nothing.
    if (link.type == LoginLink::Type::Recovery && !link.token.isEmpty()) {
        _ticket = link.token;
        _accessToken = link.token;
        _step = AuthStep::resetPassword;
        _message.reset();
        _passwordController.clear();
        _confirmPasswordController.clear();
        emit changed();
    } else if (link.type == LoginLink::Type::Verified) {
        changeStep(AuthStep::login, QStringLiteral("ยืนยันอีเมลสำเร็จแล้ว กรุณาเข้าสู่ระบบ"));
    }
}

} // namespace app
