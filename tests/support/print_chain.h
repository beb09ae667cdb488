#pragma once

// A triple click on a print button as X sends it, across the print its first click starts: the busy
// overlay covers the button while that print runs, so the second click reaches the overlay, and the third
// comes once the print is over, beyond the double-click time of the first click, within that of the second.
#include "app/printing/print_loading_overlay.h"
#include "tests/support/platform_mouse.h"
#include "tests/support/wait_until.h"

#include <QPoint>
#include <QTest>

#include <functional>
#include <source_location>

namespace testing {

// `over` tells (and may bring about: a held print let go) that the first print has ended and the button is
// back under the pointer. Whether the third click started no print; false too, the test failed, when the
// first started none or never ended.
inline bool tripleClickAcrossItsPrint(QPoint at, const std::function<bool()> &over,
                                      const std::source_location where = std::source_location::current())
{
    PlatformMouse mouse;
    mouse.click(at);
    if (!app::PrintLoadingOverlay::isShown()) {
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
