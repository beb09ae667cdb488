/*
 * Keeps a route's name and its JSON arguments together as one value.
 */
#pragma once

#include "engine/json.h"

#include <QString>

namespace app {

struct RouteSettings {
    QString name;
    Json arguments;
};

} // namespace app
