#pragma once

#include "engine/json.h"

#include <QObject>
#include <QString>

#include <optional>

namespace app {

// Tells of every change of a store's local copy of its settings (a save in the settings screen, a fetch),
// so a screen that holds a copy (the till, for its receipts) takes the new one.
class BrandSettingsNotifier : public QObject {
    Q_OBJECT
signals:
    void changed(const QString &brandId);
};

// The store's settings record of GET "/settings" (`BrandSettings`), its local copy under
// "cached_brand_settings_" + brand id, the per-store keys kept beside it, and the readers that look a
// value up in the record. A record is a JSON object; every reader treats a missing or malformed value as
// absent and falls through to its next source. Static only; UI thread.
class BrandSettings {
public:
    static QString cacheKey(const QString &brandId) { return QStringLiteral("cached_brand_settings_") + brandId; }
    static QString taxIdKey(const QString &brandId) { return QStringLiteral("brand_tax_id_") + brandId; }
    static QString addressKey(const QString &brandId) { return QStringLiteral("brand_address_") + brandId; }
    static QString vatRateKey(const QString &brandId) { return QStringLiteral("pos_vat_rate_") + brandId; }

    // ---- the local copy ----
    // The stored record; none when missing, undecodable or not an object.
    static std::optional<Json> readCachedCopy(const QString &brandId);
    // The record or an empty object.
    static Json cachedCopyOrEmpty(const QString &brandId);
    // Replace after a GET: the old copy goes entirely. Every change of the copy is told by notifier().
    static void replaceCachedCopy(const QString &brandId, const Json &settings);
    static BrandSettingsNotifier &notifier();
    // The record of a GET reply: `brand` when it is there, else the whole reply. None for a failed read:
    // a reply holding `error` (not null or false), or `message` without a `brand` map; a record without one
    // of the store's own keys besides `name` (`tax_id`, `phone`, `table_qr_mode`… not null, or a `config`
    // map with a value in it). A failed read is never an empty or default configuration over the store's.
    static std::optional<Json> fromReply(const Json &reply);
    // `record` with what it leaves out of the VAT rate (`config.vat`), the VAT mode (`config.vat_mode`) and
    // the table QR mode taken from what the till holds: the kept copy, else this device's checkout options.
    // Only a store that never held one gets the readers' defaults.
    static Json keepingHeldValues(Json record, const QString &brandId);
    // A good read in place of the local copy, keeping the held values; the record as kept.
    static Json takeRecord(const QString &brandId, const Json &record);

    // Merge after the store data save: the trimmed values go to the top level and into `config`, the tax
    // id and address keys are written, and a missing VAT rate becomes 7 once a tax id is known.
    // `data` holds name, phone, promptpay_number, address, company_name, tax_id, branch_type,
    // branch_number as sent. Errors end the merge silently.
    static void mergeStoreData(const QString &brandId, const Json &data);
    // Merge after the options save: only when a copy exists; the sent keys are laid over `config`.
    static void mergeOptions(const QString &brandId, const Json &options);

    // ---- readers ----
    // `config` when it is an object, else an empty object.
    static Json config(const Json &settings);
    // `config` when it is an object or a text that decodes to one (as the till prices with), else an
    // empty object.
    static Json storedConfig(const Json &settings);
    // `name`, `brand_name`, then "ร้านค้า" (receipt printing).
    static QString storeNameForReceipt(const Json &settings);
    // `name`, or "" (the sales screen).
    static QString storeName(const Json &settings);
    // `tax_id`, then `config.tax_id`, trimmed (the sales screen, the checkout options).
    static QString taxIdForPos(const Json &settings);
    // `config.tax_id`, `tax_id`, then the key "brand_tax_id_" (receipt printing).
    static QString taxIdForReceipt(const Json &settings, const QString &brandId);
    // `config.company_name`, then `company_name`.
    static QString companyName(const Json &settings);
    // `config.branch_type`, then `branch_type`; trimmed, lower case; "", "head" and "head_office" mean
    // head office.
    static bool isHeadOffice(const Json &settings);
    // `config.branch_number`, then `branch_number`; else "00000" for the head office and "00001" for a branch.
    static QString branchNumber(const Json &settings);
    // `address`, then `config.address`.
    static QString address(const Json &settings);
    // `phone`, then `config.phone`.
    static QString phone(const Json &settings);
    static QString promptPayNumber(const Json &settings);
    // `config.vat` above 0 (capped at 100); else 7 with a tax id (`config.tax_id`, then `tax_id`); else 0.
    static double vatRate(const Json &settings);
    // "excluded" or "included".
    static QString vatMode(const Json &settings);
    // `table_qr_mode`, `config.table_qr_mode`, `config.qr_mode`; none when all are missing.
    static std::optional<QString> tableQrMode(const Json &settings);
};

} // namespace app
