#pragma once

// Left clicks as the window system hands them over: to the window under the pointer, through Qt's own
// handling of platform input, as real input goes. QTest's widget overloads skip that path, and their double
// click is no double click X ever sends (a lone double-click event). Here a double click is what X sends,
// two clicks at one place within the double-click time, and Qt gives the widget under the second one a
// double-click event in place of its press: press, release, double click, release. A third click there within
// the double-click time of the second is a plain press again (press, release).

#include <QGuiApplication>
#include <QPoint>
#include <QStyleHints>
#include <QTest>
#include <QWindow>

namespace testing {

class PlatformMouse {
public:
    // A click at `global` (screen coordinates), a double-click time past every click before.
    void click(QPoint global)
    {
        _last = QTest::lastMouseTimestamp + 2 * QTest::mouseDoubleClickInterval;
        send(global, _last);
    }

    // A click within the double-click time of the click before: at its place, the second half of a double
    // click (or, once more, the third of a triple click, beyond the double-click time of the first);
    // elsewhere, a press of its own. Whatever the first click opened or closed is under it now.
    void clickSoonAfter(QPoint global)
    {
        _last += QGuiApplication::styleHints()->mouseDoubleClickInterval() * 3 / 4;
        send(global, _last);
    }

    // A click whose press rests a moment before its release, as a finger's or a mouse's does on a real
    // display: what the press queued runs before the release comes.
    void clickResting(QPoint global)
    {
        _last = QTest::lastMouseTimestamp + 2 * QTest::mouseDoubleClickInterval;
        send(global, _last, true);
    }

    // A press held down at `global` until release(): what comes meanwhile (keys) comes under it.
    void press(QPoint global)
    {
        _last = QTest::lastMouseTimestamp + 2 * QTest::mouseDoubleClickInterval;
        _held = global;
        deliver(global, Qt::LeftButton, QEvent::MouseButtonPress, _last);
    }

    void release()
    {
        deliver(_held, Qt::NoButton, QEvent::MouseButtonRelease, _last + 1);
        QTest::lastMouseTimestamp = qMax(QTest::lastMouseTimestamp, _last + 1 + QTest::mouseDoubleClickInterval);
    }

    // Both halves at once, with nothing run between them.
    void doubleClick(QPoint global)
    {
        click(global);
        clickSoonAfter(global);
    }

    // Three clicks at once, with nothing run between them.
    void tripleClick(QPoint global)
    {
        doubleClick(global);
        clickSoonAfter(global);
    }

private:
    static void deliver(QPoint global, Qt::MouseButtons buttons, QEvent::Type type, int time)
    {
        QWindow *window = QGuiApplication::topLevelAt(global);
        if (!window)
            window = QGuiApplication::focusWindow();
        if (!window)
            return;
        const QPointF local = window->mapFromGlobal(QPointF(global));
        qt_handleMouseEvent(window, local, QPointF(global), buttons, Qt::LeftButton, type, Qt::NoModifier, time);
    }

    static void send(QPoint global, int time, bool resting = false)
    {
        deliver(global, Qt::LeftButton, QEvent::MouseButtonPress, time);
        if (resting)
            QCoreApplication::processEvents();
        deliver(global, Qt::NoButton, QEvent::MouseButtonRelease, time + 1);
        // QTest's own clicks after this one stay clicks of their own.
        QTest::lastMouseTimestamp = qMax(QTest::lastMouseTimestamp, time + 1 + QTest::mouseDoubleClickInterval);
    }

    int _last = 0;
    QPoint _held;
};

} // namespace testing
