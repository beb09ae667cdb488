#include "app/kit/page_navigation.h"

#include "app/kit/navigator.h"

namespace app {

void closeCurrentPage(QWidget *from)
{
    for (QWidget *widget = from; widget; widget = widget->parentWidget())
        if (auto *navigator = qobject_cast<Navigator *>(widget)) {
            navigator->pop();
            return;
        }
    if (Navigator *navigator = Navigator::root())
        navigator->pop();
}

} // namespace app
