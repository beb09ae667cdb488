/*
 * Asks the back end for its settings and turns the answer into one SystemStatus kept for the
 * process. refresh() awaits the request and passes a successful reply's `settings` to
 * _applySettings(), which builds a complete new status with the static helpers and then swaps it
 * in. A reply that fails a check on the way leaves the previous status standing, so readers of
 * status() keep the last good answer.
 */
#include "app/session/system_status_service.h"

#include "app/session/api_service.h"
#include "app/session/http_request.h"
#include "app/core/json_text.h"

#include <QDebug>
#include <QRegularExpression>

#include <array>
#include <optional>

namespace app {

namespace {

// Major, minor and patch; none when the text does not start like a version.
std::optional<std::array<int, 3>> _versionParts(const QString &version)
{
    // Anchored at the start only, so a tail is ignored: "v2.1.0-beta" gives 2, 1, 0. Missing
    // groups come back empty and stay 0, so "2.1" gives the same.
    static const QRegularExpression pattern(QStringLiteral("^(?:v)?(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch match = pattern.match(version.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    std::array<int, 3> parts{0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        bool ok = true;
        const QString group = match.captured(i + 1);
        if (!group.isEmpty())
            parts[i] = group.toInt(&ok);
        if (!ok) // more digits than an int holds
            return std::nullopt;
    }
    return parts;
}

bool isTrue(const Json &value)
{
    return value == Json(true) || value == Json("true");
}

} // namespace

SystemStatusService &SystemStatusService::instance()
{
    // Created on first use and never deleted, so it stays valid for code that still runs while the
    // process shuts down.
    static SystemStatusService *service = new SystemStatusService;
    return *service;
}

bool SystemStatusService::requiresUpdate(const QString &version)
{
    if (version == kApplicationVersion)
        return false;
    const auto current = _versionParts(kApplicationVersion);
    const auto target = _versionParts(version);
    if (!current || !target)
        return false;
    // The first differing part decides: against 2.0.5, 2.1.0 is newer by its minor number although
    // its patch is lower.
    for (int i = 0; i < 3; ++i)
        if ((*target)[i] != (*current)[i])
            return (*target)[i] > (*current)[i];
    return false;
}

QString SystemStatusService::resolveTargetMinVersion(const Json &settings)
{
    Json value = settings.value("windows_min_version", Json());
    if (value.is_null())
        value = settings.value("latest_version", Json());
    // A blank `windows_min_version` does not fall through to `latest_version`; it ends as the
    // application's own version, for which requiresUpdate() is false.
    const QString text = jsonText(value).trimmed();
    return text.isEmpty() ? kApplicationVersion : text;
}

QString SystemStatusService::resolveUpdateUrl(const Json &settings)
{
    const QString windowsUrl = jsonText(settings, "windows_update_url").trimmed();
    return windowsUrl.isEmpty() ? jsonText(settings, "update_url").trimmed() : windowsUrl;
}

void SystemStatusService::_applySettings(const Json &settings)
{
    const Json modules = settings.value("modules", Json());
    // Once `modules` is an object it alone decides; the flat key is read only without it.
    const Json marketplace =
        modules.is_object() ? modules.value("marketplace", Json()) : settings.value("marketplace_enabled", Json());

    SystemStatus next;
    // A missing marketplace flag counts as enabled, while a fresh SystemStatus has it off, so it
    // can turn on only when a reply is applied.
    next.marketplaceEnabled = marketplace.is_null() || marketplace == Json(true) ||
                              (marketplace.is_string() && jsonText(marketplace).toLower() == QLatin1String("true"));
    next.targetVersion = resolveTargetMinVersion(settings);
    next.updateUrl = resolveUpdateUrl(settings);
    next.updateRequired = requiresUpdate(next.targetVersion);
    next.maintenance = isTrue(settings.value("maintenance_mode", Json()));
    const Json message = settings.value("maintenance_message", Json());
    next.maintenanceMessage = message.is_null() ? kDefaultMaintenanceMessage : jsonText(message);
    next.forceUpdate = isTrue(settings.value("force_update", Json()));

    if (next == _status)
        return;
    // Stored before the signal, so a slot that reads status() already sees the new values.
    _status = next;
    emit statusChanged();
}

QCoro::Task<> SystemStatusService::refresh()
{
    try {
        HttpRequest request;
        request.url = QUrl(ApiService::appVersion());
        request.timeout = kRefreshTimeout;
        const HttpResponse response = co_await sendHttpRequest(std::move(request));
        if (response.statusCode != 200)
            co_return;
        const std::optional<Json> body = response.json();
        // `success` must be the boolean true; the text "true", which isTrue() takes for the
        // settings, is refused here.
        if (!body || !body->is_object() || body->value("success", Json()) != Json(true))
            co_return;
        const Json settings = body->value("settings", Json());
        if (settings.is_object())
            _applySettings(settings);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[SystemStatusService] no network, skip:" << error.what();
    }
}

void SystemStatusService::resetForTesting()
{
    _status = SystemStatus();
}

} // namespace app
