#pragma once

#include "devserver/dev_server.h"

namespace devserver {

// The caller's account as stored (so routes can change it), or nullptr when nobody signed in.
Json *signedInAccountOf(DevServer &server, const Request &request);

// Adds the account's store memberships to its GET "/profile" answer: `own_brand_id`, `own_brand`, and a
// pending invitation as `invited_brand` and `invited_role`.
void addMemberships(DevServer &server, const Json &account, Json &profile);

} // namespace devserver
