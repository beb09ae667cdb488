#pragma once

#include "devserver/dev_server.h"

namespace devserver {

// The signed-in account as stored (so routes can change it), or nullptr when the token is not good.
Json *signedInAccountOf(DevServer &server, const Request &request);

// The signed-in account when its role (trimmed, any case) is "owner", else null: management calls check
// the role from the token, never from what the drawer showed.
Json authorizedOwner(DevServer &server, const Request &request);

// Adds the account's store memberships to its GET "/profile" answer: `own_brand_id`, `own_brand`, and a
// pending invitation as `invited_brand` and `invited_role`.
void addMemberships(DevServer &server, const Json &account, Json &profile);

} // namespace devserver
