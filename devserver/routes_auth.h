#pragma once

#include "devserver/dev_server.h"

namespace devserver {

// The demo account that the request's bearer token was issued to, or null when the token is missing,
// unknown or expired. Only the shared check reads it; routes read `Request::caller`.
Json authorizedAccount(DevServer &server, const Request &request);

} // namespace devserver
