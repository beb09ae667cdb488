#pragma once

// Another program's window taking the keyboard, then ours again, as a window system does it: ours is
// deactivated (Qt's focus goes to nothing) and activated later, with or without a window manager.

#include <QTest>
#include <QWidget>

namespace testing {

inline bool switchAwayAndBack(QWidget *ours)
{
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    if (!QTest::qWaitForWindowActive(&other))
        return false;
    ours->activateWindow();
    return QTest::qWaitForWindowActive(ours);
}

} // namespace testing
