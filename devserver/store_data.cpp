/*
 * Finds a store's part of the server's document by its id, compared with the demo store's id at
 * each call; dataOf and listOf make what is absent, while brandOf answers with a null pointer for
 * a store it has no record of.
 */
#include "devserver/store_data.h"

#include "devserver/route_json.h"

#include <stdexcept>

namespace devserver::stores {

using routejson::member;
using routejson::text;

std::string demoStoreId(DevServer &server)
{
    return text(member(member(server.store(), "brand"), "id"));
}

Json &dataOf(DevServer &server, const std::string &storeId)
{
    if (storeId.empty())
        throw std::invalid_argument("no store");
    if (storeId == demoStoreId(server))
        return server.store();
    Json &all = server.store()["stores"];
    if (!all.is_object())
        all = Json::object();
    Json &data = all[storeId];
    if (!data.is_object())
        data = Json::object();
    return data;
}

// A value under the key that is not an array is replaced by an empty one.
Json &listOf(DevServer &server, const std::string &storeId, const char *key)
{
    Json &list = dataOf(server, storeId)[key];
    if (!list.is_array())
        list = Json::array();
    return list;
}

Json *brandOf(DevServer &server, const std::string &storeId)
{
    if (storeId.empty())
        return nullptr;
    if (storeId == demoStoreId(server))
        return &server.store()["brand"];
    // contains() is asked before [] here, because [] would add the absent key and so make a record
    // for an unknown store.
    if (!server.store().contains("brands"))
        return nullptr;
    Json &brands = server.store()["brands"];
    if (!brands.is_object() || !brands.contains(storeId))
        return nullptr;
    return &brands[storeId];
}

std::vector<std::string> storeIds(DevServer &server)
{
    std::vector<std::string> ids{demoStoreId(server)};
    const Json &all = member(server.store(), "stores");
    if (all.is_object())
        for (auto it = all.begin(); it != all.end(); ++it)
            ids.push_back(it.key());
    return ids;
}

} // namespace devserver::stores
