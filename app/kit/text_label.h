#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;

namespace app {

// A label in Kanit at a pixel size, weight and colour (for texts the style sheet's roles do not cover).
QLabel *textLabel(const QString &text, int pixelSize, QFont::Weight weight, const QColor &colour);

// Gives an existing label a text colour.
void setTextColour(QLabel *label, const QColor &colour);

} // namespace app
