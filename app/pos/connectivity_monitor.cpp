/*
 * Turns the platform's reachability and transport signals into `changed` reports that hold one
 * kind each. The singleton subscribes while it is being constructed; either platform signal then
 * runs the same lambda, which reads the current state afresh. Subscribing emits nothing, so
 * listeners hear only of later changes.
 */
#include "app/pos/connectivity_monitor.h"

#include <QNetworkInformation>

namespace app::pos {

ConnectivityMonitor &ConnectivityMonitor::instance()
{
    static ConnectivityMonitor *monitor = new ConnectivityMonitor;
    return *monitor;
}

ConnectivityMonitor::ConnectivityMonitor()
{
    follow();
}

void ConnectivityMonitor::follow()
{
    // Without a backend the monitor stays silent except for calls to `report`.
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    QNetworkInformation *info = QNetworkInformation::instance();
    if (!info)
        return;
    const auto reportNow = [this, info] {
        // Tested first, so a lost connection gives "none" whatever medium is still named.
        if (info->reachability() == QNetworkInformation::Reachability::Disconnected) {
            emit changed({QStringLiteral("none")});
            return;
        }
        switch (info->transportMedium()) {
        case QNetworkInformation::TransportMedium::Ethernet:
            emit changed({QStringLiteral("ethernet")});
            break;
        case QNetworkInformation::TransportMedium::WiFi:
            emit changed({QStringLiteral("wifi")});
            break;
        case QNetworkInformation::TransportMedium::Cellular:
            emit changed({QStringLiteral("mobile")});
            break;
        default:
            emit changed({QStringLiteral("other")});
            break;
        }
    };
    connect(info, &QNetworkInformation::reachabilityChanged, this, reportNow);
    connect(info, &QNetworkInformation::transportMediumChanged, this, reportNow);
}

} // namespace app::pos
