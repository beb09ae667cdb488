/*
 * Takes the widget's rendered picture and paints it back as the fill of a rounded path, faded and
 * scaled. The setters store their values and ask for a repaint, and draw reads them all at paint
 * time, so the order of the setters does not matter. Only the picture changes, not the widget's
 * geometry.
 */
#include "app/kit/rounded_clip_effect.h"

#include <QPainter>

namespace app {

RoundedClipEffect::RoundedClipEffect(QObject *parent) : QGraphicsEffect(parent) {}

void RoundedClipEffect::setRadii(qreal top, qreal bottom)
{
    _top = top;
    _bottom = bottom;
    update();
}

void RoundedClipEffect::setOpacity(qreal opacity)
{
    _opacity = opacity;
    update();
}

void RoundedClipEffect::setScale(qreal scale)
{
    _scale = scale;
    update();
}

QPainterPath RoundedClipEffect::outline(const QRectF &area, qreal topRadius, qreal bottomRadius)
{
    // A 300 by 40 area limits a radius of 24 to 20, so neighbouring arcs cannot overlap; a radius
    // of 0 gives a square corner.
    const qreal top = qMin(topRadius, qMin(area.width(), area.height()) / 2);
    const qreal bottom = qMin(bottomRadius, qMin(area.width(), area.height()) / 2);
    QPainterPath shape;
    shape.moveTo(area.left(), area.top() + top);
    // A negative sweep runs clockwise, so each arc ends where the next edge begins.
    shape.arcTo(QRectF(area.left(), area.top(), 2 * top, 2 * top), 180, -90);
    shape.lineTo(area.right() - top, area.top());
    shape.arcTo(QRectF(area.right() - 2 * top, area.top(), 2 * top, 2 * top), 90, -90);
    shape.lineTo(area.right(), area.bottom() - bottom);
    shape.arcTo(QRectF(area.right() - 2 * bottom, area.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 0, -90);
    shape.lineTo(area.left() + bottom, area.bottom());
    shape.arcTo(QRectF(area.left(), area.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 270, -90);
    shape.closeSubpath();
    return shape;
}

void RoundedClipEffect::draw(QPainter *painter)
{
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (pixmap.isNull())
        return;
    const qreal dpr = pixmap.devicePixelRatio();
    const QRectF area(offset, QSizeF(pixmap.size()) / dpr);
    const QPainterPath shape = outline(area, _top, _bottom);

    // The pixmap as a brush fills the shape with anti-aliased edges.
    QBrush brush(pixmap);
    // The pixmap is measured in device pixels: at a ratio of 2, pixel 200 lands 100 logical units
    // from the area's left edge.
    QTransform placement;
    placement.translate(area.left(), area.top());
    placement.scale(1 / dpr, 1 / dpr);
    brush.setTransform(placement);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Multiplied, so an opacity already on the painter still counts: 0.5 and 0.8 give 0.4.
    painter->setOpacity(painter->opacity() * _opacity);
    painter->translate(area.center());
    painter->scale(_scale, _scale);
    painter->translate(-area.center());
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    painter->drawPath(shape);
    painter->restore();
}

} // namespace app
