#pragma once

#include "devserver/dev_server.h"

namespace devserver {

// The demo account that the request's bearer token was issued to, or null when the token is missing,
// unknown or expired. Only the shared check reads it; routes read `Request::caller`.
Json authorizedAccount(DevServer &server, const Request &request);

// Signing out: every token of the session the access token belongs to (expired or not) stops working,
// access and refresh alike; other sessions of the same account go on.
void endSessionOf(DevServer &server, const std::string &accessToken);

// A deleted account: every token of every session of it stops working.
void endSessionsOfAccount(DevServer &server, const std::string &userId);
// Every session of the account but the one the access token belongs to: a password changed on one device
// signs the others out.
void endOtherSessionsOfAccount(DevServer &server, const std::string &userId, const std::string &accessToken);

} // namespace devserver
