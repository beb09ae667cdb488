/*
 * Turns failures into the text the login page shows. An exception pointer is unpacked to its
 * `what()` text, and that text is matched against an ordered table of English fragments; with no
 * match the text itself is the answer, less its prefix. LoginFailure writes the same prefix, so
 * its message comes back whole unless it contains one of the fragments.
 */
#include "app/shell/login/login_errors.h"

#include <array>
#include <utility>

namespace app {

// The UTF-8 bytes are stored because `what()` returns a pointer into them, which must stay valid
// as long as the exception does.
LoginFailure::LoginFailure(const QString &message)
    : _message(message), _text((QStringLiteral("Exception: ") + message).toUtf8())
{
}

QString _friendlyError(const QString &failure)
{
    static const QString offline = QStringLiteral("ไม่สามารถเชื่อมต่อเซิร์ฟเวอร์ได้ กรุณาตรวจสอบอินเทอร์เน็ต");
    static const QString weakPassword = QStringLiteral("รหัสผ่านต้องมีอย่างน้อย 6 ตัวอักษรและคาดเดายาก");
    static const QString invalidEmail = QStringLiteral("รูปแบบอีเมลไม่ถูกต้อง");
    static const QString tooOften = QStringLiteral("คุณทำรายการบ่อยเกินไป กรุณารอสักครู่แล้วลองใหม่");
    static const QString expired = QStringLiteral("ลิงก์หรือรหัสยืนยันไม่ถูกต้อง/หมดอายุแล้ว");
    // First match wins: "timeout" is tried before "expired".
    static const std::array<std::pair<QLatin1String, QString>, 20> rules{{
        {QLatin1String("socketexception"), offline},
        {QLatin1String("failed host lookup"), offline},
        {QLatin1String("connection refused"), offline},
        {QLatin1String("network is unreachable"), offline},
        {QLatin1String("clientexception"), offline},
        {QLatin1String("timeout"), QStringLiteral("การเชื่อมต่อใช้เวลานานเกินไป กรุณาลองใหม่อีกครั้ง")},
        {QLatin1String("invalid login credentials"), QStringLiteral("อีเมลหรือรหัสผ่านไม่ถูกต้อง")},
        {QLatin1String("email not confirmed"), QStringLiteral("กรุณายืนยันอีเมลก่อนเข้าสู่ระบบ")},
        {QLatin1String("user already registered"), kAlreadyRegisteredText},
        {QLatin1String("already registered"), kAlreadyRegisteredText},
        {QLatin1String("password should be at least"), weakPassword},
        {QLatin1String("weak_password"), weakPassword},
        {QLatin1String("invalid email"), invalidEmail},
        {QLatin1String("invalid_email"), invalidEmail},
        {QLatin1String("user not found"), QStringLiteral("ไม่พบบัญชีผู้ใช้งานนี้ในระบบ")},
        {QLatin1String("to protect your account"), tooOften},
        {QLatin1String("rate_limit"), tooOften},
        {QLatin1String("too many requests"), tooOften},
        {QLatin1String("invalid or has expired"), expired},
        {QLatin1String("expired"), expired},
    }};

    QString text = failure;
    const qsizetype prefix = text.indexOf(QLatin1String("Exception: "));
    if (prefix >= 0)
        text.remove(prefix, QLatin1String("Exception: ").size());
    // The keys are looked for in the whole text: removing the prefix first would turn
    // "SocketException: …" into "Socket…" and the network rules could never match their own errors.
    const QString lower = failure.toLower();
    // The keys must be written in lower case, since they are compared with lowered text.
    for (const auto &[key, result] : rules)
        if (lower.contains(key))
            return result;
    // "Exception: Shop is closed" comes out as "Shop is closed".
    return text;
}

// Rethrowing is how the type behind the pointer is found. The pointer must not be null, which
// `rethrow_exception` does not allow.
QString _friendlyError(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return _friendlyError(QString::fromUtf8(error.what()));
    } catch (...) {
        // For a thrown value that is no std::exception; no rule matches this text, so the user
        // sees "unknown error".
        return _friendlyError(QStringLiteral("Exception: unknown error"));
    }
}

} // namespace app
