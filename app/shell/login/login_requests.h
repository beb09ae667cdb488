#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace app {

// The login page's own requests: no time-out, the bearer token only when the page holds one.
namespace LoginRequests {

// POSTs `body` as JSON. A 2xx reply gives its object (anything but an object counts as an empty one);
// another status throws LoginFailure with the reply's `error`, else "เชื่อมต่อระบบไม่สำเร็จ"; a body that is
// not JSON throws its decoding error; no answer throws HttpException.
QCoro::Task<Json> _postJson(QString url, Json body, QString accessToken);

// GET "/profile" with the bearer token alone. 2xx gives `profile` (empty when the body or it is no
// object), 404 an empty profile (a new user); another status throws "ตรวจสอบข้อมูลบัญชีไม่สำเร็จ".
QCoro::Task<Json> fetchProfile(QString url, QString accessToken);

} // namespace LoginRequests

} // namespace app
