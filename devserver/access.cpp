/*
 * Decides whether a request may go on to its handler. admit() turns the bearer token into an
 * account, records the caller on the request, then applies the checks from the mildest to the
 * strictest: signed in, has a store, owns it. An empty optional means go on; a Reply is the
 * refusal to send instead.
 */
#include "devserver/access.h"

#include "devserver/route_json.h"
#include "devserver/routes_auth.h"

namespace devserver {

const char *accessName(Access access)
{
    switch (access) {
    case Access::anyone: return "anyone";
    case Access::account: return "account";
    case Access::member: return "member";
    case Access::owner: return "owner";
    case Access::developer: return "developer";
    }
    return "?";
}

Reply refusal(const char *code, const std::string &message)
{
    return Reply::json(Json{{"success", false}, {"error", message}, {"code", code}}, 403);
}

static Reply ownerRefusal()
{
    return refusal("OWNER_ONLY", "เฉพาะเจ้าของร้านเท่านั้น");
}

std::optional<Reply> admit(DevServer &server, Request &request, Access access)
{
    request.caller = Caller();
    if (access == Access::developer) {
        // Whoever can reach the port could force an update with a download address of their own.
        if (!server.demoMode() || !request.peer.isLoopback())
            return Reply::error(403, "developer calls are answered only on this machine in demo mode");
        return std::nullopt;
    }
    const Json account = authorizedAccount(server, request);
    // No account is not yet a refusal: a route open to anyone is still served, and learns who is
    // calling when the token is good.
    if (!account.is_null()) {
        request.caller.account = account;
        request.caller.storeId = routejson::text(routejson::member(account, "brand_id"));
        const Json &role = routejson::member(account, "role");
        request.caller.owner =
            role.is_string() && QString::fromStdString(role.get<std::string>()).trimmed().toLower() == QLatin1String("owner");
    }
    if (access == Access::anyone)
        return std::nullopt;
    if (!request.caller.signedIn())
        return Reply::error(401, "Unauthorized");
    if (access == Access::account)
        return std::nullopt;
    // Tested before ownership, so an owner account without a store gets NO_STORE and not
    // OWNER_ONLY.
    if (request.caller.storeId.empty())
        return refusal("NO_STORE", "No store for this account");
    if (access == Access::owner)
        return ownerOnly(request);
    return std::nullopt;
}

std::optional<Reply> ownerOnly(const Request &request)
{
    if (!request.caller.owner || request.caller.storeId.empty())
        return ownerRefusal();
    return std::nullopt;
}

} // namespace devserver
