#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include "app/shell/startup/gate_host.h"

#include <chrono>
#include <optional>

namespace app {

// What the start-up found: the session, and what the version check asked for.
struct BootstrapData {
    bool signedIn = false;
    QString brandId; // empty when none
    bool onboardingCompleted = true;
    bool maintenance = false;
    QString maintenanceMessage;
    bool updateRequired = false;
    bool forceUpdate = false;
    QString targetVersion;
    QString updateUrl;

    // The same session with every status field false or "".
    BootstrapData withoutStatus() const;
};

// Decides the first screen: reads the stored session (from the preferences alone when they know it),
// starts the background services, shows the login page, the POS screen or the set-up wizard inside itself,
// and then asks "/app-version".
class StartupGate : public GateHost {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kVersionTimeout{4};

    explicit StartupGate(QWidget *parent = nullptr);

    static QCoro::Task<BootstrapData> _bootstrap();
    // The gate's own reading of the settings: `data` asking for the update, or none when nothing changes
    // (maintenance is the status gate's business).
    static std::optional<BootstrapData> versionOutcome(const BootstrapData &data, const Json &settings);

    const std::optional<BootstrapData> &startupData() const { return _startupData; }
    const std::optional<QString> &errorText() const { return _errorText; }

    // The status gate replaces this gate: nothing it still runs may change it.
    void retireGate() { _retired = true; }

private:
    QCoro::Task<> _resolveStartup();
    QCoro::Task<> _checkVersionAndMaintenance(BootstrapData data);
    void setStartupData(std::optional<BootstrapData> data);
    void rebuild();

    std::optional<BootstrapData> _startupData;
    std::optional<QString> _errorText;
    bool _retired = false;
};

} // namespace app
