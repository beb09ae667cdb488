#pragma once

#include "engine/json.h"

#include <optional>

namespace app {

// A record value as a number: a JSON number as it is, a text that reads as a decimal number (blanks
// around it allowed); none for anything else (null, booleans, other texts, lists, maps). Never throws.
std::optional<double> jsonNumber(const Json &value);

// jsonNumber, or `fallback` when the value does not read.
double jsonNumberOr(const Json &value, double fallback);

} // namespace app
