/*
 * Builds QLabels with their own font and text colour, the colour set through the palette's
 * WindowText role.
 */
#include "app/kit/text_label.h"

#include "app/kit/theme/app_fonts.h"

#include <QLabel>

namespace app {

void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

QLabel *textLabel(const QString &text, int pixelSize, QFont::Weight weight, const QColor &colour)
{
    // Made without a parent: the caller places it and so settles its ownership.
    auto *label = new QLabel(text);
    label->setFont(theme::AppFonts::ui(pixelSize, weight));
    setTextColour(label, colour);
    return label;
}

} // namespace app
