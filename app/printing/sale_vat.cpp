/*
 * Works out the VAT of one sale from the sale's own fields and, where they name no rate, from the
 * store's setting. storeVatOf first flattens the store record into a StoreVat; saleVat then
 * settles rate and mode, stops early when there is no VAT, and otherwise fills in the amounts.
 * Both read JSON through the same two helpers, which skip unusable values and try the next key.
 */
#include "app/printing/sale_vat.h"

#include "app/core/json_lookup.h"
#include "app/core/json_number.h"
#include "app/core/json_text.h"
#include "engine/json_decode.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace app {

namespace {

constexpr double kVatNearZero = 0.001;

// The first key whose value reads as a number ("1,234.5" as written by some back ends included).
std::optional<double> firstVatNumber(const Json &map, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const Json &value = jsonMember(map, key);
        if (const std::optional<double> number = jsonNumber(value))
            return number;
        if (value.is_string())
            if (const std::optional<double> number = jsonNumber(Json(jsonText(value).remove(QLatin1Char(',')).toStdString())))
                return number;
    }
    return std::nullopt;
}

QString firstVatText(const Json &map, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const Json &value = jsonMember(map, key);
        if (!value.is_string() && !value.is_number())
            continue;
        const QString text = jsonText(value).trimmed();
        // Null written out as text counts as missing, so the next key gets its turn.
        if (!text.isEmpty() && text.compare(QLatin1String("null"), Qt::CaseInsensitive) != 0)
            return text;
    }
    return QString();
}

bool modeSaysNoVat(const QString &mode)
{
    return mode == QLatin1String("none") || mode == QLatin1String("off") || mode == QLatin1String("no_vat");
}

QDateTime settingTime(const QString &text)
{
    // Fractional seconds are tried first. Text without a UTC offset is read as local time, which
    // matters when saleVat compares it with the sale.
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    return time;
}

} // namespace

StoreVat storeVatOf(const Json &store)
{
    Json merged = store.is_object() ? store : Json::object();
    Json config = jsonMember(merged, "config");
    if (config.is_string())
        config = jsondecode::decodeOrDiscarded(config.get<std::string>());
    if (config.is_object())
        for (auto it = config.begin(); it != config.end(); ++it)
            merged[it.key()] = it.value();
    StoreVat vat;
    vat.hasTaxId = !firstVatText(merged, {"tax_id", "taxId"}).isEmpty();
    vat.rate = firstVatNumber(merged, {"vat", "vat_rate"});
    vat.mode = firstVatText(merged, {"vat_mode"}).toLower();
    const QString since = firstVatText(merged, {"vat_updated_at"});
    vat.since = settingTime(since.isEmpty() ? firstVatText(merged, {"updated_at"}) : since);
    return vat;
}

QString SaleVat::mode() const
{
    if (!applies)
        return QStringLiteral("none");
    return excluded ? QStringLiteral("excluded") : QStringLiteral("included");
}

SaleVat saleVat(const Json &sale, double total, const StoreVat &store, const QDateTime &saleTime)
{
    SaleVat vat;
    QString mode = firstVatText(sale, {"vat_mode", "vatMode"}).toLower();
    const std::optional<double> statedRate = firstVatNumber(sale, {"vat_rate", "vatRate"});
    const double statedAmount = firstVatNumber(sale, {"vat_amount", "vatAmount"}).value_or(0);
    const double statedBefore = firstVatNumber(sale, {"subtotal_before_vat", "subtotalBeforeVat"}).value_or(0);

    double rate = 0;
    if (statedRate) {
        rate = *statedRate;
    } else if (store.rate && store.since.isValid() && saleTime.isValid() && store.since <= saleTime) {
        rate = *store.rate;
        if (mode.isEmpty())
            mode = store.mode;
        // A sale that carries VAT had it, whatever the setting says now.
        if ((rate <= kVatNearZero || modeSaysNoVat(mode)) && statedAmount > kVatNearZero) {
            rate = rate > kVatNearZero ? rate : 7;
            // Left as "none", the mode would end in the no-VAT return below; empty, it makes the
            // sale VAT-included.
            mode.clear();
        }
    } else if (store.hasTaxId || statedAmount > kVatNearZero) {
        rate = 7;
    }
    if (rate <= kVatNearZero || modeSaysNoVat(mode)) {
        vat.beforeVat = total;
        return vat;
    }
    vat.applies = true;
    vat.rate = std::min(rate, 100.0);
    vat.excluded = mode == QLatin1String("excluded");
    // With a total of 107 at 7 % and nothing stated, the amount is 107 × 7 ÷ 107 = 7, which leaves
    // 100 before VAT. A stated 100 before VAT gives the same 7 by subtraction. A stated amount is
    // taken as it is, even if the rate would give another.
    if (statedAmount > kVatNearZero)
        vat.amount = statedAmount;
    else if (statedBefore > kVatNearZero)
        vat.amount = total - statedBefore;
    else
        vat.amount = total * vat.rate / (100 + vat.rate);
    vat.beforeVat = statedBefore > kVatNearZero ? statedBefore : total - vat.amount;
    return vat;
}

} // namespace app
