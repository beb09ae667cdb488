#pragma once

#include "app/pos/pos_dialog_parts.h"

#include <QColor>
#include <QString>

class QPushButton;

// Buttons of the catalogue's dialogs and pages. The style sheet states the height too: a style sheet's
// min-height wins over a fixed height, and the buttons were squeezed to their text.
namespace app::catalogue {

QPushButton *catalogueButton(const QString &text, pos::PosButtonKind kind, int height = 46);
QPushButton *catalogueCloseButton(const QString &name);
// A square button holding one Material Icons glyph.
QPushButton *glyphButton(char16_t glyph, const QColor &colour, const QColor &background, int side);
void paintGlyphButton(QPushButton *button, const QColor &colour, const QColor &background, int side);
// A text-only button (select all, links).
QPushButton *textButton(const QString &text, const QColor &colour);

} // namespace app::catalogue
