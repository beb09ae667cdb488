#pragma once

#include "app/kit/glyph_icon.h"

#include <QColor>
#include <QIcon>

class QPainter;
class QPushButton;
class QRect;
class QString;

namespace app::AuthLook {

// The look the login page and the start-up screens share beyond the house theme, in one place.

using app::glyphIcon;

// The login page's backdrop: a pale green wash with two soft, blurred circles of the brand colour.
void paintBackdrop(QPainter &painter, const QRect &area);

// A borderless text button in the brand's deep green (links such as "ลืมรหัสผ่าน?").
QPushButton *linkButton(const QString &text, const QString &objectName, int pixelSize = 14);

inline constexpr int kCardMaxWidth = 430;
inline constexpr int kFieldHeight = 48;
inline constexpr int kButtonHeight = 50;

} // namespace app::AuthLook
