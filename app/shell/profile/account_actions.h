#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace app {

// The account actions of the profile, account settings and privacy screens, without a widget.
namespace AccountActions {

// Leaving the terminal's store for another: tries to upload the queued sales first, then deletes the
// local database (sales still unsynced are kept in its dated archive, not destroyed) and signs out.
QCoro::Task<> _forceLogin();

// The password form's checks, on the trimmed texts; the error text, or none when the form may go on.
std::optional<QString> validateNewPassword(const QString &newPassword, const QString &confirmation);
inline const QString kCurrentPasswordMissing = QStringLiteral("กรุณากรอกรหัสผ่านปัจจุบัน");
inline const QString kCurrentPasswordWrong = QStringLiteral("รหัสผ่านปัจจุบันไม่ถูกต้อง");
inline const QString kCurrentPasswordUnchecked = QStringLiteral("ไม่สามารถตรวจสอบรหัสผ่านปัจจุบันได้ กรุณาลองใหม่อีกครั้ง");

// Changes the password after checking the current one with the back end (a sign-in whose session is
// not kept); on success the saved login holds the new password. `email` is the account's (the saved
// login's when empty). Passwords are trimmed here. Throws ProfileFailure with the text to show.
QCoro::Task<> changePassword(QString email, QString currentPassword, QString newPassword);

// Sends the deletion request; gives the success text to show, throws ProfileFailure otherwise.
QCoro::Task<QString> requestAccountDeletion(QString reason);

} // namespace AccountActions

} // namespace app
