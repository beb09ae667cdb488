#include "app/shell/startup/app_status_gate.h"

#include "app/kit/navigator.h"
#include "app/shell/startup/local_data_notice.h"
#include "app/shell/startup/maintenance_screen.h"
#include "app/shell/startup/startup_gate.h"
#include "app/shell/startup/update_screen.h"
#include "app/session/system_status_service.h"

#include <QPointer>

namespace app {

AppStatusGate::AppStatusGate(QWidget *parent) : GateHost(parent)
{
    setObjectName(QStringLiteral("AppStatusGate"));
    connect(&SystemStatusService::instance(), &SystemStatusService::statusChanged, this, &AppStatusGate::rebuild);
    rebuild();
}

void AppStatusGate::rebuild()
{
    const SystemStatus status = SystemStatusService::instance().status();
    const bool putOff = !status.forceUpdate && _dismissedVersion == status.targetVersion;
    const bool asked = status.maintenance || (status.updateRequired && !putOff);
    // A start-up gate that is already shown keeps running.
    if (!asked && qobject_cast<StartupGate *>(content()))
        return;
    // Not from under a payment being taken: its sale is stored, then the status as it is then is shown.
    if (!replaceableNow([this] { rebuild(); }))
        return;
    if (status.maintenance) {
        showInstead(new MaintenanceScreen(status.maintenanceMessage));
        return;
    }
    if (!asked) {
        showInstead(new StartupGate);
        return;
    }
    QPointer<AppStatusGate> self(this);
    const QString version = status.targetVersion;
    std::function<void()> later;
    if (!status.forceUpdate)
        later = [self, version] {
            if (!self)
                return;
            self->_dismissedVersion = version;
            self->rebuild();
        };
    showInstead(new UpdateScreen(status.forceUpdate, status.targetVersion, status.updateUrl, later));
}

void AppStatusGate::showInstead(QWidget *screen)
{
    // The screens the start-up gate showed (the till, the login page, the wizard) go with everything they
    // had open over the pages.
    if (qobject_cast<StartupGate *>(content()))
        closeWhatItOpened();
    setContent(screen);
    // A till the start-up gate showed is gone with it.
    Navigator::setShownRoute(this, QString());
    // Maintenance or an update may be the first screen: damaged local data is told over it as well.
    if (!qobject_cast<StartupGate *>(screen))
        tellOfDamagedLocalData(this);
}

void AppStatusGate::retire(QWidget *screen)
{
    if (auto *gate = qobject_cast<StartupGate *>(screen))
        gate->retireGate();
}

} // namespace app
