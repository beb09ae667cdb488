/*
 * Sets the stage for a login-page test: construction points the app at a local devserver and a
 * temporary preferences file, swaps the start-up steps for recording ones and clears the stored
 * session. A test then finds the page's widgets with child() and reads what was sent from the
 * server's request log.
 */
#pragma once

#include "app/shell/login/login_page_state.h"
#include "app/core/preferences_store.h"
#include "app/shell/startup/startup_services.h"
#include "app/session/storage_service.h"
#include "tests/shell/recording_steps.h"
#include "tests/support/test_support.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace testing {

inline const QString kOwnerEmail = QStringLiteral("owner@plattera.test");
inline const QString kDemoPassword = QStringLiteral("plattera1234");

// The last child of that name that is visible within the page.
template <typename T = QWidget> T *child(QWidget &page, const char *objectName)
{
    // isVisibleTo() disregards whether the page itself is shown, so this also works on a page that
    // was never put on screen. Without a match the result is null.
    T *found = nullptr;
    for (T *candidate : page.findChildren<T *>(QLatin1String(objectName)))
        if (candidate->isVisibleTo(&page))
            found = candidate;
    return found;
}

// A devserver, fresh preferences, a signed-out terminal and background services that only record.
class LoginFixture {
public:
    LoginFixture()
    {
        QStandardPaths::setTestModeEnabled(true);
        // The path is set before clear(), so the clearing falls on the temporary file.
        app::PreferencesStore::instance().setFilePath(_dir.filePath(QStringLiteral("preferences.json")));
        app::PreferencesStore::instance().clear();
        server = startDevServer();
        qputenv("PLATTERA_API_BASE_URL", server->baseUrl().toString().toUtf8());
        app::StartupServices::setStepsForTesting(recordingSteps());
        startedServices().clear();
        await(app::StorageService::clearAll());
    }
    ~LoginFixture() { app::StartupServices::setStepsForTesting({}); }

    int requests(const char *method, const char *path) const
    {
        return int(server->requestsTo(QLatin1String(method), QLatin1String(path)).size());
    }
    Json lastBody(const char *method, const char *path) const
    {
        // Needs at least one matching request, since last() must not be called on an empty list.
        return server->requestsTo(QLatin1String(method), QLatin1String(path)).last().json();
    }

    std::unique_ptr<devserver::DevServer> server;

private:
    QTemporaryDir _dir;
};

} // namespace testing
