/*
 * Paints a square, pressable tile around one glyph and leaves press and click handling to
 * QAbstractButton. The setters store a value and request a repaint; paintEvent then works out
 * fill, glyph colour and ring from the button's state at that moment. The focus handlers pass it
 * one flag, which decides whether a focused tile shows its ring.
 */
#include "app/kit/icon_tile_button.h"

#include "app/kit/theme/app_fonts.h"
#include "app/kit/theme/app_metrics.h"

#include <QFocusEvent>
#include <QPainter>

namespace app {

IconTileButton::IconTileButton(char16_t glyph, const QColor &glyphColour, const QColor &tileColour, int side,
                               QWidget *parent)
    : QAbstractButton(parent), _glyph(glyph), _glyphColour(glyphColour), _tileColour(tileColour), _side(side),
      _glyphSize(side / 2), _radius(theme::AppMetrics::radiusMedium)
{
    // Fixed in both directions makes sizeHint() binding in a layout, so the tile stays side by
    // side pixels.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Has Qt repaint on pointer enter and leave; the hover shade in paintEvent() depends on that.
    setAttribute(Qt::WA_Hover);
}

void IconTileButton::setGlyph(char16_t glyph)
{
    _glyph = glyph;
    update();
}

void IconTileButton::setGlyphSize(int pixels)
{
    _glyphSize = pixels;
    update();
}

void IconTileButton::setRadius(qreal radius)
{
    _radius = radius;
    update();
}

QSize IconTileButton::sizeHint() const
{
    return QSize(_side, _side);
}

void IconTileButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side: a 40 px tile spans 0.5 to 39.5, which leaves room for the
    // smoothed edge.
    const QRectF tile = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = _tileColour;
    if (isDown())
        fill = fill.lightness() < 128 ? fill.lighter(135) : fill.darker(108);
    else if (underMouse() && isEnabled())
        fill = fill.lightness() < 128 ? fill.lighter(118) : fill.darker(104);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(tile, _radius, _radius);
    painter.setFont(theme::AppFonts::icon(_glyphSize));
    QColor glyph = _glyphColour;
    if (!isEnabled())
        glyph.setAlphaF(0.4f);
    painter.setPen(glyph);
    painter.drawText(tile, Qt::AlignCenter, QString(QChar(_glyph)));
    if (_keyboardFocus && hasFocus()) {
        painter.setPen(QPen(fill.lightness() < 128 ? fill.lighter(170) : fill.darker(130), 1.5));
        painter.setBrush(Qt::NoBrush);
        // The radius shrinks by the same 1.5 as the rectangle, which keeps the ring parallel to
        // the tile's corners.
        painter.drawRoundedRect(tile.adjusted(1.5, 1.5, -1.5, -1.5), _radius - 1.5, _radius - 1.5);
    }
}

void IconTileButton::focusInEvent(QFocusEvent *event)
{
    // The ring marks keyboard focus only; a tap or the window's first focus draws none.
    _keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void IconTileButton::focusOutEvent(QFocusEvent *event)
{
    _keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

} // namespace app
