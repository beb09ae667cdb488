/*
 * Carries out the account actions that talk to the back end or clear the terminal. Requests are
 * built by jsonPost, and a refused one ends in a ProfileFailure that holds the text to show.
 * changePassword first proves the current password through a sign-in, then sends the new one, then
 * updates the saved login. _forceLogin uploads, deletes the database and clears storage, in that
 * order.
 */
#include "app/shell/profile/account_actions.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/data/database_helper.h"
#include "app/data/sync_manager.h"
#include "app/session/api_service.h"
#include "app/session/http_request.h"
#include "app/session/storage_service.h"
#include "app/shell/profile/profile_requests.h"
#include "app/shell/sign_out.h"

#include <QDebug>
#include <QUrl>

namespace app::AccountActions {

namespace {

constexpr std::chrono::seconds kLogoutTimeout{4};

HttpRequest jsonPost(const QString &url, const Json &body)
{
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(url);
    request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    request.body = QByteArray::fromStdString(body.dump());
    request.timeout = ApiService::kPostTimeout;
    return request;
}

// Signs in with the current password and lets the session go again at once.
QCoro::Task<> verifyCurrentPassword(QString email, QString password)
{
    Json body = Json::object();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    HttpRequest request = jsonPost(ApiService::login(), body);
    const HttpResponse response = co_await sendHttpRequest(std::move(request));
    // These statuses are taken as a refusal of the password; another failure, such as a 500, says
    // nothing about it and gets the "could not check" text.
    if (response.statusCode == 400 || response.statusCode == 401 || response.statusCode == 403)
        throw ProfileFailure(kCurrentPasswordWrong);
    if (!response.isSuccess())
        throw ProfileFailure(kCurrentPasswordUnchecked);
    // A success status is not enough: without an access token in the reply the password counts as
    // unchecked and the change stops.
    const std::optional<Json> reply = response.json();
    const QString token = reply ? jsonText(jsonMember(jsonMember(*reply, "session"), "access_token")) : QString();
    if (token.isEmpty())
        throw ProfileFailure(kCurrentPasswordUnchecked);
    // This check's own session is not needed: the back end may forget it.
    SignOut::finishRemoteLogout(token, kLogoutTimeout);
}

} // namespace

QCoro::Task<> _forceLogin()
{
    try {
        // Uploading must come first, as the next step removes the local database. A std::exception
        // here is logged and does not stop the rest.
        SyncManager manager(DatabaseHelper::instance());
        co_await manager.runSyncWorker();
    } catch (const std::exception &error) {
        // Offline or refused: what is still queued goes to the archive below.
        qWarning().noquote() << "[Profile] sync before leaving the store:" << error.what();
    }
    co_await DatabaseHelper::instance().deleteLocalDatabase();
    // Comes last: if the deletion throws, this line is not reached and the stored data stays.
    co_await StorageService::clearAll();
}

std::optional<QString> validateNewPassword(const QString &newPassword, const QString &confirmation)
{
    // Trimmed as in changePassword, so the length checked is the length sent: " abc12 " counts 5
    // and is refused.
    const QString fresh = newPassword.trimmed();
    const QString confirm = confirmation.trimmed();
    if (fresh.isEmpty() || confirm.isEmpty())
        return QStringLiteral("กรุณากรอกรหัสผ่านใหม่และยืนยันรหัสผ่าน");
    if (fresh.size() < 6)
        return QStringLiteral("รหัสผ่านใหม่ต้องมีความยาวอย่างน้อย 6 ตัวอักษร");
    if (fresh != confirm)
        return QStringLiteral("รหัสผ่านใหม่และยืนยันรหัสผ่านไม่ตรงกัน");
    return std::nullopt;
}

QCoro::Task<> changePassword(QString email, QString currentPassword, QString newPassword)
{
    const QString current = currentPassword.trimmed();
    // Only trimmed here: the length and confirmation rules are in validateNewPassword, which this
    // function does not call.
    const QString fresh = newPassword.trimmed();
    if (current.isEmpty())
        throw ProfileFailure(kCurrentPasswordMissing);
    // This address serves both the check and the saved login at the end, so the two cannot differ.
    // With no e-mail given and none saved, the action fails before a request is sent.
    QString account = email.trimmed();
    if (account.isEmpty()) {
        const std::optional<Credentials> saved = co_await StorageService::getCredentials();
        account = saved ? saved->email : QString();
    }
    if (account.isEmpty())
        throw ProfileFailure(kCurrentPasswordUnchecked);
    // Throws unless the current password is confirmed, so nothing below runs on a wrong or
    // unchecked one.
    co_await verifyCurrentPassword(account, current);

    HttpRequest request = jsonPost(ApiService::updatePassword(), Json{{"password", fresh.toStdString()}});
    request.headers.append(co_await ProfileRequests::authHeaders(false));
    const HttpResponse response = co_await sendHttpRequest(std::move(request));
    // Decoded before the status is judged, because both the success test and the error text need
    // the reply.
    const Json reply = ProfileRequests::replyObject(response);
    if (!ProfileRequests::succeeded(response, reply))
        throw ProfileFailure(ProfileRequests::errorText(reply, QStringLiteral("เปลี่ยนรหัสผ่านไม่สำเร็จ")));
    // A later refused refresh signs in again with the saved login: it must be the new password.
    co_await StorageService::saveCredentials(account, fresh);
}

QCoro::Task<QString> requestAccountDeletion(QString reason)
{
    HttpRequest request = jsonPost(ApiService::accountDeletion(), Json{{"reason", reason.trimmed().toStdString()}});
    request.headers.append(co_await ProfileRequests::authHeaders(false));
    const HttpResponse response = co_await sendHttpRequest(std::move(request));
    const Json reply = ProfileRequests::replyObject(response);
    if (!ProfileRequests::succeeded(response, reply))
        throw ProfileFailure(ProfileRequests::errorText(reply, QStringLiteral("ส่งคำขอลบบัญชีไม่สำเร็จ")));
    // The back end's own message is preferred; the fixed text covers a reply without one.
    const QString message = jsonText(reply, "message");
    co_return message.isEmpty() ? QStringLiteral("ส่งคำขอลบบัญชีเรียบร้อยแล้ว") : message;
}

} // namespace app::AccountActions
