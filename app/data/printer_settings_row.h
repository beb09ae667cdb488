#pragma once

#include "engine/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace app {

// One store's row of printer_settings as it is saved (a map of column to value): each value is the one
// the caller passed, else the stored one, else the default, and then kept within its limits.
struct PrinterSettingsRow {
    static constexpr int kMinFontScale = 70;
    static constexpr int kMaxFontScale = 150;

    // stored: the store's current row, or a null Json when it has none.
    static Json build(const QString &brandId, int copies, const QString &ip, const QString &mac,
                      const std::optional<QString> &windowsPrinter, const std::optional<QString> &paperSize,
                      const std::optional<int> &feedLines, const std::optional<int> &fontScale, const Json &stored,
                      const QDateTime &now);
};

} // namespace app
