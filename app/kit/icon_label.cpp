/*
 * Paints a single glyph in the middle of the widget, over an optional rounded tile and turned by
 * an optional angle. The setters store their value and ask for a repaint; setTile() also tells the
 * layout, since the tile's side feeds the size hint.
 */
#include "app/kit/icon_label.h"

#include "app/kit/theme/app_fonts.h"

#include <QPainter>

namespace app {

IconLabel::IconLabel(char16_t glyph, int glyphSize, const QColor &colour, QWidget *parent)
    : QWidget(parent), _glyph(glyph), _glyphSize(glyphSize), _colour(colour)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void IconLabel::setGlyph(char16_t glyph)
{
    _glyph = glyph;
    update();
}

void IconLabel::setColour(const QColor &colour)
{
    _colour = colour;
    update();
}

void IconLabel::setTile(const QColor &background, int side, qreal radius)
{
    _tile = background;
    _tileSide = side;
    _tileRadius = radius;
    updateGeometry();
    update();
}

void IconLabel::setRotation(qreal degrees)
{
    _rotation = degrees;
    update();
}

QSize IconLabel::sizeHint() const
{
    // The larger of the two wins: tile 40 and glyph 24 give 40 × 40, and a tile smaller than the
    // glyph does not shrink the widget.
    const int side = qMax(_tileSide, _glyphSize);
    return QSize(side, side);
}

void IconLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    if (_tileSide > 0 && _tile.alpha() > 0) {
        // The tile keeps its own side when the widget is larger: 40 in a box 60 wide starts at 30
        // - 20 = 10.
        const QRectF tile(box.center().x() - _tileSide / 2.0, box.center().y() - _tileSide / 2.0, _tileSide, _tileSide);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_tile);
        painter.drawRoundedRect(tile, _tileRadius, _tileRadius);
    }
    painter.setFont(theme::AppFonts::icon(_glyphSize));
    // Text is drawn with the pen, which the tile step has switched off, so it must be set after
    // that step.
    painter.setPen(_colour);
    if (_rotation != 0) {
        // Moving the origin to the centre and back makes the glyph turn about the middle instead
        // of the top-left corner. The tile is already painted and stays upright.
        painter.translate(box.center());
        painter.rotate(_rotation);
        painter.translate(-box.center());
    }
    painter.drawText(box, Qt::AlignCenter, QString(QChar(_glyph)));
}

} // namespace app
