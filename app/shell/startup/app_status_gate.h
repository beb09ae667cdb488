#pragma once

#include "app/shell/startup/gate_host.h"

#include <QString>

#include <optional>

namespace app {

// The page of "/" (and of every unknown route): the maintenance or the update screen when the system
// status asks for one, otherwise the start-up gate. Coming back from either starts a new start-up gate,
// which runs the whole start-up again.
class AppStatusGate : public GateHost {
    Q_OBJECT
public:
    explicit AppStatusGate(QWidget *parent = nullptr);

    // The optional update the user put off, for this run of the program.
    const std::optional<QString> &dismissedVersion() const { return _dismissedVersion; }

private:
    void rebuild();
    void showInstead(QWidget *screen);
    void retire(QWidget *screen) override;

    std::optional<QString> _dismissedVersion;
};

} // namespace app
