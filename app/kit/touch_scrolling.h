#pragma once

#include <QBasicTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QPointF>

class QAbstractScrollArea;
class QMouseEvent;
class QPointingDevice;
class QWidget;
class QWindow;

namespace app {

class SwipeArea;

// A finger's drag scrolls every scrolling area of the application, and so does a drag with the left mouse
// button. Qt turns a touch nobody takes into mouse events, so both arrive here as mouse events on the
// window, before any widget sees them. A left press inside a scrolling area (or on a `SwipeArea`) is held
// back until one of three things happens:
// - the pointer moves kSlop pixels: a drag. The innermost area that can move that way takes it (a
//   sideways drag on a swipe area pages it); the press is never delivered, so nothing under the finger is
//   clicked or selected. Kinetic motion and the bounce at the ends are QScroller's, fed by hand;
// - it is released first: a tap. Press and release are delivered then, and the widget clicks as always;
// - it is held still for kHoldMs: the press is delivered (a button shows pressed). A drag after that
//   first releases the press away from the widget, so it does not click either.
// Presses on sliders, closed drop-downs and, with a real mouse, text fields go straight through, as do
// presses on widgets that take their own drags (`setDragOff`) and everything while a pop-up is open.
// The wheel and the scroll bars are untouched; a wheel turn stops a running fling. Installed once.
class TouchScrolling : public QObject {
    Q_OBJECT
public:
    static constexpr int kSlop = 10;
    static constexpr int kHoldMs = 150;

    static void install();
    static void uninstall();
    static TouchScrolling *instance();
    ~TouchScrolling() override;

    // A widget that handles its own drags (a chart, a cropper, a zoomed page, a paper being pulled):
    // presses on it and its children go through untouched while `off` holds.
    static void setDragOff(QWidget *widget, bool off);
    // Sets up `area`'s scroller: a short bounce at the ends; an area that can be pulled down to reload
    // (`PullToRefresh`) overshoots at the top even when its content fits.
    static void equip(QAbstractScrollArea *area);
    // An area that can be pulled down takes every vertical drag, even when its content fits.
    static void setPullable(QAbstractScrollArea *area, bool pullable);
    static bool isPullable(const QAbstractScrollArea *area);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    enum class Phase { Idle, Pending, Delivered, Dragging, Dead, PassThrough };

    explicit TouchScrolling(QObject *parent);
    bool pressed(QWindow *window, QMouseEvent *event);
    bool moved(QMouseEvent *event);
    bool released(QMouseEvent *event);
    // `stamp`: the event's own time, not when it is handled: a busy till hands a quick swipe over late.
    bool startDrag(const QPointF &global, quint64 stamp);
    void feed(const QPointF &global, quint64 stamp, bool release);
    void deliverPress();
    void cancelDeliveredPress();
    void send(QMouseEvent *event);
    double releaseVelocity() const;

    QBasicTimer _hold;
    Phase _phase = Phase::Idle;
    bool _sending = false;
    bool _swallowTap = false;
    QPointer<QWindow> _window;
    QPointer<QWidget> _target;
    QPointF _pressLocal;
    QPointF _pressGlobal;
    quint64 _pressStamp = 0; // the press event's own time
    Qt::KeyboardModifiers _modifiers;
    const QPointingDevice *_device = nullptr;
    bool _touch = false;
    Qt::Orientation _axis = Qt::Vertical;
    QPointer<QAbstractScrollArea> _area;
    QPointF _areaOffset;
    QPointer<SwipeArea> _swipe;
    QList<QPair<quint64, double>> _samples; // (event time in ms, global x) of the last moves of a swipe
};

} // namespace app
