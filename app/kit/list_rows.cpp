#include "app/kit/list_rows.h"

#include "app/kit/press_guard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLayout>
#include <QWidget>

namespace app {

void clearLayout(QLayout *layout)
{
    // A hidden widget that holds the focus hands it to the next one, and a scroll area scrolls to show that
    // one: a list built again after a tap would jump to its end. The focus stays with the list's owner.
    QWidget *focused = QApplication::focusWidget();
    QWidget *owner = layout->parentWidget();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            if (focused && (widget == focused || widget->isAncestorOf(focused))) {
                if (owner)
                    owner->setFocus(Qt::OtherFocusReason);
                else
                    focused->clearFocus();
                focused = nullptr;
            }
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            clearLayout(inner);
        }
        delete item;
    }
}

void takesNoKeyboard(QWidget *control)
{
    control->setFocusPolicy(Qt::NoFocus);
}

void removesItsRow(QAbstractButton *button, std::function<void()> remove)
{
    takesNoKeyboard(button);
    QObject::connect(button, &QAbstractButton::clicked, button, [button, remove = std::move(remove)] {
        // The whole window: where the list ends, what stood below it comes up under the pointer too.
        refuseSecondPress(button->window());
        remove();
    });
}

} // namespace app
