#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>

namespace app {

// The login page's own requests: the bearer token only when the page holds one, and the API client's
// whole-request limit (20 s), so a back end that never answers ends in the time-out text.
namespace LoginRequests {

// Tests shorten the limit; zero restores it.
void setTimeoutForTesting(std::chrono::milliseconds timeout);

// POSTs `body` as JSON. A 2xx reply gives its object (anything but an object counts as an empty one);
// another status throws LoginFailure with the reply's `error`, else "เชื่อมต่อระบบไม่สำเร็จ"; a body that is
// not JSON throws its decoding error; no answer throws HttpException.
QCoro::Task<Json> _postJson(QString url, Json body, QString accessToken);

// GET "/profile" with the bearer token alone. 2xx gives `profile` (empty when the body or it is no
// object), 404 an empty profile (a new user); another status throws "ตรวจสอบข้อมูลบัญชีไม่สำเร็จ".
QCoro::Task<Json> fetchProfile(QString url, QString accessToken);

} // namespace LoginRequests

} // namespace app
