#pragma once

#include "engine/json.h"

#include <initializer_list>

namespace app {

// The member `key` of an object, or null when the object lacks it or is no object. Never throws, so it
// is safe on records from outside (frames, push data, queued payloads).
const Json &jsonMember(const Json &object, const char *key);

// The first of the members that is present and not null, or null.
const Json &jsonFirstPresent(const Json &object, std::initializer_list<const char *> keys);

// Sets the member `key` (an object is made of anything else). A member added to a full object takes room
// for one more, its members moved: left to the map, it would double and copy every member, nested values
// and all (its keys are const), which a list of 100,000 records pays in time and memory.
void jsonSetMember(Json &object, const char *key, Json value);

} // namespace app
