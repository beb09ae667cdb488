/*
 * Holds the start-up work as a table of steps and offers two ways through it. The start-up gate
 * runs the whole list in order through run(), while a sign-in picks steps by id through runStep()
 * and decides for itself which failures to log. Both read currentSteps(), so a list set for
 * testing replaces the defaults on both paths. Steps are awaited one after the other, never in
 * parallel.
 */
#include "app/shell/startup/startup_services.h"

#include "app/data/sync_manager.h"
#include "app/core/env_file.h"
#include "app/main.h"
#include "app/data/app_notification_service.h"
#include "app/printing/auto_print_service.h"
#include "app/printing/printer_keep_alive_service.h"
#include "app/printing/printer_service.h"

#include <QDebug>

namespace app {

namespace {

// Empty means that no replacement is set and the default steps apply.
std::vector<StartupServices::Step> g_testSteps;

} // namespace

const std::vector<StartupServices::Step> &StartupServices::defaultSteps()
{
    // The table order is the order in which run() starts the steps, so Firebase is initialised
    // before push messages. The third value is perStore.
    static const std::vector<Step> steps{
        {StepId::environmentFile, "environment file", false, &StartupServices::loadEnvironmentFile},
        {StepId::firebase, "Firebase", false, &StartupServices::initializeFirebase},
        {StepId::pushMessages, "push messages", false, &StartupServices::initializePushMessages},
        {StepId::autoPrint, "automatic print queue", true, &StartupServices::startAutoPrint},
        {StepId::printerKeepAlive, "printer keep-alive", true, &StartupServices::startPrinterKeepAlive},
        {StepId::autoSync, "auto-sync", true, &StartupServices::startAutoSync},
    };
    return steps;
}

const std::vector<StartupServices::Step> &StartupServices::currentSteps()
{
    return g_testSteps.empty() ? defaultSteps() : g_testSteps;
}

QCoro::Task<> StartupServices::run(QString brandId, std::vector<Step> steps)
{
    for (const Step &step : steps) {
        // With an empty brandId the default list runs only its first three steps; the print queue,
        // the keep-alive and the auto-sync are passed over.
        if (step.perStore && brandId.isEmpty())
            continue;
        // The try sits inside the loop, so an exception ends one step and not the whole run.
        try {
            co_await step.run(brandId);
        } catch (const std::exception &error) {
            qWarning().noquote() << "Background startup service failed:" << step.name << "-" << error.what();
        }
    }
}

QCoro::Task<> StartupServices::_startBackgroundServices(QString brandId)
{
    // A copy, so a run suspended inside a step keeps its own list even if setStepsForTesting
    // replaces the shared one meanwhile.
    std::vector<Step> steps = currentSteps();
    co_await run(std::move(brandId), std::move(steps));
}

// An id that is not in the list runs nothing and raises no error. Unlike run(), this does not look
// at perStore, so the step gets brandId even when it is empty.
QCoro::Task<> StartupServices::runStep(StepId id, QString brandId)
{
    for (const Step &step : currentSteps())
        if (step.id == id)
            co_await step.run(brandId);
}

QCoro::Task<> StartupServices::startForSignedInStore(QString brandId)
{
    // One try covers both steps: if Firebase fails, push messages are not attempted, and the
    // store's own steps still follow.
    try {
        co_await runStep(StepId::firebase);
        co_await runStep(StepId::pushMessages);
    } catch (const std::exception &error) {
        qWarning().noquote() << "Notification service start failed for the signed-in store:" << error.what();
    }
    co_await runStep(StepId::autoPrint, brandId);
    try {
        co_await runStep(StepId::printerKeepAlive, brandId);
    } catch (const std::exception &error) {
        qWarning().noquote() << "Printer keep-alive start failed for the signed-in store:" << error.what();
    }
    co_await runStep(StepId::autoSync, brandId);
}

void StartupServices::setStepsForTesting(std::vector<Step> steps)
{
    g_testSteps = std::move(steps);
}

QCoro::Task<> StartupServices::loadEnvironmentFile(QString)
{
    // main() loaded it already unless both files were missing; missing files are no failure.
    if (EnvFile::loaded().isEmpty())
        co_await EnvFile::loadFromAssets(assetsDirectory());
}

QCoro::Task<> StartupServices::initializeFirebase(QString)
{
    co_await AppNotificationService::_ensureFirebaseInitialized();
}

QCoro::Task<> StartupServices::initializePushMessages(QString)
{
    co_await AppNotificationService::initialize();
}

QCoro::Task<> StartupServices::startAutoPrint(QString brandId)
{
    // A store that prints: what its first receipt needs is set up now, on a worker.
    PrinterService::warmUpInBackground();
    AutoPrintService::instance().start(brandId);
    // Nothing is awaited here; co_return makes the function a coroutine, so that it returns the
    // Task the step table calls for.
    co_return;
}

QCoro::Task<> StartupServices::startPrinterKeepAlive(QString brandId)
{
    PrinterKeepAliveService::instance().start(brandId);
    co_return;
}

QCoro::Task<> StartupServices::startAutoSync(QString)
{
    SyncManager::startGlobalAutoSync();
    co_return;
}

} // namespace app
