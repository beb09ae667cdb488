/*
 * Filters the events of the whole application to keep the wheel from changing a drop-down it
 * merely passes over. When a combo box is polished, its focus policy is narrowed so that the wheel
 * cannot give it focus; the later wheel check relies on this, since a focused box keeps its wheel
 * events. Other wheel events over a closed box are re-sent to the scrolling area around it.
 */
#include "app/kit/closed_dropdown_wheel.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QWheelEvent>

namespace app {

namespace {

// The drop-down a wheel event over `widget` would change: the combo box itself or its editor.
QComboBox *dropdownOf(QObject *widget)
{
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return combo;
    // One level up is enough for an editable box, whose line edit is its direct child.
    return widget ? qobject_cast<QComboBox *>(widget->parent()) : nullptr;
}

} // namespace

void ClosedDropdownWheel::install()
{
    static ClosedDropdownWheel *filter = nullptr;
    if (filter)
        return;
    // Needs the QApplication to exist already, as it becomes the filter's parent.
    filter = new ClosedDropdownWheel(qApp);
    qApp->installEventFilter(filter);
}

bool ClosedDropdownWheel::scrollAround(QWidget *from, QWheelEvent *wheel)
{
    for (QWidget *parent = from->parentWidget(); parent; parent = parent->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(parent);
        if (!area)
            continue;
        QWidget *viewport = area->viewport();
        // The copy needs its position in the viewport's own coordinates; the global position stays
        // the same.
        const QPointF position = viewport->mapFromGlobal(wheel->globalPosition());
        QWheelEvent forwarded(position, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                              wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                              wheel->source());
        // Delivery is synchronous, so an event on the stack will do. It passes this filter again
        // and gets through, because the viewport does not belong to a drop-down.
        QCoreApplication::sendEvent(viewport, &forwarded);
        return true;
    }
    return false;
}

bool ClosedDropdownWheel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Polish) {
        // Keys come from a click or Tab, never from the wheel passing over.
        if (auto *combo = qobject_cast<QComboBox *>(watched); combo && combo->focusPolicy() == Qt::WheelFocus)
            combo->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (event->type() != QEvent::Wheel)
        return false;
    QComboBox *combo = dropdownOf(watched);
    if (!combo || combo->hasFocus() || (combo->view() && combo->view()->isVisible()))
        return false;
    auto *wheel = static_cast<QWheelEvent *>(event);
    scrollAround(combo, wheel);
    wheel->accept();
    // Swallowed even when no scrolling area was found, so the box's value stays put in that case
    // too.
    return true;
}

} // namespace app
