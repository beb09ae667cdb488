#pragma once

#include "devserver/dev_server.h"

namespace devserver {

// The demo account that the request's bearer token was issued to, or null when the token is missing,
// unknown or expired. Routes that need a signed-in user answer 401 on null.
Json authorizedAccount(DevServer &server, const Request &request);

// The store a signed-in request speaks for: the brand of the token's account; "" when not signed in.
std::string authorizedBrandId(DevServer &server, const Request &request);

} // namespace devserver
