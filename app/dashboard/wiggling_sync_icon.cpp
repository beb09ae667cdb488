/*
 * Draws an icon glyph that shakes in a repeating cycle. A looping animation runs from 0 to 1 and
 * asks for a repaint at each step; paintEvent turns the current value into a rotation through
 * angle(). Showing the widget starts the animation and hiding it stops it, so a hidden icon causes
 * no repaints.
 */
#include "app/dashboard/wiggling_sync_icon.h"

#include "app/dashboard/dashboard_rules.h"
#include "app/kit/theme/app_fonts.h"

#include <QPainter>
#include <QVariantAnimation>

#include <numbers>

namespace app {

WigglingSyncIcon::WigglingSyncIcon(char16_t icon, const QColor &colour, QWidget *parent)
    : QWidget(parent), _icon(icon), _colour(colour), _controller(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("WigglingSyncIcon"));
    setFixedSize(30, 30);
    _controller->setStartValue(0.0);
    _controller->setEndValue(1.0);
    _controller->setDuration(kCycleMs);
    // -1 loops until stop() is called.
    _controller->setLoopCount(-1);
    connect(_controller, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

double WigglingSyncIcon::angle() const
{
    return dashboard::wiggleAngle(_controller->currentValue().toDouble());
}

void WigglingSyncIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The origin moves to the centre before the rotation, so the glyph turns about its own middle.
    painter.translate(width() / 2.0, height() / 2.0);
    // angle() is in radians, while QPainter::rotate takes degrees.
    painter.rotate(angle() * 180.0 / std::numbers::pi);
    painter.setFont(theme::AppFonts::icon(16));
    painter.setPen(_colour);
    painter.drawText(QRectF(-10, -10, 20, 20), Qt::AlignCenter, QString(QChar(_icon)));
}

void WigglingSyncIcon::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _controller->start();
}

void WigglingSyncIcon::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _controller->stop();
}

} // namespace app
