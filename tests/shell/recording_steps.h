/*
 * Provides start-up steps that append a name to one shared list instead of starting anything, so a
 * test can read afterwards what ran and in which order. The list lasts as long as the process and
 * has to be cleared between tests.
 */
#pragma once

#include "app/shell/startup/startup_services.h"
#include "engine/method_channel.h"

#include <QStringList>

namespace testing {

// Background services that only write down what ran; push set-up fails as it does on this host.
inline QStringList &startedServices()
{
    static QStringList started;
    return started;
}

inline QCoro::Task<> recordService(QString name)
{
    startedServices() << name;
    co_return;
}

// For the brand "brand-1" the two printing steps record "print queue brand-1" and "keep-alive
// brand-1"; the other steps ignore the argument.
inline std::vector<app::StartupServices::Step> recordingSteps()
{
    using Id = app::StartupServices::StepId;
    return {
        {Id::environmentFile, "env", false, [](QString) { return recordService(QStringLiteral("env")); }},
        {Id::firebase, "firebase", false, [](QString) { return recordService(QStringLiteral("firebase")); }},
        {Id::pushMessages, "push", false,
         [](QString) -> QCoro::Task<> {
             // Recorded before the throw, so the failed step still appears in the list. The
             // co_return behind the throw is never reached, but it makes the lambda a coroutine:
             // the exception surfaces when the task is awaited, not when the step is called.
             startedServices() << QStringLiteral("push");
             throw engine::MissingPluginException("No implementation found for method getToken");
             co_return;
         }},
        {Id::autoPrint, "print queue", true,
         [](QString brand) { return recordService(QStringLiteral("print queue ") + brand); }},
        {Id::printerKeepAlive, "keep-alive", true,
         [](QString brand) { return recordService(QStringLiteral("keep-alive ") + brand); }},
        {Id::autoSync, "auto-sync", true, [](QString) { return recordService(QStringLiteral("auto-sync")); }},
    };
}

} // namespace testing
