#pragma once

#include "engine/json.h"

#include <QString>

namespace app::store {

// `_hasStoreAccess`: an active member (true) or a pending invitation (false) of the store `brandId`.
bool hasStoreAccess(const Json &member, const QString &brandId);
// `_role`: the list label of a role.
QString staffRoleLabel(const QString &role);
// The role an entry shows: the invitation's `role`, else the entry's.
QString staffRoleOf(const Json &member);
// The invite dialog's label of a role.
QString inviteRoleLabel(const QString &role);
// A search or invitation counts as done with a status below 300 and `success` true.
bool staffActionDone(int status, const Json &reply);

} // namespace app::store
