#pragma once

#include "app/shell/login/auth_step.h"
#include "app/shell/login/text_field_controller.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <optional>

namespace app {

class DeepLinkListener;
struct LoginLink;

// The state and the actions of the login page, without a widget: the page draws it and forwards the
// user's input. The page closes it with close(); an action still running then finishes its storage work
// but changes nothing on screen, and the state deletes itself afterwards.
class LoginPageState : public QObject {
    Q_OBJECT
public:
    explicit LoginPageState(AuthStep step, QObject *parent = nullptr);
    ~LoginPageState() override;

    // Opening the page: owner-phone listener, remembered owner and shop, Google sign-in set-up, links.
    void open();
    // The page went away (it is no longer shown).
    void close();
    bool isShown() const { return !_closed; }

    // Starts an action on behalf of the page; the state stays alive until it ends.
    void start(QCoro::Task<> (LoginPageState::*action)());

    // The primary button (and "done" on the shop phone): the current step's action.
    QCoro::Task<> _submit();
    QCoro::Task<> _login();
    QCoro::Task<> _register();
    QCoro::Task<> _sendRecovery();
    QCoro::Task<> _verifyOtp();
    QCoro::Task<> _resendOtp();
    QCoro::Task<> _updatePassword();
    QCoro::Task<> _googleAuth();

    // Sign-in routing and the owner-and-shop step.
    QCoro::Task<> _routeAuthenticated(Json session);
    QCoro::Task<> _finishLogin(QString brandId, QString accessToken);
    QCoro::Task<> _saveProfileAndBrand();
    QCoro::Task<> _loadExistingStoreInfo();
    // The owner-and-shop step's way back: the account that has no store is signed out, and the page is at
    // its sign-in step again (a cashier taken out of her store signs in to another account from here).
    QCoro::Task<> _leaveOwnerAndShop();

    void _setStep(AuthStep step);
    void _showMessage(const QString &text, bool error = false);
    void _toggleShowPassword();
    void _handleDeepLink(const QString &text);
    // Puts the owner's phone into the shop phone (the suggestion row).
    void _useOwnerPhoneForShop();
    // The owner phone's listener: at the owner-and-shop step the page follows it (suggestion, hint).
    void _onPhoneChanged();

    // Titles of the step table.
    static QString headerTitle(AuthStep step, const QString &otpType);
    static QString headerSubtitle(AuthStep step);
    static QString primaryLabel(AuthStep step);
    static bool _showGoogle(AuthStep step) { return step == AuthStep::login || step == AuthStep::register_; }
    static bool isOwnerAndShopStep(AuthStep step) { return step == AuthStep::profile || step == AuthStep::brand; }

    AuthStep _step;
    TextFieldController _emailController;
    TextFieldController _passwordController;
    TextFieldController _confirmPasswordController;
    TextFieldController _ownerNameController;
    TextFieldController _ownerPhoneController;
    TextFieldController _shopNameController;
    TextFieldController _shopPhoneController;
    TextFieldController _otpController;
    QString _otpType = QStringLiteral("signup");
    bool _loading = false;
    bool _routing = false;
    bool _showPassword = false;
    std::optional<QString> _message;
    bool _messageIsError = false;
    std::optional<QString> _brandId;
    std::optional<QString> _accessToken;
    std::optional<QString> _ticket;
    std::optional<QString> _userId;
    Json _userMetadata = Json::object();
    // The signed-in account's profile as routing merged it (e-mail, name, picture), for a new shop's own
    // cached profile once its store exists.
    Json _accountProfile = Json::object();

signals:
    // Something the page shows changed: step, message, busy flags, password visibility.
    void changed();
    // The whole navigation stack gives way to the POS screen of the store.
    void openPos(const QString &brandId);
    // The onboarding wizard of the store: replacing the stack, or on top of the page.
    void openOnboarding(const QString &brandId, bool replaceStack);
    void googleInitializationFinished();

private:
    // Busy state and error display around one action; a second one while busy does nothing.
    QCoro::Task<> _runLoading(QCoro::Task<> (LoginPageState::*action)());
    // Shows the failed check's `error`, or runs `action` under _runLoading.
    QCoro::Task<> _runChecked(std::optional<QString> error, QCoro::Task<> (LoginPageState::*action)());
    QCoro::Task<> _track(QCoro::Task<> task);
    // A session the back end gave: keeps the credentials that won it (when a password was typed) and routes.
    QCoro::Task<> _signIn(Json session, QString email, QString password);
    // A code went out by e-mail: the code step, for `otpType`, with `message`.
    void _codeSent(const QString &otpType, const QString &message);
    void _expiredSession();
    // The e-mail's error when it fails its check.
    std::optional<QString> emailError() const;
    // A request body holding the trimmed e-mail.
    Json emailBody() const;
    void _applyAuthCallback(const LoginLink &link);
    void changeStep(AuthStep step, const QString &successMessage);
    QString bearer() const { return _accessToken.value_or(QString()); }

    QCoro::Task<> loginRequest();
    QCoro::Task<> registerRequest();
    QCoro::Task<> recoveryRequest();
    QCoro::Task<> verifyOtpRequest();
    QCoro::Task<> resendOtpRequest();
    QCoro::Task<> updatePasswordRequest();
    QCoro::Task<> googleSignInRequest();
    QCoro::Task<> saveOwnerAndShopRequest();
    QCoro::Task<> leaveOwnerAndShopRequest();
    QCoro::Task<> _initializeGoogleSignIn();

    bool _closed = false;
    int _inFlight = 0;
    QPointer<DeepLinkListener> _deepLinks;
    bool _googleInitialized = false;
    std::exception_ptr _googleInitializationError;
};

} // namespace app
