#pragma once

#include "app/session/session_keys.h"
#include "engine/json.h"

#include <QByteArray>
#include <QString>

namespace app {

// The picture address of a profile map: the first present avatar key (top level, then `user_metadata`,
// then `user.user_metadata`); "" for none, a blank value or "null" in any case. A full http(s) address is
// kept; a server path is joined to `baseUrl` without its final "/api".
QString resolveAvatarUrl(const Json &profile, const QString &baseUrl);

// The picture held as base64 text, decoded; empty when the text is empty or not base64.
QByteArray decodeAvatarBase64(const QString &text);

} // namespace app
