/*
 * Renders the source widget to a pixmap, then paints the glow and that pixmap under one transform,
 * so both scale together. The setters store their values and ask for a repaint, and draw() reads
 * them.
 */
#include "app/kit/press_scale_effect.h"

#include "app/kit/soft_shadow.h"
#include "app/kit/theme/app_metrics.h"

#include <QPainter>

namespace app {

namespace {
constexpr int kGlowBlur = 16;
}

PressScaleEffect::PressScaleEffect(QObject *parent) : QGraphicsEffect(parent) {}

void PressScaleEffect::setScale(double scale)
{
    _scale = scale;
    update();
}

void PressScaleEffect::setGlow(const QColor &colour, double strength)
{
    _glow = colour;
    _strength = strength;
    updateBoundingRect();
    update();
}

QRectF PressScaleEffect::boundingRectFor(const QRectF &rect) const
{
    return rect.adjusted(-kGlowBlur, -kGlowBlur, kGlowBlur, kGlowBlur);
}

void PressScaleEffect::draw(QPainter *painter)
{
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (pixmap.isNull())
        return;
    // The pixmap's size is in device pixels: at a ratio of 2, a 160x80 pixmap covers an 80x40
    // area.
    const QRectF area(offset, QSizeF(pixmap.size()) / pixmap.devicePixelRatio());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(area.center());
    painter->scale(_scale, _scale);
    // Moving the centre to the origin before scaling, and back after, keeps the widget's middle in
    // place.
    painter->translate(-area.center());
    if (_strength > 0 && _glow.isValid()) {
        QColor glow = _glow;
        // A colour with alpha 0.5 at strength 0.5 glows at 0.25.
        glow.setAlphaF(float(_glow.alphaF() * _strength));
        SoftShadow{glow, kGlowBlur, 2}.paint(*painter, area, theme::AppMetrics::radiusCard);
    }
    painter->drawPixmap(area.topLeft(), pixmap);
    painter->restore();
}

} // namespace app
