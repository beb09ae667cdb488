/*
 * Decides whether a finished sideways drag turns a page and reports it by signal. A SwipeArea
 * leaves a pointer to itself in a property of its target, where of finds it again; dragTo passes
 * on each offset, and finish emits swiped only when stepFor gives a step. bounce needs no
 * SwipeArea and works on the page alone.
 */
#include "app/kit/swipe_area.h"

#include <QEasingCurve>
#include <QVariantAnimation>
#include <QWidget>

#include <cmath>

namespace app {

namespace {
constexpr char kSwipeArea[] = "touchSwipeArea";
constexpr char kBouncing[] = "touchSwipeBouncing";
} // namespace

SwipeArea::SwipeArea(QWidget *target, Rule rule) : QObject(target), _target(target), _rule(rule)
{
    target->setProperty(kSwipeArea, QVariant::fromValue(static_cast<QObject *>(this)));
}

SwipeArea *SwipeArea::of(const QWidget *widget)
{
    // Without the property the variant is empty and the result is null.
    return qobject_cast<SwipeArea *>(widget->property(kSwipeArea).value<QObject *>());
}

int SwipeArea::stepFor(double dx, double velocity) const
{
    // Speed outranks distance: dragged 200 px left but flung right at 300, it gives −1.
    if (std::abs(velocity) > kFlingVelocity)
        return velocity < 0 ? 1 : -1;
    // On a target 400 wide, 140 px is enough.
    if (_rule == Rule::SpeedOrDistance && _target && std::abs(dx) >= kPageFraction * _target->width())
        return dx < 0 ? 1 : -1;
    return 0;
}

void SwipeArea::dragTo(double dx)
{
    emit dragged(dx);
}

void SwipeArea::finish(double dx, double velocity)
{
    if (const int step = stepFor(dx, velocity))
        emit swiped(step);
}

void SwipeArea::bounce(QWidget *page, int direction)
{
    // A second bounce started midway would take the shifted position for home.
    if (!page || page->property(kBouncing).toBool())
        return;
    page->setProperty(kBouncing, true);
    const QPoint home = page->pos();
    auto *animation = new QVariantAnimation(page);
    animation->setDuration(kBounceMs);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // Out and back: the page gives a little at the edge and springs home.
    QObject::connect(animation, &QVariantAnimation::valueChanged, page, [page, home, direction](const QVariant &value) {
        const double t = value.toDouble();
        // The sine runs 0, 1, 0, so direction 1 moves the page up to 28 px left and back.
        page->move(home.x() - int(std::round(direction * kBounceOffset * std::sin(M_PI * t))), home.y());
    });
    QObject::connect(animation, &QVariantAnimation::finished, page, [page, home] {
        page->move(home);
        page->setProperty(kBouncing, false);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace app
