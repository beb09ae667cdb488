#include "app/kit/reveal_field.h"

#include <QScrollArea>
#include <QWidget>

namespace app {

void revealField(QWidget *field, QWidget *reason)
{
    if (!field)
        return;
    for (QWidget *parent = field->parentWidget(); parent; parent = parent->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(parent);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(field))
            continue;
        // The reason first, then the field: the field wins when both do not fit.
        if (reason && reason->isVisibleTo(area->widget()))
            area->ensureWidgetVisible(reason, 0, 24);
        area->ensureWidgetVisible(field, 0, 24);
    }
    field->setFocus(Qt::OtherFocusReason);
}

} // namespace app
