#pragma once

#include "devserver/dev_server.h"

#include <optional>

namespace devserver {

// The shared check of every route: reads the bearer token, fills in `request.caller`, and answers 401
// (no good token) or 403 (no store, or not the owner) when the route's access does not admit the
// caller; a developer call is admitted from a loopback address in demo mode only (403 otherwise). None
// lets the request through to its handler.
std::optional<Reply> admit(DevServer &server, Request &request, Access access);

// A 403 with the code the app gives a text of its own ("OWNER_ONLY", "NO_STORE") beside the reason.
Reply refusal(const char *code, const std::string &message);

// For a route some of whose actions are the owner's only: the refusal a non-owner meets, else none.
std::optional<Reply> ownerOnly(const Request &request);

} // namespace devserver
