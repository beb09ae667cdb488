/*
 * Shows the loader edge to edge and keeps one static pointer through which an existing splash is
 * handed over to whoever takes it.
 */
#include "app/shell/startup/startup_splash.h"

#include "app/kit/kelvaro_loading.h"

#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace {
// A QPointer turns null when the splash is destroyed, so a late take cannot return a dangling
// pointer.
QPointer<StartupSplash> g_firstFrameSplash;
} // namespace

StartupSplash::StartupSplash(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StartupSplash"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new KelvaroLoading(true, kMessage));
}

void StartupSplash::setFirstFrameSplash(StartupSplash *splash)
{
    g_firstFrameSplash = splash;
}

StartupSplash *StartupSplash::takeFirstFrameSplash()
{
    StartupSplash *splash = g_firstFrameSplash;
    g_firstFrameSplash = nullptr;
    return splash;
}

} // namespace app
