/*
 * Turns a JSON value into text; the overload with a key finds the member and passes it to the
 * other.
 */
#include "app/core/json_text.h"

namespace app {

QString jsonText(const Json &value)
{
    if (value.is_null())
        return QString();
    // Taken out directly, since dump would add quotes and escapes.
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

QString jsonText(const Json &object, const char *key)
{
    if (!object.is_object())
        return QString();
    const auto found = object.find(key);
    return found == object.end() ? QString() : jsonText(*found);
}

} // namespace app
