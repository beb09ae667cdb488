/*
 * Draws a white rounded card with a green arc turning on it. A timer only asks for repaints; each
 * paint works out the arc's angle from the time since construction, so late or skipped frames do
 * not slow the turn.
 */
#include "app/components/kelvaro_loading.h"

#include <QDateTime>
#include <QPainter>
#include <QTimer>

namespace app {

KelvaroLoading::KelvaroLoading(bool fullScreen, const QString &message, QWidget *parent)
    : QWidget(parent), _fullScreen(fullScreen), _message(message), _startedMs(QDateTime::currentMSecsSinceEpoch())
{
    setObjectName(QStringLiteral("KelvaroLoading"));
    auto *timer = new QTimer(this);
    timer->setInterval(33);
    connect(timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    timer->start();
}

QSize KelvaroLoading::sizeHint() const
{
    return _fullScreen ? QSize(480, 360) : QSize(120, 120);
}

void KelvaroLoading::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(8, 8, -8, -8);
    const double side = std::min(card.width(), card.height());
    const QRectF box(card.center().x() - side / 2, card.center().y() - side / 2, side, side);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    p.drawRoundedRect(box, 24, 24);
    // One turn takes 1200 ms: 300 ms after the start the phase is 0.25, a start angle of -90
    // degrees.
    const double phase = double((QDateTime::currentMSecsSinceEpoch() - _startedMs) % 1200) / 1200.0;
    QPen arc(QColor(0x70, 0xC5, 0x6B), std::max(4.0, side / 16));
    arc.setCapStyle(Qt::RoundCap);
    p.setPen(arc);
    const QRectF ring = box.adjusted(side * 0.28, side * 0.28, -side * 0.28, -side * 0.28);
    // Qt counts arc angles in sixteenths of a degree, and the negative start makes the turn
    // clockwise.
    p.drawArc(ring, int(-phase * 360 * 16), 270 * 16);
}

} // namespace app
