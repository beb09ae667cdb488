/*
 * Decides whether a staff entry has store access, which Thai label its role gets, and whether a
 * back-end reply counts as success. The functions keep no state and read the loosely typed JSON
 * through jsonMember and jsonText, so a screen can apply them to raw entries.
 */
#include "app/store/staff_rules.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"

namespace app::store {

bool hasStoreAccess(const Json &member, const QString &brandId)
{
    const Json &access = jsonMember(member, "has_store_access");
    if (access.is_boolean() && access.get<bool>())
        return true;
    const QString status = jsonText(member, "status").trimmed().toLower();
    if (status == QLatin1String("active") || status == QLatin1String("accepted") || status == QLatin1String("joined"))
        return true;
    // An entry of this brand counts as a member unless its invited_brand_id names the same brand:
    // with brandId "7", brand_id "7" and invited_brand_id "7" it is still an invitation.
    if (!brandId.isEmpty() && jsonText(member, "brand_id") == brandId)
        return jsonText(member, "invited_brand_id") != brandId;
    return false;
}

QString staffRoleLabel(const QString &role)
{
    if (role == QLatin1String("cashier"))
        return QStringLiteral("แคชเชียร์");
    if (role == QLatin1String("chef"))
        return QStringLiteral("ครัว");
    return QStringLiteral("พนักงาน");
}

QString staffRoleOf(const Json &member)
{
    const Json &invitation = jsonMember(member, "invitation");
    const Json &invited = jsonMember(invitation, "role");
    return jsonText(invited.is_null() ? jsonMember(member, "role") : invited);
}

QString inviteRoleLabel(const QString &role)
{
    if (role == QLatin1String("cashier"))
        return QStringLiteral("แคชเชียร์");
    if (role == QLatin1String("chef"))
        return QStringLiteral("พ่อครัว / แม่ครัว");
    return QStringLiteral("พนักงานทั่วไป");
}

bool staffActionDone(int status, const Json &reply)
{
    // A success that is missing or not a boolean, such as the text "true", fails.
    const Json &success = jsonMember(reply, "success");
    return status < 300 && success.is_boolean() && success.get<bool>();
}

} // namespace app::store
