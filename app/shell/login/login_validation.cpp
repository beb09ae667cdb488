/*
 * Runs the login forms' checks in a fixed order and returns the message of the first one that
 * fails, so the user sees one error at a time. The functions keep no state between calls; nullopt
 * means the input passed.
 */
#include "app/shell/login/login_validation.h"

#include <QRegularExpression>

namespace app::LoginValidation {

namespace {
const QString kInvalidEmail = QStringLiteral("กรุณากรอกอีเมลให้ถูกต้อง");
const QString kShortPassword = QStringLiteral("รหัสผ่านต้องมีอย่างน้อย 6 ตัวอักษร");
const QString kMismatch = QStringLiteral("รหัสผ่านทั้งสองช่องไม่ตรงกัน");
} // namespace

bool _validEmail(const QString &email)
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return pattern.match(email.trimmed()).hasMatch();
}

std::optional<QString> _validateEmailPassword(const QString &email, const QString &password,
                                              const QString &confirmation, bool requireConfirm)
{
    if (!_validEmail(email))
        return kInvalidEmail;
    // size() counts UTF-16 units, spaces included: 5 units fail, 6 pass.
    if (password.size() < kMinPasswordLength)
        return kShortPassword;
    if (requireConfirm && confirmation != password)
        return kMismatch;
    return std::nullopt;
}

std::optional<QString> _validateNewPassword(const QString &password, const QString &confirmation)
{
    if (password.size() < kMinPasswordLength)
        return kShortPassword;
    if (confirmation != password)
        return kMismatch;
    return std::nullopt;
}

std::optional<QString> _validateOtp(const QString &code)
{
    // Trimming serves the count only; " 12345 " has 5 characters left and is refused.
    if (code.trimmed().size() < kMinOtpLength)
        return QStringLiteral("กรุณากรอกรหัสยืนยันให้ครบถ้วน");
    return std::nullopt;
}

std::optional<QString> _validateOwnerAndShop(const QString &ownerName, const QString &shopName)
{
    if (ownerName.trimmed().isEmpty())
        return QStringLiteral("กรุณากรอกชื่อ-นามสกุล");
    if (shopName.trimmed().isEmpty())
        return QStringLiteral("กรุณากรอกชื่อร้าน");
    return std::nullopt;
}

} // namespace app::LoginValidation
