#pragma once

// Sweeps of window sizes for views whose content height follows their width: after the window stops,
// nothing may be resized again.
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

namespace testing {

// Counts the resize events of the widgets it is installed on.
class ResizeCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            ++count;
        return false;
    }
};

// Resizes `window` (and `content`, when given, to the window's rect), lets the layout settle for a few
// turns of the event loop and returns how often `watched` was resized in as many further turns: 0 once
// the layout has settled.
inline int resizesOnceStopped(QWidget *window, const QSize &size, QWidget *watched, QWidget *content = nullptr)
{
    window->resize(size);
    if (content)
        content->setGeometry(window->rect());
    auto turns = [] {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    };
    turns();
    ResizeCounter counter;
    watched->installEventFilter(&counter);
    turns();
    watched->removeEventFilter(&counter);
    return counter.count;
}

// One step of a sweep: the window resized to `size` (`placed` with it), then `area`, whose content laid out
// for the area's whole width is `content` px tall, checked: nothing resized once the window has stopped,
// and a bar exactly when that content does not fit. Empty when both hold, else what did not.
inline QString unsettledAt(QWidget *window, const QSize &size, QAbstractScrollArea *area, int content,
                           QWidget *placed = nullptr)
{
    const QString where = QStringLiteral("%1 x %2: ").arg(size.width()).arg(size.height());
    const int resizes = resizesOnceStopped(window, size, area->viewport(), placed);
    if (resizes != 0)
        return where + QStringLiteral("resized %1 times after the window stopped").arg(resizes);
    const bool bar = area->verticalScrollBar()->isVisible();
    if (bar != (content > area->contentsRect().height()))
        return where + QStringLiteral("bar %1 for %2 px of content in %3 px")
                           .arg(bar ? QStringLiteral("shown") : QStringLiteral("hidden"))
                           .arg(content)
                           .arg(area->contentsRect().height());
    return QString();
}

// The window heights worth visiting at one width. `fit` is the lowest window at which the content, laid out
// for the whole width, fits; `narrowed` is how much shorter that content is once a bar narrows it. In the band
// below `fit` the content fits only when narrowed: there a bar that came only when needed flipped the layout
// for ever. The band's edges and middle are visited, with the heights just past it on either side.
inline QList<int> heightsAroundTheFit(int fit, int narrowed)
{
    const int band = std::max(narrowed, 1);
    QList<int> heights{fit - band - 2, fit - band - 1, fit - band, fit - band / 2, fit - 1, fit, fit + 1, fit + 2};
    std::sort(heights.begin(), heights.end());
    heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
    return heights;
}

} // namespace testing
