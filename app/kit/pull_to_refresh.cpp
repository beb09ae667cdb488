/*
 * Turns a scroll area's overshoot at the top into a reload. The event filter records how far the
 * content is pulled, and the scroller's state change tells when the drag ends and whether the pull
 * was long enough. run() then awaits the load while the indicator spins. place() derives the
 * indicator's position and visibility from the pull, drag and refresh state, so it is called after
 * these change.
 */
#include "app/kit/pull_to_refresh.h"

#include "app/kit/touch_scrolling.h"
#include "app/kit/theme/app_colors.h"

#include <QAbstractScrollArea>
#include <QDebug>
#include <QPainter>
#include <QScrollEvent>
#include <QScroller>
#include <QVariantAnimation>

#include <algorithm>
#include <exception>

namespace app {

using theme::AppColors;

PullIndicator::PullIndicator(QWidget *parent) : QWidget(parent), _turn(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("PullToRefreshIndicator"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(kSize, kSize);
    _turn->setStartValue(0.0);
    _turn->setEndValue(360.0);
    _turn->setDuration(900);
    _turn->setLoopCount(-1);
    connect(_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _angle = value.toDouble();
        update();
    });
    hide();
}

void PullIndicator::setProgress(double progress)
{
    _progress = std::clamp(progress, 0.0, 1.0);
    update();
}

void PullIndicator::setSpinning(bool spinning)
{
    _spinning = spinning;
    if (spinning)
        _turn->start();
    else
        _turn->stop();
    update();
}

void PullIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The larger inset at the bottom leaves room for the shadow, which is drawn 1.5 lower than the
    // disc.
    const QRectF disc = QRectF(rect()).adjusted(3, 2, -3, -4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::withAlpha(AppColors::shadow, 0.12));
    painter.drawEllipse(disc.translated(0, 1.5));
    painter.setBrush(AppColors::surface);
    painter.setPen(QPen(AppColors::border, 1));
    painter.drawEllipse(disc);
    QPen arc(_progress >= 1 || _spinning ? AppColors::brandDeep : AppColors::textMuted, 3);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    const QRectF ring = disc.adjusted(9, 9, -9, -9);
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock.
    const int start = int((90 - (_spinning ? _angle : _progress * 270)) * 16);
    // A negative span runs clockwise. At progress 0.5 the arc starts at 90 - 135 = -45 degrees and
    // covers 150. The 0.05 floor keeps a 15 degree stub visible when the pull has barely begun.
    const int span = int(-(_spinning ? 270 : std::max(0.05, _progress) * 300) * 16);
    painter.drawArc(ring, start, span);
}

PullToRefresh::PullToRefresh(QAbstractScrollArea *area, Load load)
    : QObject(area), _area(area), _load(std::move(load)), _indicator(new PullIndicator(area))
{
    TouchScrolling::setPullable(area, true);
    area->viewport()->installEventFilter(this);
    connect(QScroller::scroller(area->viewport()), &QScroller::stateChanged, this, [this](QScroller::State state) {
        const bool wasDragging = _dragging;
        _dragging = state == QScroller::Dragging;
        // Leaving the Dragging state is the release, and _pull still holds the last overshoot
        // reported. Refreshing comes before place(), which would otherwise hide the indicator
        // because the drag is over.
        if (wasDragging && !_dragging && _pull >= kThreshold)
            refresh();
        place();
    });
}

void PullToRefresh::refresh()
{
    if (isBusy())
        return;
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    run();
}

// _refreshing is set before the load starts, so a second pull during the await finds isBusy() true
// and starts nothing.
QCoro::Task<> PullToRefresh::run()
{
    QPointer<PullToRefresh> self(this);
    _refreshing = true;
    _indicator->setSpinning(true);
    place();
    emit refreshStarted();
    try {
        QCoro::Task<> load = _load();
        co_await std::move(load);
    } catch (const std::exception &error) {
        // The screen shows its own load's failures; this only ends the indicator.
        qWarning().noquote() << "[UI] reload after a pull failed:" << error.what();
    }
    // The list may have been destroyed during the await, and this object with it, so no member may
    // be touched before this check.
    if (!self)
        co_return;
    _refreshing = false;
    _indicator->setSpinning(false);
    place();
    emit refreshFinished();
}

bool PullToRefresh::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Scroll && _area && watched == _area->viewport()) {
        // Pulled down past the top, the scroller reports a negative overshoot.
        _pull = std::max(0.0, -static_cast<QScrollEvent *>(event)->overshootDistance().y());
        place();
    }
    // Returning false lets the viewport handle the scroll event as usual.
    return false;
}

void PullToRefresh::place()
{
    if (!_area)
        return;
    const int x = (_area->width() - PullIndicator::kSize) / 2;
    if (_refreshing) {
        _indicator->move(x, kRestingTop);
    } else if (_pull > 0 && _dragging) {
        _indicator->setProgress(_pull / kThreshold);
        // The indicator slides in from above the area: a pull of 30 puts it at 30 - 40 = -10, and
        // from 54 on it stays at kRestingTop, 14.
        const int y = std::min(kRestingTop, int(_pull) - PullIndicator::kSize);
        _indicator->move(x, y);
    } else {
        // Reached when a pull is let go without a reload, and when a reload has ended.
        _indicator->hide();
        return;
    }
    _indicator->show();
    _indicator->raise();
}

} // namespace app
