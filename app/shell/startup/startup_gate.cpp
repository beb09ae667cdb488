#include "app/shell/startup/startup_gate.h"

#include "app/kit/navigator.h"
#include "app/main.h"
#include "app/session/api_service.h"
#include "app/shell/login/login_page.h"
#include "app/shell/brand_route_pages.h"
#include "app/shell/startup/local_data_notice.h"
#include "app/shell/startup/startup_error.h"
#include "app/shell/startup/startup_splash.h"
#include "app/shell/startup/update_screen.h"
#include "app/session/http_request.h"
#include "app/shell/startup/startup_services.h"
#include "app/session/storage_service.h"
#include "app/session/system_status_service.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

namespace app {

namespace {

// A token that is about to expire is refreshed early; its errors are nobody's business here.
QCoro::Task<> refreshTokenEarly()
{
    try {
        co_await StorageService::getToken();
    } catch (const std::exception &) {
    }
}

bool isTrue(const Json &value)
{
    return value == Json(true) || value == Json("true");
}

} // namespace

BootstrapData BootstrapData::withoutStatus() const
{
    BootstrapData data;
    data.signedIn = signedIn;
    data.brandId = brandId;
    data.onboardingCompleted = onboardingCompleted;
    return data;
}

StartupGate::StartupGate(QWidget *parent) : GateHost(parent)
{
    setObjectName(QStringLiteral("StartupGate"));
    rebuild();
    // The splash is on screen before any of the start-up's work begins: reading the session loads the
    // storage plug-ins, and building the next screen in the same turn would hold the first paint back.
    afterFirstFrame(this, [this] { _resolveStartup(); });
}

QCoro::Task<BootstrapData> StartupGate::_bootstrap()
{
    // Qt carries the locales' date formats itself: there is nothing to prepare for them.
    const StartupSessionState state = co_await StorageService::getStartupSessionState();
    BootstrapData data;
    if (state.sessionKnown) {
        // The fast path: the preferences know the session, the secure store is not read first.
        StartupServices::_startBackgroundServices(state.brandId);
        const bool signedIn = state.signedIn && state.restorable;
        if (signedIn)
            refreshTokenEarly();
        data.signedIn = signedIn && !state.brandId.isEmpty();
        data.brandId = state.brandId;
        data.onboardingCompleted = state.onboardingCompleted;
        co_return data;
    }
    auto tokenRead = StorageService::getToken();
    auto brandRead = StorageService::getBrandId();
    const std::optional<QString> token = co_await tokenRead;
    const QString brandId = co_await brandRead;
    data.signedIn = token && !token->isEmpty() && !brandId.isEmpty();
    data.brandId = brandId;
    data.onboardingCompleted = co_await StorageService::isOnboardingCompleted(brandId);
    co_await StorageService::cacheStartupSession(brandId, data.signedIn);
    StartupServices::_startBackgroundServices(brandId);
    co_return data;
}

QCoro::Task<> StartupGate::_resolveStartup()
{
    QPointer<StartupGate> self(this);
    try {
        const BootstrapData data = co_await _bootstrap();
        if (!self || self->_retired)
            co_return;
        setStartupData(data);
        _checkVersionAndMaintenance(data);
        tellOfDamagedLocalData(this);
    } catch (const std::exception &error) {
        if (self && !self->_retired) {
            _errorText = QString::fromUtf8(error.what());
            rebuild();
        }
    }
}

std::optional<BootstrapData> StartupGate::versionOutcome(const BootstrapData &data, const Json &settings)
{
    if (settings.value("maintenance_mode", Json()) == Json(true))
        return std::nullopt;
    const QString target = SystemStatusService::resolveTargetMinVersion(settings);
    if (!SystemStatusService::requiresUpdate(target))
        return std::nullopt;
    BootstrapData update = data.withoutStatus();
    update.updateRequired = true;
    update.forceUpdate = isTrue(settings.value("force_update", Json()));
    update.targetVersion = target;
    update.updateUrl = SystemStatusService::resolveUpdateUrl(settings);
    return update;
}

QCoro::Task<> StartupGate::_checkVersionAndMaintenance(BootstrapData data)
{
    QPointer<StartupGate> self(this);
    try {
        HttpRequest request;
        request.url = QUrl(ApiService::baseUrl() + QStringLiteral("/app-version"));
        request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
        request.timeout = kVersionTimeout;
        const HttpResponse response = co_await sendHttpRequest(std::move(request));
        const std::optional<Json> body = response.json();
        if (response.statusCode != 200 || !body || !body->is_object() || body->value("success", Json()) != Json(true) ||
            body->value("settings", Json()).is_null())
            co_return;
        const Json settings = (*body)["settings"];
        // The status gate may replace this gate right here (maintenance, a required update).
        if (settings.is_object())
            SystemStatusService::instance()._applySettings(settings);
        const std::optional<BootstrapData> update =
            versionOutcome(data, settings.is_object() ? settings : Json::object());
        if (update && self && !self->_retired)
            setStartupData(update);
    } catch (const std::exception &error) {
        qWarning().noquote() << "Failed to check app version/status:" << error.what();
    }
}

void StartupGate::setStartupData(std::optional<BootstrapData> data)
{
    _startupData = std::move(data);
    rebuild();
}

void StartupGate::rebuild()
{
    if (_retired)
        return;
    // One screen for each state; the same state keeps the screen it has.
    QString key;
    if (_errorText)
        key = QStringLiteral("error");
    else if (!_startupData)
        key = QStringLiteral("splash");
    else if (_startupData->updateRequired)
        key = QStringLiteral("update");
    else if (!_startupData->signedIn || _startupData->brandId.isEmpty())
        key = QStringLiteral("login");
    else
        key = (_startupData->onboardingCompleted ? QStringLiteral("pos ") : QStringLiteral("onboarding ")) +
              _startupData->brandId;
    const QString shownKey = content() ? content()->property("startupState").toString() : QString();
    if (content() && shownKey == key)
        return;
    // Not from under a payment being taken: its sale is stored, then the state as it is then is shown.
    if (!replaceableNow([this] { rebuild(); }))
        return;

    QWidget *screen = nullptr;
    if (_errorText) {
        screen = new StartupError(*_errorText);
    } else if (!_startupData) {
        screen = StartupSplash::takeFirstFrameSplash();
        if (!screen)
            screen = new StartupSplash;
    } else if (_startupData->updateRequired) {
        const BootstrapData data = *_startupData;
        QPointer<StartupGate> self(this);
        screen = new UpdateScreen(data.forceUpdate, data.targetVersion, data.updateUrl, [self, data] {
            if (self)
                self->setStartupData(data.withoutStatus());
        });
    } else if (key == QLatin1String("login")) {
        screen = new LoginPage(AuthStep::login);
    } else {
        screen = storeScreen(_startupData->onboardingCompleted ? StoreScreen::pos : StoreScreen::onboarding,
                             _startupData->brandId);
    }
    screen->setProperty("startupState", key);
    // A screen in use (the till, the login page, the wizard) goes with everything it had open over the pages.
    const bool inUse = !shownKey.isEmpty() && shownKey != QLatin1String("splash") &&
                       shownKey != QLatin1String("update") && shownKey != QLatin1String("error");
    if (inUse)
        closeWhatItOpened();
    setContent(screen);
    // An update may come over a till whose damaged-data notice was still open: it is told over the update.
    if (inUse && key == QLatin1String("update"))
        tellOfDamagedLocalData(this);
    // The till shown here is the till: the drawer returns to this page rather than building a second one.
    Navigator::setShownRoute(this, key.startsWith(QLatin1String("pos ")) ? QStringLiteral("/pos") : QString());
}

} // namespace app
