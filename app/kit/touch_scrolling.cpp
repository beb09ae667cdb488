#include "app/kit/touch_scrolling.h"

#include "app/kit/swipe_area.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointingDevice>
#include <QScrollBar>
#include <QScroller>
#include <QTextEdit>
#include <QTimerEvent>
#include <QWindow>

#include <cmath>

namespace app {

namespace {

constexpr char kDragOff[] = "touchDragOff";
constexpr char kPullable[] = "touchPullable";
constexpr qint64 kVelocityWindowMs = 100;

TouchScrolling *g_touchScrolling = nullptr; // a child of the application, gone with it

QWidget *topLevelOf(QWindow *window)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() == window)
            return widget;
    return nullptr;
}

QAbstractScrollArea *areaOfViewport(QWidget *widget)
{
    auto *area = qobject_cast<QAbstractScrollArea *>(widget->parentWidget());
    return area && area->viewport() == widget ? area : nullptr;
}

bool canMove(const QAbstractScrollArea *area, Qt::Orientation axis)
{
    if (!area->isEnabled())
        return false;
    const QScrollBar *bar = axis == Qt::Vertical ? area->verticalScrollBar() : area->horizontalScrollBar();
    return bar->maximum() > bar->minimum() || (axis == Qt::Vertical && TouchScrolling::isPullable(area));
}

// Widgets whose own press and drag matter more than scrolling: a slider's thumb, a drop-down that opens
// on press, a text field's selection with the mouse (a finger scrolls over it), and those marked.
bool takesOwnDrags(QWidget *widget, bool touch)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->property(kDragOff).toBool() || qobject_cast<QAbstractSlider *>(w) || qobject_cast<QComboBox *>(w))
            return true;
        if (!touch && (qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w) ||
                       qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w)))
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

} // namespace

TouchScrolling::TouchScrolling(QObject *parent) : QObject(parent) {}

TouchScrolling::~TouchScrolling()
{
    if (g_touchScrolling == this)
        g_touchScrolling = nullptr;
}

void TouchScrolling::install()
{
    if (g_touchScrolling)
        return;
    g_touchScrolling = new TouchScrolling(qApp);
    qApp->installEventFilter(g_touchScrolling);
}

void TouchScrolling::uninstall()
{
    delete g_touchScrolling;
}

TouchScrolling *TouchScrolling::instance()
{
    return g_touchScrolling;
}

void TouchScrolling::setDragOff(QWidget *widget, bool off)
{
    widget->setProperty(kDragOff, off);
}

void TouchScrolling::setPullable(QAbstractScrollArea *area, bool pullable)
{
    area->setProperty(kPullable, pullable);
    equip(area);
}

bool TouchScrolling::isPullable(const QAbstractScrollArea *area)
{
    return area->property(kPullable).toBool();
}

void TouchScrolling::equip(QAbstractScrollArea *area)
{
    QScroller *scroller = QScroller::scroller(area->viewport());
    QScrollerProperties properties = scroller->scrollerProperties();
    // The drag was already told apart from a tap here; the scroller follows from the first pixel.
    properties.setScrollMetric(QScrollerProperties::DragStartDistance, 0.0);
    const bool pullable = area->property(kPullable).toBool();
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                               QVariant::fromValue(pullable ? QScrollerProperties::OvershootAlwaysOn
                                                            : QScrollerProperties::OvershootWhenScrollable));
    properties.setScrollMetric(QScrollerProperties::OvershootDragDistanceFactor, pullable ? 0.4 : 0.12);
    properties.setScrollMetric(QScrollerProperties::OvershootScrollDistanceFactor, 0.08);
    scroller->setScrollerProperties(properties);
}

bool TouchScrolling::eventFilter(QObject *watched, QEvent *event)
{
    if (_sending || !watched->isWindowType())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return pressed(static_cast<QWindow *>(watched), static_cast<QMouseEvent *>(event));
    case QEvent::MouseMove:
        return moved(static_cast<QMouseEvent *>(event));
    case QEvent::MouseButtonRelease:
        return released(static_cast<QMouseEvent *>(event));
    case QEvent::MouseButtonDblClick:
        // The press before it was held back or became a drag: a second tap is a tap again.
        return _phase == Phase::Pending || _phase == Phase::Dragging || _phase == Phase::Dead;
    case QEvent::Wheel:
        for (QScroller *scroller : QScroller::activeScrollers())
            scroller->stop();
        return false;
    default:
        return false;
    }
}

bool TouchScrolling::pressed(QWindow *window, QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || event->buttons() != Qt::LeftButton) {
        if (_phase == Phase::Pending) {
            _hold.stop();
            deliverPress();
        }
        _phase = Phase::PassThrough;
        return false;
    }
    _hold.stop();
    _phase = Phase::PassThrough;
    _area.clear();
    _swipe.clear();
    if (QApplication::activePopupWidget() || QWidget::mouseGrabber())
        return false;
    QWidget *top = topLevelOf(window);
    if (!top)
        return false;
    QWidget *target = top->childAt(event->position().toPoint());
    if (!target)
        target = top;
    const QPointingDevice *device = event->pointingDevice();
    const bool touch = device && device->type() == QInputDevice::DeviceType::TouchScreen;
    if (takesOwnDrags(target, touch))
        return false;

    bool draggable = false;
    bool stoppedFling = false;
    for (QWidget *w = target; w; w = w->parentWidget()) {
        if (SwipeArea *swipe = SwipeArea::of(w); swipe && swipe->isEnabled())
            draggable = true;
        if (QAbstractScrollArea *area = areaOfViewport(w)) {
            if (QScroller::hasScroller(w) && QScroller::scroller(w)->state() == QScroller::Scrolling) {
                // A finger on a moving list stops it; that touch is not a tap on what flies past.
                QScroller::scroller(w)->stop();
                stoppedFling = true;
            }
            draggable = draggable || canMove(area, Qt::Vertical) || canMove(area, Qt::Horizontal);
        }
        if (w->isWindow())
            break;
    }
    if (!draggable)
        return false;

    _phase = Phase::Pending;
    _swallowTap = stoppedFling;
    _window = window;
    _target = target;
    _pressLocal = event->position();
    _pressGlobal = event->globalPosition();
    _pressStamp = event->timestamp();
    _modifiers = event->modifiers();
    _device = device;
    _touch = touch;
    _hold.start(kHoldMs, this);
    return true;
}

bool TouchScrolling::moved(QMouseEvent *event)
{
    switch (_phase) {
    case Phase::Pending:
    case Phase::Delivered: {
        const QPointF delta = event->globalPosition() - _pressGlobal;
        if (std::hypot(delta.x(), delta.y()) < kSlop)
            return _phase == Phase::Pending;
        if (_phase == Phase::Delivered) {
            // The widget may have taken the drag meanwhile (a long press that lifts a paper).
            if (!_target || takesOwnDrags(_target, _touch)) {
                _phase = Phase::PassThrough;
                return false;
            }
        }
        if (!startDrag(event->globalPosition(), event->timestamp())) {
            // Nothing moves that way: a drag on a list that cannot scroll sideways still clicks nothing;
            // a press already delivered carries on as the widget's own.
            const bool delivered = _phase == Phase::Delivered;
            _hold.stop();
            _phase = delivered ? Phase::PassThrough : Phase::Dead;
            return !delivered;
        }
        return true;
    }
    case Phase::Dragging:
        feed(event->globalPosition(), event->timestamp(), false);
        return true;
    case Phase::Dead:
        return true;
    default:
        return false;
    }
}

bool TouchScrolling::released(QMouseEvent *event)
{
    const Phase phase = _phase;
    _phase = Phase::Idle;
    _hold.stop();
    switch (phase) {
    case Phase::Pending:
        if (_swallowTap)
            return true;
        deliverPress();
        return false; // the release itself follows the delivered press
    case Phase::Dragging:
        feed(event->globalPosition(), event->timestamp(), true);
        return true;
    case Phase::Dead:
        return true;
    default:
        return false;
    }
}

bool TouchScrolling::startDrag(const QPointF &global, quint64 stamp)
{
    const QPointF delta = global - _pressGlobal;
    _axis = std::abs(delta.x()) > std::abs(delta.y()) ? Qt::Horizontal : Qt::Vertical;
    if (!_target && _window) {
        // The screen rebuilt what was pressed (a reload); the drag goes to what is there now.
        if (QWidget *top = topLevelOf(_window))
            _target = top->childAt(_pressLocal.toPoint());
    }
    QAbstractScrollArea *area = nullptr;
    SwipeArea *swipe = nullptr;
    for (QWidget *w = _target; w && !area && !swipe; w = w->parentWidget()) {
        if (SwipeArea *candidate = SwipeArea::of(w); candidate && candidate->isEnabled() && _axis == Qt::Horizontal)
            swipe = candidate;
        else if (QAbstractScrollArea *candidate = areaOfViewport(w); candidate && canMove(candidate, _axis))
            area = candidate;
        if (w->isWindow())
            break;
    }
    if (!area && !swipe)
        return false;
    if (_phase == Phase::Delivered)
        cancelDeliveredPress();
    _hold.stop();
    _phase = Phase::Dragging;
    _area = area;
    _swipe = swipe;
    if (area) {
        equip(area);
        // The viewport itself moves while the content overshoots; positions are taken from the area.
        _areaOffset = QPointF(area->viewport()->pos());
        const QPointF start = area->mapFromGlobal(_pressGlobal) - _areaOffset;
        QScroller::scroller(area->viewport())->handleInput(QScroller::InputPress, start, qint64(_pressStamp));
    } else {
        _samples.clear();
        _samples.append({_pressStamp, _pressGlobal.x()});
    }
    feed(global, stamp, false);
    return true;
}

void TouchScrolling::feed(const QPointF &global, quint64 stamp, bool release)
{
    if (_swipe) {
        _samples.append({stamp, global.x()});
        while (_samples.size() > 2 && qint64(_samples.last().first - _samples.first().first) > kVelocityWindowMs)
            _samples.removeFirst();
        const double dx = global.x() - _pressGlobal.x();
        if (release)
            _swipe->finish(dx, releaseVelocity());
        else
            _swipe->dragTo(dx);
        return;
    }
    if (!_area)
        return;
    QPointF point = _area->mapFromGlobal(global) - _areaOffset;
    const QPointF start = _area->mapFromGlobal(_pressGlobal) - _areaOffset;
    // One axis at a time: a vertical drag that wavers does not scroll sideways, and the other way round.
    if (_axis == Qt::Vertical)
        point.setX(start.x());
    else
        point.setY(start.y());
    QScroller::scroller(_area->viewport())
        ->handleInput(release ? QScroller::InputRelease : QScroller::InputMove, point, qint64(stamp));
}

double TouchScrolling::releaseVelocity() const
{
    if (_samples.size() < 2)
        return 0;
    const auto &[firstTime, firstX] = _samples.first();
    const auto &[lastTime, lastX] = _samples.last();
    // Events made within the same millisecond count as one millisecond apart.
    const double seconds = std::max<qint64>(qint64(lastTime - firstTime), 1) / 1e3;
    return (lastX - firstX) / seconds;
}

void TouchScrolling::deliverPress()
{
    QMouseEvent press(QEvent::MouseButtonPress, _pressLocal, _pressLocal, _pressGlobal, Qt::LeftButton,
                      Qt::LeftButton, _modifiers, _device ? _device : QPointingDevice::primaryPointingDevice());
    // When it was pressed, not when it is handed on: what tells a double click's second press needs it.
    press.setTimestamp(_pressStamp);
    send(&press);
}

void TouchScrolling::cancelDeliveredPress()
{
    // Released far outside: the pressed widget lets go without a click.
    const QPointF far(-QWIDGETSIZE_MAX, -QWIDGETSIZE_MAX);
    QMouseEvent release(QEvent::MouseButtonRelease, far, far, far, Qt::LeftButton, Qt::NoButton, _modifiers,
                        _device ? _device : QPointingDevice::primaryPointingDevice());
    send(&release);
}

void TouchScrolling::send(QMouseEvent *event)
{
    if (!_window)
        return;
    _sending = true;
    QCoreApplication::sendEvent(_window, event);
    _sending = false;
}

void TouchScrolling::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != _hold.timerId())
        return QObject::timerEvent(event);
    _hold.stop();
    if (_phase != Phase::Pending)
        return;
    if (_swallowTap)
        return; // still a drag if it moves; never a tap
    _phase = Phase::Delivered;
    deliverPress();
}

} // namespace app
