#pragma once

// A triple click on a print button as X sends it, across the print its first click starts: the busy
// overlay covers the button while that print runs, so the second click reaches the overlay, and the third
// comes once the print is over, beyond the double-click time of the first click, within that of the second.
#include "app/printing/print_loading_overlay.h"
#include "tests/support/platform_mouse.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QPoint>
#include <QTest>
#include <QWidget>

#include <functional>
#include <source_location>

namespace testing {

// Where `button` can be clicked: its centre once it is at the same place two turns running (a dialog slides in,
// a view lays itself out) and the widget there is the button. A null point, the test failed, when it never is.
inline QPoint settledCentreOf(const std::function<QWidget *()> &button,
                              const std::source_location where = std::source_location::current())
{
    QPoint at;
    const bool settled = waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QWidget *shown = button();
        if (!shown || !shown->isVisible() || !shown->isEnabled())
            return false;
        const QPoint seen = at;
        at = shown->mapToGlobal(shown->rect().center());
        // The window's own child: a test screen may be smaller than the window.
        QWidget *under = shown->window()->childAt(shown->window()->mapFromGlobal(at));
        return at == seen && under && (under == shown || shown->isAncestorOf(under));
    }, "the print button to stand still under the pointer", where);
    return settled ? at : QPoint();
}

// `over` tells (and may bring about: a held print let go) that the first print has ended and the button is
// back under the pointer. Whether the third click started no print; false too, the test failed, when the
// first started none or never ended.
//
// `started`, where given, counts the prints begun: a print that needs no wait (no printer set up) may have
// ended within the first click, and the clicks then go on over a button that was never covered.
inline bool tripleClickAcrossItsPrint(QPoint at, const std::function<bool()> &over,
                                      const std::function<int()> &started = {},
                                      const std::source_location where = std::source_location::current())
{
    PlatformMouse mouse;
    mouse.click(at);
    if (!app::PrintLoadingOverlay::isShown() && !(started && started() >= 1)) {
        QTest::qFail("the first click started no print under the busy overlay", where.file_name(), int(where.line()));
        return false;
    }
    mouse.clickSoonAfter(at);
    if (!waitUntil([&over] { return over() && !app::PrintLoadingOverlay::isShown(); }, "the first print to end", where))
        return false;
    mouse.clickSoonAfter(at);
    return !app::PrintLoadingOverlay::isShown();
}

} // namespace testing
