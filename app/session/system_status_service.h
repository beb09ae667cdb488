#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>

namespace app {

// The application's own version; every update decision compares against it.
inline const QString kApplicationVersion = QStringLiteral("2.0.5");

// What the back end says about maintenance, updates and the theme catalogue.
struct SystemStatus {
    bool maintenance = false;
    QString maintenanceMessage;
    bool updateRequired = false;
    bool forceUpdate = false;
    QString targetVersion = QStringLiteral("1.0.0");
    QString updateUrl;
    bool marketplaceEnabled = false;

    bool operator==(const SystemStatus &) const = default;
};

// The process-wide status from "/app-version", kept in memory. Listeners (the status gate, the drawer)
// hear statusChanged only when a field really changed.
class SystemStatusService : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kRefreshTimeout{5};
    static inline const QString kDefaultMaintenanceMessage =
        QStringLiteral("ระบบปิดปรับปรุงชั่วคราวเพื่อพัฒนาการบริการ คาดว่าจะเปิดให้บริการได้ปกติเร็วๆ นี้");

    static SystemStatusService &instance();

    const SystemStatus &status() const { return _status; }

    // Asks "/app-version" again; a failure is logged and the status stays. Never throws.
    QCoro::Task<> refresh();

    // Whether `version` is newer than the application's, by major, minor and patch number. Unreadable → false.
    static bool requiresUpdate(const QString &version);
    // `windows_min_version` when present and not null, else `latest_version`; empty → the application's version.
    static QString resolveTargetMinVersion(const Json &settings);
    static QString resolveUpdateUrl(const Json &settings);

    // Replaces the status from the reply's `settings`; notifies only on a change.
    void _applySettings(const Json &settings);

    // Tests start each case from the initial status.
    void resetForTesting();

signals:
    void statusChanged();

private:
    SystemStatusService() = default;

    SystemStatus _status;
};

} // namespace app
