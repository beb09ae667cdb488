/*
 * Makes the buttons of the catalogue's dialogs and pages. Two wrap the shared `pos` buttons and
 * pass them through holdHeight(), which adds to the style they came with; the glyph and text
 * buttons get a whole style sheet of their own. The buttons are returned without a parent, so the
 * caller has to put them into a layout or give them one.
 */
#include "app/catalogue/master_widgets.h"

#include "app/kit/theme/app_fonts.h"

#include <QPushButton>

namespace app::catalogue {

namespace {

void holdHeight(QPushButton *button, int height)
{
    // Appended, not set, so the button's own look stays; where two rules weigh the same, the later
    // one wins. One arg() fills both %1 marks.
    button->setStyleSheet(button->styleSheet()
                          + QStringLiteral("QPushButton { min-height: %1px; max-height: %1px; }").arg(height));
}

} // namespace

QPushButton *catalogueButton(const QString &text, pos::PosButtonKind kind, int height)
{
    QPushButton *button = pos::posButton(text, kind, height);
    holdHeight(button, height);
    return button;
}

QPushButton *catalogueCloseButton(const QString &name)
{
    QPushButton *button = pos::posCloseButton(name);
    holdHeight(button, 36);
    return button;
}

QPushButton *glyphButton(char16_t glyph, const QColor &colour, const QColor &background, int side)
{
    auto *button = new QPushButton(QString(QChar(glyph)));
    button->setFont(theme::AppFonts::icon(side / 2));
    button->setFixedSize(side, side);
    button->setCursor(Qt::PointingHandCursor);
    paintGlyphButton(button, colour, background, side);
    return button;
}

void paintGlyphButton(QPushButton *button, const QColor &colour, const QColor &background, int side)
{
    // The two-string arg() fills %1 and %2 together, leaving %3 for the side. name() gives
    // "#rrggbb", so a colour's alpha is dropped here.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %1; border-radius: 10px;"
                                         " padding: 0; min-height: %3px; max-height: %3px; font-family: 'Material Icons'; }"
                                         "QPushButton:hover { background: %1; }")
                              .arg(background.name(), colour.name())
                              .arg(side));
}

QPushButton *textButton(const QString &text, const QColor &colour)
{
    auto *button = new QPushButton(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: none; padding: 4px 6px;"
                                         " font-weight: 600; min-height: 0; }"
                                         "QPushButton:hover { background: transparent; text-decoration: underline; }")
                              .arg(colour.name()));
    return button;
}

} // namespace app::catalogue
