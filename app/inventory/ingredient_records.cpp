/*
 * Reads loosely shaped ingredient records and turns them into numbers, display text and a list of
 * selectable units. The readers accept related data either as an object or as a list, so callers
 * need not know which one arrived. _unitOptions builds on them in three passes over one list: base
 * unit, units of the same dimension, then the ingredient's own units. The put helper keys that
 * list by id, so a later pass overrides an earlier one without moving it. Nothing is kept between
 * calls; results are returned as copies.
 */
#include "app/inventory/ingredient_records.h"

#include "app/core/entry_rules.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"

#include <cmath>

namespace app::ingredients {

double _number(const Json &value)
{
    // Null is answered here, before the text path, so an absent amount counts as 0 and not as
    // something to parse.
    if (value.is_null())
        return 0;
    if (value.is_number())
        return std::isfinite(value.get<double>()) ? value.get<double>() : 0;
    // Also what a form typed, Thai digits included.
    return parseEntryNumber(jsonText(value)).value_or(0);
}

QString _amount(double x)
{
    if (!std::isfinite(x))
        x = 0;
    QString text;
    if (x == std::round(x)) {
        text = QString::number(x, 'f', 0);
    } else {
        text = QString::number(x, 'f', 6);
        // The loop stops at the decimal point, so zeros of the whole part survive: 2.5 gives
        // "2.500000", then "2.5", while 10.0000001 gives "10.000000", then "10.", and loses the
        // point below.
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A tiny negative such as -0.0000001 rounds to "-0.000000" and is stripped to "-0"; the sign
    // is dropped here.
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

namespace {

std::optional<Json> firstObject(const Json &value)
{
    if (value.is_object())
        return value;
    // Just the front element is looked at; a list that starts with null gives no result even if an
    // object follows.
    if (value.is_array() && !value.empty() && value.front().is_object())
        return value.front();
    return std::nullopt;
}

// "Replace but keep the place" map of options.
void put(std::vector<Json> &options, const QString &id, Json option)
{
    option["id"] = id.toStdString();
    for (Json &existing : options)
        if (jsonText(existing, "id") == id) {
            // The whole option is replaced, not merged field by field, so the new one must be
            // complete.
            existing = std::move(option);
            return;
        }
    options.push_back(std::move(option));
}

// The first present (not null) value, else `fallback`.
Json firstPresent(std::initializer_list<const Json *> values, Json fallback)
{
    // Present means not null: an empty string is returned and stops the search.
    for (const Json *value : values)
        if (!value->is_null())
            return *value;
    return fallback;
}

// Callers may use factor only after a true result, since it can be overwritten on failure too.
// Numeric text such as "1000" is accepted.
bool positiveFactor(const Json &unit, double &factor)
{
    const Json &raw = jsonMember(unit, "factor_to_canonical");
    if (raw.is_null())
        return false;
    bool ok = false;
    factor = raw.is_number() ? raw.get<double>() : jsonText(raw).trimmed().toDouble(&ok);
    if (raw.is_number())
        ok = true;
    return ok && std::isfinite(factor) && factor > 0;
}

} // namespace

std::optional<Json> _balanceOf(const Json &ingredient)
{
    return firstObject(jsonMember(ingredient, "ingredient_stock_balances"));
}

std::optional<Json> _baseMeasurementOf(const Json &ingredient)
{
    return firstObject(jsonMember(ingredient, "measurement_units"));
}

std::vector<Json> _unitsOf(const Json &ingredient)
{
    std::vector<Json> units;
    const Json &list = jsonMember(ingredient, "ingredient_units");
    if (list.is_array())
        for (const Json &unit : list)
            if (unit.is_object())
                units.push_back(unit);
    return units;
}

double onHandOf(const Json &ingredient)
{
    const std::optional<Json> balance = _balanceOf(ingredient);
    return balance ? _number(jsonMember(*balance, "quantity_on_hand")) : 0;
}

std::vector<Json> _unitOptions(const Json &ingredient, const std::vector<Json> &units)
{
    std::vector<Json> options;
    const std::optional<Json> base = _baseMeasurementOf(ingredient);
    const Json none;
    const Json &b = base ? *base : none;
    const Json &baseUnitId = jsonMember(ingredient, "base_unit_id");
    const Json &baseUnit = jsonMember(ingredient, "base_unit");
    // Without a back-end id the ingredient's own id makes a local one, for example "base:7".
    // baseUnitOptionId builds the same text, and isLocalUnitId relies on the prefix, so all three
    // must change together.
    const QString baseId = baseUnitId.is_null() ? QStringLiteral("base:") + jsonText(ingredient, "id")
                                                : jsonText(baseUnitId);
    put(options, baseId,
        Json{{"name", jsonText(firstPresent({&jsonMember(b, "name"), &baseUnit}, "หน่วย")).toStdString()},
             {"symbol", jsonText(firstPresent({&jsonMember(b, "symbol"), &baseUnit}, "")).toStdString()},
             {"conversion_to_base", 1}});

    double baseFactor = 0;
    const Json &dimension = jsonMember(b, "dimension");
    // positiveFactor guarantees a divisor above 0. With a base factor of 1000 and a unit factor of
    // 1, one unit converts to 0.001 base units.
    if (base && !dimension.is_null() && positiveFactor(b, baseFactor)) {
        for (const Json &unit : units) {
            double factor = 0;
            if (jsonMember(unit, "dimension") == dimension && positiveFactor(unit, factor))
                put(options, jsonText(unit, "id"),
                    Json{{"name", jsonMember(unit, "name")},
                         {"symbol", jsonMember(unit, "symbol")},
                         {"conversion_to_base", factor / baseFactor}});
        }
    }

    // This pass must come last so that a conversion stored for the ingredient wins over a computed
    // one. The value is copied unread and may still be text or null, so readers pass it through
    // _number.
    for (const Json &own : _unitsOf(ingredient)) {
        const Json &linked = jsonMember(own, "measurement_units");
        const Json m = linked.is_object() ? linked : Json::object();
        const Json &unitId = jsonMember(own, "unit_id");
        const QString id = unitId.is_null() ? QStringLiteral("ingredient-unit:") + jsonText(own, "id")
                                            : jsonText(unitId);
        put(options, id,
            Json{{"name", firstPresent({&jsonMember(m, "name")}, jsonMember(own, "unit_name"))},
                 {"symbol", firstPresent({&jsonMember(m, "symbol")}, jsonMember(own, "unit_name"))},
                 {"conversion_to_base", jsonMember(own, "conversion_to_base")}});
    }
    return options;
}

std::optional<Json> optionById(const std::vector<Json> &options, const std::optional<QString> &id)
{
    if (!id)
        return std::nullopt;
    for (const Json &option : options)
        if (jsonText(option, "id") == *id)
            return option;
    return std::nullopt;
}

bool isLocalUnitId(const QString &id)
{
    return id.startsWith(QStringLiteral("base:")) || id.startsWith(QStringLiteral("ingredient-unit:"));
}

QString unitChoiceLabel(const Json &unit)
{
    return jsonText(unit, "name") + QStringLiteral(" (") + jsonText(unit, "symbol") + QLatin1Char(')');
}

} // namespace app::ingredients
