#pragma once

#include "app/session/http_request.h"
#include "engine/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <stdexcept>

namespace app {

// A failure of the profile screens with the text a toast shows, unchanged.
class ProfileFailure : public std::runtime_error {
public:
    explicit ProfileFailure(const QString &message) : std::runtime_error(message.toStdString()), _message(message) {}
    const QString &message() const { return _message; }

private:
    QString _message;
};

// The text a toast shows for whatever a profile action threw: a ProfileFailure's own text, a network
// error's description.
QString failureText(const std::exception_ptr &failure);

// The requests of the profile, account settings and privacy screens, and of the drawer's profile load.
namespace ProfileRequests {

inline constexpr std::chrono::seconds kUploadTimeout{60};

// "Authorization" = "Bearer " + the session's token, left out without one; "Content-Type" JSON when `json`.
QCoro::Task<HttpHeaders> authHeaders(bool json);

// GET "/profile"; any status is returned.
QCoro::Task<HttpResponse> getProfile();

// The reply body as an object; throws ProfileFailure with the decoder's or the type check's text.
Json replyObject(const HttpResponse &response);
// Whether the reply counts as done: status below 300 and `success` true.
bool succeeded(const HttpResponse &response, const Json &reply);
// The reply's `error` as text, else `fallback`.
QString errorText(const Json &reply, const QString &fallback);

// PATCH "/profile" with `body`. Gives the reply when it succeeded; throws ProfileFailure with the reply's
// `error`, else `fallback`.
QCoro::Task<Json> patch(Json body, QString fallback);

// What an upload reply gives: the picture's address, or the failure text.
struct UploadOutcome {
    QString url;
    QString error;
};
UploadOutcome readUploadReply(int status, const QByteArray &body);

// POST "/upload" (multipart: text "folder", file part "file"); the picture's address or ProfileFailure.
QCoro::Task<QString> upload(QByteArray bytes, QString fileName, QString folder);

} // namespace ProfileRequests

} // namespace app
