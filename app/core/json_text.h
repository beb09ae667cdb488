#pragma once

#include "engine/json.h"

#include <QString>

namespace app {

// A record value as the text a user or a request sees: a string as it is, null as "", any other value
// in its JSON form (7 → "7", 2.5 → "2.5", true → "true").
QString jsonText(const Json &value);

// The member `key` of an object as text; "" when the object lacks it or is no object.
QString jsonText(const Json &object, const char *key);

} // namespace app
