#pragma once

#include "app/core/field_limits.h"

class QLineEdit;

namespace app {

// Caps what `field` takes at `maxUnits` UTF-16 units, as setMaxLength would, but cuts typed or pasted
// text only between whole characters: a consonant never loses its tone mark to the cap.
void capNameLength(QLineEdit *field, int maxUnits = kNameMaxLength);

} // namespace app
