/*
 * Reads and sets members of JSON objects while tolerating values that are not objects. The readers
 * return references, into the given object or to one shared null, so a result must not be used
 * after that object is changed or destroyed.
 */
#include "app/core/json_lookup.h"

namespace app {

static const Json &nullJson()
{
    static const Json value;
    return value;
}

const Json &jsonMember(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullJson();
    const auto it = object.find(key);
    return it == object.end() ? nullJson() : *it;
}

// A null member counts as absent, but 0, false and "" do not: for {"a": null, "b": 0}, the keys a,
// b give 0.
const Json &jsonFirstPresent(const Json &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const Json &value = jsonMember(object, key);
        if (!value.is_null())
            return value;
    }
    return nullJson();
}

void jsonSetMember(Json &object, const char *key, Json value)
{
    if (!object.is_object())
        object = Json::object();
    Json::object_t &members = object.get_ref<Json::object_t &>();
    if (const auto found = members.find(key); found != members.end()) {
        found->second = std::move(value);
        return;
    }
    if (members.size() == members.capacity()) {
        Json::object_t grown;
        grown.reserve(members.size() + 1);
        // Keys are const and get copied; the values are moved, so nested data stays where it is.
        for (auto &member : members)
            grown.Json::object_t::Container::emplace_back(member.first, std::move(member.second));
        members = std::move(grown);
    }
    // The search above found no such key, so appending straight to the underlying container cannot
    // create a duplicate.
    members.Json::object_t::Container::emplace_back(key, std::move(value));
}

} // namespace app
