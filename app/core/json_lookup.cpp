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

const Json &jsonFirstPresent(const Json &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const Json &value = jsonMember(object, key);
        if (!value.is_null())
            return value;
    }
    return nullJson();
}

} // namespace app
