/*
 * Watches show events across the application and shifts popup windows into the window that owns
 * them. install() hangs a single filter on qApp, and the filter passes popups to keepInside(),
 * which compares global rectangles and writes the geometry back only if it changed.
 */
#include "app/kit/popup_bounds.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QWidget>

namespace app {

void PopupBounds::install()
{
    static PopupBounds *filter = nullptr;
    if (filter)
        return;
    filter = new PopupBounds(qApp);
    qApp->installEventFilter(filter);
}

void PopupBounds::keepInside(QWidget *popup)
{
    QWidget *owner = popup->parentWidget() ? popup->parentWidget()->window() : nullptr;
    if (!owner || owner == popup || !owner->isVisible())
        return;
    const QRect area(owner->mapToGlobal(QPoint(0, 0)), owner->size());
    QRect frame = popup->geometry();
    // A list scrolls; a menu keeps its size and at least starts inside.
    if (!qobject_cast<QMenu *>(popup) && frame.height() > area.height())
        frame.setHeight(area.height());
    // QRect::right() is left + width - 1, hence the + 1. For an area spanning 100..499, a 150 wide
    // popup at 420 moves to min(420, 350) = 350. The outer qMax lets the left edge win when the
    // popup is wider than the area.
    frame.moveLeft(qMax(area.left(), qMin(frame.left(), area.right() + 1 - frame.width())));
    frame.moveTop(qMax(area.top(), qMin(frame.top(), area.bottom() + 1 - frame.height())));
    if (frame != popup->geometry())
        popup->setGeometry(frame);
}

bool PopupBounds::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow() && widget->windowType() == Qt::Popup)
            keepInside(widget);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace app
