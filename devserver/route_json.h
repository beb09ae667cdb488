#pragma once

#include "engine/json.h"

#include <string>

// Reading request bodies and stored records in a route.
namespace devserver::routejson {

// A value as text: a string as it is, null as "", anything else in its JSON form.
inline std::string text(const Json &value)
{
    if (value.is_string())
        return value.get<std::string>();
    return value.is_null() ? std::string() : value.dump();
}

// The member `key`, or null when the object lacks it or is no object.
inline const Json &member(const Json &object, const char *key)
{
    static const Json none;
    return object.is_object() && object.contains(key) ? object[key] : none;
}

} // namespace devserver::routejson
