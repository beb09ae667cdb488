#pragma once

#include "app/core/preferences_store.h"
#include "app/store/brand_settings.h"
#include "app/store/pos_options_rules.h"

#include <QString>

#include <optional>

namespace testing {

// What this device's checkout options hold for a store.
struct HeldOptions {
    double vatRate;
    QString vatMode;
    QString tableQrMode;
};

// The store's settings a till holds: the kept copy (none for null) and this device's options, if any.
inline void holdStoreSettings(const QString &brandId, const Json &kept, const std::optional<HeldOptions> &options)
{
    if (!kept.is_null())
        app::BrandSettings::replaceCachedCopy(brandId, kept);
    if (!options)
        return;
    auto &prefs = app::PreferencesStore::instance();
    prefs.setDouble(app::BrandSettings::vatRateKey(brandId), options->vatRate);
    prefs.setString(app::store::PosOptionKeys::vatMode(brandId), options->vatMode);
    prefs.setString(app::store::PosOptionKeys::tableQrMode(brandId), options->tableQrMode);
}

} // namespace testing
