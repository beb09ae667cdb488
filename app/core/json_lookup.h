#pragma once

#include "engine/json.h"

#include <initializer_list>

namespace app {

// The member `key` of an object, or null when the object lacks it or is no object. Never throws, so it
// is safe on records from outside (frames, push data, queued payloads).
const Json &jsonMember(const Json &object, const char *key);

// The first of the members that is present and not null, or null.
const Json &jsonFirstPresent(const Json &object, std::initializer_list<const char *> keys);

} // namespace app
