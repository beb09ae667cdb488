#include "app/store/brand_settings.h"

#include "app/core/json_lookup.h"
#include "app/core/json_number.h"
#include "app/core/json_text.h"
#include "app/core/preferences_store.h"
#include "engine/json_decode.h"

#include <algorithm>
#include <set>

namespace app {

namespace {

// The first value of `keys` that is present (not null) as trimmed text; none when all are missing.
std::optional<QString> firstText(std::initializer_list<const Json *> values)
{
    for (const Json *value : values) {
        if (!value->is_null())
            return jsonText(*value).trimmed();
    }
    return std::nullopt;
}

} // namespace

std::optional<Json> BrandSettings::readCachedCopy(const QString &brandId)
{
    const std::optional<QString> text = PreferencesStore::instance().getString(cacheKey(brandId));
    if (!text)
        return std::nullopt;
    Json settings = jsondecode::decodeOrDiscarded(text->toStdString());
    if (!settings.is_object())
        return std::nullopt;
    return settings;
}

Json BrandSettings::cachedCopyOrEmpty(const QString &brandId)
{
    return readCachedCopy(brandId).value_or(Json::object());
}

void BrandSettings::replaceCachedCopy(const QString &brandId, const Json &settings)
{
    PreferencesStore::instance().setString(cacheKey(brandId), QString::fromStdString(settings.dump()));
    emit notifier().changed(brandId);
}

BrandSettingsNotifier &BrandSettings::notifier()
{
    static BrandSettingsNotifier *notifier = new BrandSettingsNotifier;
    return *notifier;
}

std::optional<Json> BrandSettings::fromReply(const Json &reply)
{
    if (!reply.is_object())
        return std::nullopt;
    const auto brand = reply.find("brand");
    const Json &record = brand == reply.end() ? reply : *brand;
    if (!record.is_object())
        return std::nullopt;
    // Only the record's own keys make it one. A reply's envelope ({"success": true, "isOwner": false},
    // {"error": …} at HTTP 200, or whatever the back end adds next) read as settings put the defaults
    // (VAT 7% included, no name, no PromptPay) in place of the store's.
    static const std::set<std::string> recordKeys{
        "name",          "brand_name",    "phone",    "promptpay_number", "address",           "company_name", "tax_id",
        "branch_type",   "branch_number", "logo_url", "table_qr_mode",    "show_receipt_logo", "showReceiptLogo"};
    for (const auto &[key, value] : record.items()) {
        if (value.is_null())
            continue;
        if (key == "config" ? value.is_object() : recordKeys.contains(key))
            return record;
    }
    return std::nullopt;
}

void BrandSettings::mergeStoreData(const QString &brandId, const Json &data)
{
    try {
        PreferencesStore &prefs = PreferencesStore::instance();
        Json copy = cachedCopyOrEmpty(brandId);
        const auto trimmed = [&data](const char *key) { return jsonText(jsonMember(data, key)).trimmed(); };
        for (const char *key : {"name", "phone", "promptpay_number", "address", "company_name", "tax_id"})
            copy[key] = trimmed(key).toStdString();
        Json configCopy = config(copy);
        for (const char *key : {"company_name", "tax_id", "branch_type", "branch_number"})
            configCopy[key] = jsonMember(data, key);
        configCopy["address"] = trimmed("address").toStdString();
        configCopy["phone"] = trimmed("phone").toStdString();
        copy["config"] = std::move(configCopy);
        replaceCachedCopy(brandId, copy);
        const QString taxId = trimmed("tax_id");
        prefs.setString(taxIdKey(brandId), taxId);
        if (!taxId.isEmpty() && prefs.getDouble(vatRateKey(brandId)).value_or(0) <= 0)
            prefs.setDouble(vatRateKey(brandId), 7.0);
        prefs.setString(addressKey(brandId), trimmed("address"));
    } catch (const std::exception &) {
        // The merge is a convenience copy; the next GET replaces it anyway.
    }
}

void BrandSettings::mergeOptions(const QString &brandId, const Json &options)
{
    const std::optional<Json> copy = readCachedCopy(brandId);
    if (!copy || !options.is_object())
        return;
    Json updated = *copy;
    Json configCopy = config(updated);
    for (const auto &[key, value] : options.items())
        configCopy[key] = value;
    updated["config"] = std::move(configCopy);
    replaceCachedCopy(brandId, updated);
}

Json BrandSettings::config(const Json &settings)
{
    const Json &value = jsonMember(settings, "config");
    return value.is_object() ? value : Json::object();
}

QString BrandSettings::storeNameForReceipt(const Json &settings)
{
    return firstText({&jsonMember(settings, "name"), &jsonMember(settings, "brand_name")})
        .value_or(QStringLiteral("ร้านค้า"));
}

QString BrandSettings::storeName(const Json &settings)
{
    return jsonText(jsonMember(settings, "name"));
}

QString BrandSettings::taxIdForPos(const Json &settings)
{
    const Json cfg = config(settings);
    return firstText({&jsonMember(settings, "tax_id"), &jsonMember(cfg, "tax_id")}).value_or(QString());
}

QString BrandSettings::taxIdForReceipt(const Json &settings, const QString &brandId)
{
    const Json cfg = config(settings);
    if (auto taxId = firstText({&jsonMember(cfg, "tax_id"), &jsonMember(settings, "tax_id")}))
        return *taxId;
    return PreferencesStore::instance().getString(taxIdKey(brandId)).value_or(QString()).trimmed();
}

QString BrandSettings::companyName(const Json &settings)
{
    const Json cfg = config(settings);
    return firstText({&jsonMember(cfg, "company_name"), &jsonMember(settings, "company_name")}).value_or(QString());
}

bool BrandSettings::isHeadOffice(const Json &settings)
{
    const Json cfg = config(settings);
    const QString type = firstText({&jsonMember(cfg, "branch_type"), &jsonMember(settings, "branch_type")})
                             .value_or(QString())
                             .toLower();
    return type.isEmpty() || type == QLatin1String("head") || type == QLatin1String("head_office");
}

QString BrandSettings::branchNumber(const Json &settings)
{
    const Json cfg = config(settings);
    const QString number =
        firstText({&jsonMember(cfg, "branch_number"), &jsonMember(settings, "branch_number")}).value_or(QString());
    if (!number.isEmpty())
        return number;
    return isHeadOffice(settings) ? QStringLiteral("00000") : QStringLiteral("00001");
}

QString BrandSettings::address(const Json &settings)
{
    const Json cfg = config(settings);
    return firstText({&jsonMember(settings, "address"), &jsonMember(cfg, "address")}).value_or(QString());
}

QString BrandSettings::phone(const Json &settings)
{
    const Json cfg = config(settings);
    return firstText({&jsonMember(settings, "phone"), &jsonMember(cfg, "phone")}).value_or(QString());
}

QString BrandSettings::promptPayNumber(const Json &settings)
{
    return jsonText(jsonMember(settings, "promptpay_number")).trimmed();
}

double BrandSettings::vatRate(const Json &settings)
{
    const Json cfg = config(settings);
    const double configured = jsonNumberOr(jsonMember(cfg, "vat"), 0);
    if (configured > 0)
        return std::min(configured, 100.0);
    const QString taxId =
        firstText({&jsonMember(cfg, "tax_id"), &jsonMember(settings, "tax_id")}).value_or(QString());
    return taxId.isEmpty() ? 0 : 7;
}

QString BrandSettings::vatMode(const Json &settings)
{
    return jsonText(jsonMember(config(settings), "vat_mode")) == QLatin1String("excluded")
               ? QStringLiteral("excluded")
               : QStringLiteral("included");
}

std::optional<QString> BrandSettings::tableQrMode(const Json &settings)
{
    const Json cfg = config(settings);
    const Json *values[] = {&jsonMember(settings, "table_qr_mode"), &jsonMember(cfg, "table_qr_mode"),
                            &jsonMember(cfg, "qr_mode")};
    for (const Json *value : values) {
        if (!value->is_null())
            return jsonText(*value);
    }
    return std::nullopt;
}

} // namespace app
