#pragma once

#include <QColor>
#include <QIcon>

namespace app {

// A Material Icons glyph as an icon for buttons and fields: a button's text is drawn in the text face,
// which has no such glyphs, so a mark beside the words is its icon.
QIcon glyphIcon(char16_t glyph, const QColor &colour, int pixelSize);

} // namespace app
