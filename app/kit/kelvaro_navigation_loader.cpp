/*
 * Puts the given page in a layout without margins or spacing, which also makes the wrapper the
 * page's parent and so its owner.
 */
#include "app/kit/kelvaro_navigation_loader.h"

#include <QVBoxLayout>

namespace app {

KelvaroNavigationLoader::KelvaroNavigationLoader(QWidget *child, QWidget *parent) : QWidget(parent), _child(child)
{
    setObjectName(QStringLiteral("KelvaroNavigationLoader"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(child);
}

} // namespace app
