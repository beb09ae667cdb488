/*
 * Remembers per brand and module whether a tutorial is done, using local preferences backed by the
 * server's configuration. Syncing copies finished modules from a configuration into flags, and the
 * completion check reads the flag first, then the cached brand settings. Both work out the brand
 * id and read the configuration through the same helpers, so they agree on keys and on what counts
 * as finished.
 */
#include "app/session/brand_tutorial_service.h"

#include "engine/json_decode.h"

#include "app/core/preferences_store.h"
#include "app/store/brand_settings.h"
#include "app/session/storage_service.h"

#include <QDebug>

namespace app {

namespace {

// Module "theme" and brand "b1" give "brand_tutorial_theme_b1". Changing this format would orphan
// the flags already stored.
QString flagKey(const QString &module, const QString &brandId)
{
    return QStringLiteral("brand_tutorial_") + module + QLatin1Char('_') + brandId;
}

// A given id wins over the stored one; the result is still empty when both are blank, so callers
// must check.
QCoro::Task<QString> resolveBrandId(QString brandId)
{
    brandId = brandId.trimmed();
    if (brandId.isEmpty())
        brandId = (co_await StorageService::getBrandId()).trimmed();
    co_return brandId;
}

} // namespace

// No value means the configuration does not say, which differs from false. The direct member wins
// over the nested one, but a direct value that is not a boolean is passed over and the nested one
// is tried.
std::optional<bool> BrandTutorialService::moduleStatus(const Json &config, const QString &module)
{
    if (!config.is_object())
        return std::nullopt;
    const Json direct = config.value("tutorial_" + module.toStdString(), Json());
    if (direct.is_boolean())
        return direct.get<bool>();
    const Json progress = config.value("tutorial_progress", Json());
    if (progress.is_object()) {
        const Json value = progress.value(module.toStdString(), Json());
        if (value.is_boolean())
            return value.get<bool>();
    }
    return std::nullopt;
}

QCoro::Task<> BrandTutorialService::syncFromServerConfig(Json config, QString brandId)
{
    if (!config.is_object())
        co_return;
    try {
        brandId = co_await resolveBrandId(brandId);
        if (brandId.isEmpty())
            co_return;
        // Syncing only ever sets flags: a false or missing status leaves the local flag untouched,
        // so progress made on this device is not undone.
        for (const QString &module : modules)
            if (moduleStatus(config, module) == true)
                PreferencesStore::instance().setBool(flagKey(module, brandId), true);
    } catch (const std::exception &error) {
        qWarning().noquote() << "[BrandTutorialService] syncFromServerConfig error: " + QString::fromUtf8(error.what());
    }
}

QCoro::Task<bool> BrandTutorialService::isCompleted(QString brandId)
{
    try {
        brandId = co_await resolveBrandId(brandId);
        if (brandId.isEmpty())
            co_return false;
        PreferencesStore &prefs = PreferencesStore::instance();
        const QString key = flagKey(QStringLiteral("theme"), brandId);
        // A stored false is an answer too and ends the search here, without looking at the cached
        // settings.
        if (const std::optional<bool> flag = prefs.getBool(key))
            co_return *flag;
        const std::optional<QString> cached = prefs.getString(BrandSettings::cacheKey(brandId));
        if (cached) {
            const Json settings = jsondecode::decode(cached->toStdString());
            const Json config = settings.is_object() ? settings.value("config", Json()) : Json();
            if (const std::optional<bool> status = moduleStatus(config, QStringLiteral("theme"))) {
                // Saving the answer, true or false, spares later calls the decoding. A later sync
                // can still turn a false into true.
                prefs.setBool(key, *status);
                co_return *status;
            }
        }
    } catch (const std::exception &error) {
        qWarning().noquote() << "[BrandTutorialService] isCompleted error: " + QString::fromUtf8(error.what());
    }
    // Reached when no source has an answer or reading one threw, so the unknown counts as not
    // completed.
    co_return false;
}

} // namespace app
