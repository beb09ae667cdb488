/*
 * Draws a turning arc over a faint full circle. The animation's angle is the only moving state:
 * each new value schedules a repaint, which reads it back. Showing the widget starts the loop and
 * hiding stops it, so an unseen ring causes no repaints.
 */
#include "app/shell/login/progress_ring.h"

#include <QPainter>
#include <QVariantAnimation>

namespace app {

ProgressRing::ProgressRing(int side, const QColor &colour, QWidget *parent)
    : QWidget(parent), _side(side), _colour(colour), _spin(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("ProgressRing"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _spin->setStartValue(0.0);
    _spin->setEndValue(360.0);
    _spin->setDuration(900);
    _spin->setLoopCount(-1);
    connect(_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void ProgressRing::showEvent(QShowEvent *)
{
    _spin->start();
}

void ProgressRing::hideEvent(QHideEvent *)
{
    _spin->stop();
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = qMax(2.0, _side / 9.0);
    const QRectF ring = QRectF(0, 0, _side, _side).adjusted(pen, pen, -pen, -pen);
    QPen track(_colour, pen, Qt::SolidLine, Qt::RoundCap);
    QColor faint = _colour;
    faint.setAlphaF(0.2f);
    track.setColor(faint);
    painter.setPen(track);
    painter.drawEllipse(ring);
    track.setColor(_colour);
    painter.setPen(track);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock; the
    // minus sign turns the ring clockwise. At 90 the 100-degree arc starts at -1440, which is six
    // o'clock.
    painter.drawArc(ring, int(-_spin->currentValue().toDouble() * 16), 100 * 16);
}

} // namespace app
