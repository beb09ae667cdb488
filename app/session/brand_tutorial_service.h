#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// Per store, whether the guided tutorials of the sales screen, the menu and the themes are finished
// ("brand_tutorial_" + module + "_" + brand id). A finished tutorial is never marked unfinished again.
// Static only; never fails to its callers.
class BrandTutorialService {
public:
    static inline const QStringList modules{QStringLiteral("pos"), QStringLiteral("menu"), QStringLiteral("theme")};

    // Marks the modules the store settings' `config` reports finished. A config that is not an object is
    // no config; an empty brand id means the signed-in store.
    static QCoro::Task<> syncFromServerConfig(Json config, QString brandId = QString());
    // Whether the theme tutorial is finished; asks the cached store settings once when the flag is unset.
    static QCoro::Task<bool> isCompleted(QString brandId = QString());

    // `config["tutorial_" + module]`, else `config.tutorial_progress[module]`, when a bool.
    static std::optional<bool> moduleStatus(const Json &config, const QString &module);
};

} // namespace app
