#pragma once

// Json in QTest data rows. Declared once here: the files of a test folder compile together.
#include "engine/json.h"

#include <QMetaType>

Q_DECLARE_METATYPE(Json)
