#include "app/shell/startup/startup_splash.h"

#include "app/kit/kelvaro_loading.h"

#include <QVBoxLayout>

namespace app {

StartupSplash::StartupSplash(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StartupSplash"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new KelvaroLoading(true, kMessage));
}

} // namespace app
