#pragma once

#include <QString>

#include <exception>

namespace app {

// Shown when an e-mail is already registered; the message box looks for its beginning to offer its
// login and password-reset buttons.
inline const QString kAlreadyRegisteredText =
    QStringLiteral("อีเมลนี้มีบัญชีในระบบแล้ว หากลืมรหัสผ่าน กรุณากด \"ลืมรหัสผ่าน\" เพื่อตั้งรหัสใหม่");
inline const QString kAlreadyRegisteredMarker = QStringLiteral("อีเมลนี้มีบัญชีในระบบแล้ว");

// A failure of the login flow with a text meant for the user. Its text carries the "Exception: " prefix
// that _friendlyError removes, like every other failure that reaches the message box.
class LoginFailure : public std::exception {
public:
    explicit LoginFailure(const QString &message);
    const QString &message() const { return _message; }
    const char *what() const noexcept override { return _text.constData(); }

private:
    QString _message;
    QByteArray _text;
};

// The Thai text the login page shows for a failure's text (network errors, the auth back end's English
// texts); any other text is shown as it is, without its first "Exception: ".
QString _friendlyError(const QString &failure);
// The text of whatever was thrown.
QString _friendlyError(const std::exception_ptr &failure);

} // namespace app
