/*
 * Labels widgets with a key in a dynamic property and finds them again by searching below a root.
 */
#include "app/pos/pos_tour_targets.h"

#include <QWidget>

namespace app::pos {

void PosTourTargets::mark(QWidget *control, const QString &key)
{
    if (control)
        control->setProperty(kProperty, key);
}

QWidget *PosTourTargets::find(const QWidget *root, const QString &key)
{
    if (!root)
        return nullptr;
    QWidget *hidden = nullptr;
    const QList<QWidget *> all = root->findChildren<QWidget *>();
    for (QWidget *widget : all) {
        if (widget->property(kProperty).toString() != key)
            continue;
        // Measured against the window, so a control counts as shown even while the window itself
        // is not.
        if (widget->isVisibleTo(root->window()))
            return widget;
        if (!hidden)
            hidden = widget;
    }
    return hidden;
}

} // namespace app::pos
