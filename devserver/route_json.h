#pragma once

#include "devserver/dev_server.h"
#include "engine/json.h"

#include <QString>
#include <QUuid>

#include <string>

// Reading request bodies and stored records in a route. The route files compile in batches, so helpers
// they share live here rather than as copies under the same name.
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

// The string member `key` trimmed; "" when it is missing, no string, or `object` is no object.
inline std::string trimmedText(const Json &object, const char *key)
{
    const Json &value = member(object, key);
    return value.is_string() ? QString::fromStdString(value.get<std::string>()).trimmed().toStdString() : std::string();
}

// The request body when it is a JSON object, else null.
inline Json bodyOf(const Request &request)
{
    const Json body = request.json();
    return body.is_object() ? body : Json();
}

// {"success": true} with the members of `extra` beside it.
inline Reply success(Json extra = Json::object())
{
    Json body{{"success", true}};
    body.update(extra);
    return Reply::json(body);
}

// A fresh record id (a UUID without braces).
inline std::string newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

} // namespace devserver::routejson
