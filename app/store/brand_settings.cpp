/*
 * Picks a store's settings out of server replies, keeps a cached JSON copy per brand in the
 * preferences, and answers questions about the settings passed in. A reply goes through
 * `fromReply` to find the record, then `takeRecord`, which fills its gaps from values already held
 * and caches the result. Changes to the cached copy go through `replaceCachedCopy`, which also
 * emits `changed`. Many values can sit at the top level or inside `config`, and the getters differ
 * in which of the two they ask first.
 */
#include "app/store/brand_settings.h"

#include "app/core/json_lookup.h"
#include "app/core/json_number.h"
#include "app/core/json_text.h"
#include "app/core/preferences_store.h"
#include "app/store/pos_options_rules.h"
#include "engine/json_decode.h"

#include <algorithm>
#include <set>

namespace app {

namespace {

// The first value of `keys` that is present (not null) as trimmed text; none when all are missing.
std::optional<QString> firstText(std::initializer_list<const Json *> values)
{
    // Presence decides, not content: for "" followed by "Shop" the result is "", because an empty
    // text is a value the store has set.
    for (const Json *value : values) {
        if (!value->is_null())
            return jsonText(*value).trimmed();
    }
    return std::nullopt;
}

// `table_qr_mode`, then `cfg`'s `table_qr_mode` and `qr_mode`; none when all are missing.
std::optional<QString> tableQrModeOf(const Json &settings, const Json &cfg)
{
    // The order is the precedence: a top-level mode beats both `config` keys, and `qr_mode` counts
    // only when neither `table_qr_mode` is set.
    const Json *values[] = {&jsonMember(settings, "table_qr_mode"), &jsonMember(cfg, "table_qr_mode"),
                            &jsonMember(cfg, "qr_mode")};
    for (const Json *value : values) {
        if (!value->is_null())
            return jsonText(*value);
    }
    return std::nullopt;
}

} // namespace

// Stored text that does not decode to an object counts as no copy at all, so callers can index the
// result by key.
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
    // Stored before the signal goes out, so a listener that reads the cache again in its slot gets
    // the new copy.
    PreferencesStore::instance().setString(cacheKey(brandId), QString::fromStdString(settings.dump()));
    emit notifier().changed(brandId);
}

BrandSettingsNotifier &BrandSettings::notifier()
{
    // Created on first use and never deleted, so the reference stays valid even while static
    // objects are being destroyed at exit.
    static BrandSettingsNotifier *notifier = new BrandSettingsNotifier;
    return *notifier;
}

std::optional<Json> BrandSettings::fromReply(const Json &reply)
{
    if (!reply.is_object())
        return std::nullopt;
    // A flag such as {"error": false} or {"error": null} is not an error; a text under the same
    // key is, even an empty one.
    const auto said = [&reply](const char *key) {
        const Json &value = jsonMember(reply, key);
        return !value.is_null() && value != Json(false);
    };
    // The record may be wrapped in `brand` or be the reply itself. A `message` beside a `brand`
    // object is tolerated, an `error` is not.
    const auto brand = reply.find("brand");
    // A token library's error at HTTP 200 ({"name": "TokenExpiredError", "message": "jwt expired"}) read as
    // the record was a store of that name with the defaults' VAT.
    if (said("error") || (said("message") && !(brand != reply.end() && brand->is_object())))
        return std::nullopt;
    // A `brand` that is present but null ends in no record; the outer reply is not tried instead.
    const Json &record = brand == reply.end() ? reply : *brand;
    if (!record.is_object())
        return std::nullopt;
    // Only the store's own keys make a record, and a name alone is not enough: error objects carry one.
    // A reply's envelope ({"success": true, "isOwner": false}, or whatever the back end adds next) read as
    // settings put the defaults (VAT 7% included, no name, no PromptPay) in place of the store's.
    static const std::set<std::string> recordKeys{
        "brand_name",  "phone",         "promptpay_number", "address",       "company_name",      "tax_id",
        "branch_type", "branch_number", "logo_url",         "table_qr_mode", "show_receipt_logo", "showReceiptLogo"};
    // An empty `config`, or one like {"vat": null}, says nothing about the store and does not make
    // a record.
    const auto holdsAValue = [](const Json &map) {
        return std::any_of(map.begin(), map.end(), [](const Json &value) { return !value.is_null(); });
    };
    for (const auto &[key, value] : record.items()) {
        if (value.is_null())
            continue;
        if (key == "config" ? value.is_object() && holdsAValue(value) : recordKeys.contains(key))
            return record;
    }
    return std::nullopt;
}

// Fills in the VAT rate, VAT mode and table QR mode that a record leaves out. The record's own
// value wins, then the cached copy's, then the one in the device preferences: with no `vat` in the
// record, 10 in the cache and 7 on the device, `config` gets 10. A record that is not an object
// comes back unchanged.
Json BrandSettings::keepingHeldValues(Json record, const QString &brandId)
{
    if (!record.is_object())
        return record;
    const Json kept = cachedCopyOrEmpty(brandId);
    const Json keptConfig = storedConfig(kept);
    PreferencesStore &prefs = PreferencesStore::instance();
    // Decodes a `config` sent as JSON text, so that its other keys survive when the filled copy is
    // written back below.
    Json configCopy = storedConfig(record);
    bool filled = false;
    const auto keep = [&](const char *key, const Json &keptValue, Json deviceValue) {
        // Only null counts as left out; a rate of 0 in the record is a value and stays.
        if (!jsonMember(configCopy, key).is_null())
            return;
        Json value = keptValue.is_null() ? std::move(deviceValue) : keptValue;
        if (value.is_null())
            return;
        configCopy[key] = std::move(value);
        filled = true;
    };
    const auto text = [](const std::optional<QString> &value) { return value ? Json(value->toStdString()) : Json(); };
    const std::optional<double> deviceRate = prefs.getDouble(vatRateKey(brandId));
    keep("vat", jsonMember(keptConfig, "vat"), deviceRate ? Json(*deviceRate) : Json());
    keep("vat_mode", jsonMember(keptConfig, "vat_mode"), text(prefs.getString(store::PosOptionKeys::vatMode(brandId))));
    // Looks in all three places the mode can be. Checking `config`'s `table_qr_mode` alone would
    // add a held mode beside a new `qr_mode` and override it.
    if (!tableQrModeOf(record, configCopy)) {
        const std::optional<QString> keptMode = tableQrModeOf(kept, keptConfig);
        keep("table_qr_mode", text(keptMode), text(prefs.getString(store::PosOptionKeys::tableQrMode(brandId))));
    }
    // With nothing to fill, the record keeps its `config` exactly as it came, even as text.
    if (filled)
        record["config"] = std::move(configCopy);
    return record;
}

Json BrandSettings::takeRecord(const QString &brandId, const Json &record)
{
    // Must come before the cache is replaced, since it reads the old copy for the held values.
    Json kept = keepingHeldValues(record, brandId);
    replaceCachedCopy(brandId, kept);
    return kept;
}

// Overwrites the listed keys whether or not `data` has them, so it needs the full set of store
// values, not just the changed ones. Other keys of the cached copy stay.
void BrandSettings::mergeStoreData(const QString &brandId, const Json &data)
{
    try {
        PreferencesStore &prefs = PreferencesStore::instance();
        Json copy = cachedCopyOrEmpty(brandId);
        const auto trimmed = [&data](const char *key) { return jsonText(jsonMember(data, key)).trimmed(); };
        for (const char *key : {"name", "phone", "promptpay_number", "address", "company_name", "tax_id"})
            copy[key] = trimmed(key).toStdString();
        Json configCopy = config(copy);
        // Written to `config` as well as the top level, because some getters ask `config` first
        // and would otherwise go on returning the old value. These four are copied untrimmed; the
        // getters trim on reading.
        for (const char *key : {"company_name", "tax_id", "branch_type", "branch_number"})
            configCopy[key] = jsonMember(data, key);
        configCopy["address"] = trimmed("address").toStdString();
        configCopy["phone"] = trimmed("phone").toStdString();
        copy["config"] = std::move(configCopy);
        replaceCachedCopy(brandId, copy);
        const QString taxId = trimmed("tax_id");
        prefs.setString(taxIdKey(brandId), taxId);
        // A store with a tax id gets a device rate of 7 only when none above 0 is stored; a stored
        // 10 stays.
        if (!taxId.isEmpty() && prefs.getDouble(vatRateKey(brandId)).value_or(0) <= 0)
            prefs.setDouble(vatRateKey(brandId), 7.0);
        prefs.setString(addressKey(brandId), trimmed("address"));
    } catch (const std::exception &) {
        // The merge is a convenience copy; the next GET replaces it anyway.
    }
}

// Does nothing without a cached copy, so the options alone never pass for a store's settings. The
// merge is shallow: each option replaces the whole value under its key, and keys not named in
// `options` stay.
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

// Returns an object in every case, so callers can look up keys without checking. A `config` held
// as text reads as empty here; `storedConfig` is the one that decodes it.
Json BrandSettings::config(const Json &settings)
{
    const Json &value = jsonMember(settings, "config");
    return value.is_object() ? value : Json::object();
}

// Accepts `config` as an object or as JSON text, so "{\"vat\": 10}" gives an object with `vat` 10.
// Text that does not decode to an object gives an empty one.
Json BrandSettings::storedConfig(const Json &settings)
{
    const Json &value = jsonMember(settings, "config");
    if (value.is_string() && !QString::fromStdString(value.get<std::string>()).trimmed().isEmpty()) {
        Json decoded = jsondecode::decodeOrDiscarded(value.get<std::string>());
        if (decoded.is_object())
            return decoded;
    }
    return config(settings);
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

// Asks the top level before `config`, the reverse of `taxIdForReceipt`, and does not look in the
// preferences.
QString BrandSettings::taxIdForPos(const Json &settings)
{
    const Json cfg = config(settings);
    return firstText({&jsonMember(settings, "tax_id"), &jsonMember(cfg, "tax_id")}).value_or(QString());
}

QString BrandSettings::taxIdForReceipt(const Json &settings, const QString &brandId)
{
    const Json cfg = config(settings);
    // A tax id that is present but empty also ends the search; the device's stored one is used
    // only when both places lack the key.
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
    // A store with no branch type counts as the head office.
    return type.isEmpty() || type == QLatin1String("head") || type == QLatin1String("head_office");
}

QString BrandSettings::branchNumber(const Json &settings)
{
    const Json cfg = config(settings);
    const QString number =
        firstText({&jsonMember(cfg, "branch_number"), &jsonMember(settings, "branch_number")}).value_or(QString());
    // Here an empty number counts as missing, and the branch type picks the default: "00000" for
    // the head office, "00001" for a branch. A number that is set wins whatever the type.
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

// A rate above 0 in `config` is used, capped at 100, so 150 gives 100. Otherwise the tax id
// decides: 7 with one, 0 without.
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

// Only the exact text "excluded" selects that mode; a missing or unknown value means the prices
// include VAT.
QString BrandSettings::vatMode(const Json &settings)
{
    return jsonText(jsonMember(config(settings), "vat_mode")) == QLatin1String("excluded")
               ? QStringLiteral("excluded")
               : QStringLiteral("included");
}

std::optional<QString> BrandSettings::tableQrMode(const Json &settings)
{
    return tableQrModeOf(settings, config(settings));
}

} // namespace app
