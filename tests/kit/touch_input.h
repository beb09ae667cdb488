#pragma once

// A finger or the left mouse button on a widget, through the window as the platform would hand them over
// (QTest's widget overloads of the mouse skip the window, where the drag handling listens).

#include <QPointingDevice>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace touchinput {

enum class Input { Finger, Mouse };

inline QPointingDevice *touchScreen()
{
    static QPointingDevice *device = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    return device;
}

inline QPoint inWindow(QWidget *on, QPoint at)
{
    return on->mapTo(on->window(), at);
}

inline void press(Input input, QWidget *on, QPoint at)
{
    if (input == Input::Finger)
        QTest::touchEvent(on->window(), touchScreen()).press(0, at, on);
    else
        QTest::mousePress(on->window()->windowHandle(), Qt::LeftButton, {}, inWindow(on, at));
}

inline void move(Input input, QWidget *on, QPoint at)
{
    if (input == Input::Finger)
        QTest::touchEvent(on->window(), touchScreen()).move(0, at, on);
    else
        QTest::mouseMove(on->window()->windowHandle(), inWindow(on, at));
}

inline void release(Input input, QWidget *on, QPoint at)
{
    if (input == Input::Finger)
        QTest::touchEvent(on->window(), touchScreen()).release(0, at, on);
    else
        QTest::mouseRelease(on->window()->windowHandle(), Qt::LeftButton, {}, inWindow(on, at));
}

inline void tap(Input input, QWidget *on, QPoint at)
{
    press(input, on, at);
    release(input, on, at);
}

// `ms` pass before the next event, on the events' own clock too: the platform stamps a finger's events as
// they come, QTest stamps its mouse events on a clock of its own, moved on here.
inline void pause(Input input, int ms)
{
    QTest::qWait(ms);
    if (input == Input::Mouse)
        QTest::lastMouseTimestamp += ms;
}

// From `from` to `to` in `steps` even moves a frame apart (16 ms, as a finger's come), then up.
inline void drag(Input input, QWidget *on, QPoint from, QPoint to, int steps = 8)
{
    press(input, on, from);
    for (int step = 1; step <= steps; ++step) {
        pause(input, 16);
        move(input, on, from + (to - from) * step / steps);
    }
    release(input, on, to);
}

// A mouse drag as a busy till hands it over: its events stamped a frame apart, as they were made, but each
// handled `lateMs` after the one before; then up where it ended.
inline void lateDrag(QWidget *on, QPoint from, QPoint to, int steps, int lateMs)
{
    QWindow *window = on->window()->windowHandle();
    int time = int(QTest::lastMouseTimestamp) + 2 * QTest::mouseDoubleClickInterval;
    const auto send = [&](QEvent::Type type, QPoint at) {
        const QPointF local(inWindow(on, at));
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        qt_handleMouseEvent(window, local, window->mapToGlobal(local), held, Qt::LeftButton, type, Qt::NoModifier,
                            time);
    };
    send(QEvent::MouseButtonPress, from);
    for (int step = 1; step <= steps + 1; ++step) {
        QTest::qWait(lateMs);
        time += 16;
        send(step <= steps ? QEvent::MouseMove : QEvent::MouseButtonRelease,
             from + (to - from) * qMin(step, steps) / steps);
    }
    QTest::lastMouseTimestamp = time + QTest::mouseDoubleClickInterval;
}

} // namespace touchinput

Q_DECLARE_METATYPE(touchinput::Input)
