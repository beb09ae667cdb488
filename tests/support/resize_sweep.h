#pragma once

// Sweeps of window sizes for views whose content height follows their width: after the window stops,
// nothing may be resized again.
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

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

} // namespace testing
