/*
 * Paints a rounded surface and its shadow inside one widget and keeps the layout in step with the
 * painting. Both sides use shadowMargins: updateMargins adds it to the padding to place the
 * contents, and cardRect takes it off the widget's rectangle to place the surface. Setters that
 * change the space needed go through updateMargins; those for colours and corners only repaint.
 */
#include "app/kit/card.h"

#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_metrics.h"

#include <QPainter>

namespace app {

using theme::AppColors;
using theme::AppMetrics;

SoftShadow Card::defaultShadow()
{
    return SoftShadow{AppColors::withAlpha(AppColors::shadow, 0.09), 14, 4};
}

Card::Card(QWidget *parent)
    : QWidget(parent), _background(AppColors::surface), _radius(AppMetrics::radiusCard), _shadow(defaultShadow()),
      _padding(AppMetrics::spaceL, AppMetrics::spaceL, AppMetrics::spaceL, AppMetrics::spaceL)
{
    setAttribute(Qt::WA_TranslucentBackground);
    updateMargins();
}

void Card::setBackground(const QColor &colour)
{
    _background = colour;
    update();
}

void Card::setBorderColour(const QColor &colour)
{
    _border = colour;
    update();
}

void Card::setRadius(qreal radius)
{
    _radius = radius;
    update();
}

void Card::setShadow(const SoftShadow &shadow)
{
    _shadow = shadow;
    updateMargins();
}

void Card::setShadowEnabled(bool enabled)
{
    _shadowEnabled = enabled;
    updateMargins();
}

void Card::setPadding(const QMargins &padding)
{
    _padding = padding;
    updateMargins();
}

QMargins Card::shadowMargins() const
{
    return _shadowEnabled ? _shadow.margins() : QMargins();
}

QRectF Card::cardRect() const
{
    return QRectF(rect()).marginsRemoved(QMarginsF(shadowMargins()));
}

void Card::updateMargins()
{
    // With a shadow margin of 18 and a padding of 16, say, the contents start 34 px from the
    // widget's edge and 16 px from the card's.
    setContentsMargins(shadowMargins() + _padding);
    update();
}

void Card::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    if (_shadowEnabled)
        _shadow.paint(painter, card, _radius);
    painter.setPen(_border.alpha() ? QPen(_border, 1) : Qt::NoPen);
    painter.setBrush(_background);
    // A 1 px pen straddles its path, so the body is pulled in by half a pixel to keep the whole
    // line inside the card.
    const QRectF body = _border.alpha() ? card.adjusted(0.5, 0.5, -0.5, -0.5) : card;
    painter.drawRoundedRect(body, _radius, _radius);
}

} // namespace app
