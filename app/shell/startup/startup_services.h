#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <vector>

namespace app {

// The background services a start (or a sign-in) brings up: environment file, Firebase, push messages,
// then for a signed-in store the automatic print queue, the printer keep-alive and the auto-sync.
class StartupServices {
public:
    enum class StepId { environmentFile, firebase, pushMessages, autoPrint, printerKeepAlive, autoSync };

    struct Step {
        StepId id;
        const char *name;
        // Only with a stored brand id.
        bool perStore;
        QCoro::Task<> (*run)(QString brandId);
    };

    // The steps in their order.
    static const std::vector<Step> &defaultSteps();

    // Runs the steps in order. A failing step is logged and the ones after it still run: a platform
    // without push messages must not keep the print queue and the auto-sync from starting.
    static QCoro::Task<> run(QString brandId, std::vector<Step> steps);

    // The start-up gate's call (not awaited there).
    static QCoro::Task<> _startBackgroundServices(QString brandId);

    // One step. Throws what the step throws.
    static QCoro::Task<> runStep(StepId id, QString brandId = {});

    // What a till opened in this run (after a sign-in, or at the end of a new store's set-up) brings up:
    // notifications, then the store's print queue, printer keep-alive and auto-sync. Only the auto-print
    // step's failure reaches the caller; the others are logged.
    static QCoro::Task<> startForSignedInStore(QString brandId);

    // Tests replace the steps (of the start-up and of the sign-in); an empty list restores the defaults.
    static void setStepsForTesting(std::vector<Step> steps);

private:
    static const std::vector<Step> &currentSteps();

    static QCoro::Task<> loadEnvironmentFile(QString brandId);
    static QCoro::Task<> initializeFirebase(QString brandId);
    static QCoro::Task<> initializePushMessages(QString brandId);
    static QCoro::Task<> startAutoPrint(QString brandId);
    static QCoro::Task<> startPrinterKeepAlive(QString brandId);
    static QCoro::Task<> startAutoSync(QString brandId);
};

} // namespace app
