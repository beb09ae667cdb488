/*
 * Decides what the ingredient forms may accept, preselect, display and send. For receiving, a
 * default unit id picks an option built by _unitOptions, receiveLine turns that option and the
 * entry into a line, mergeReceiveLine folds it into the caller's list, and receiveItems reduces
 * the list to request items. The unit ids must be formed exactly as _unitOptions forms them, or
 * the preselection finds no option. The checks return a Thai message for a refusal and an empty
 * optional for acceptance. No state changes between calls here; the static tables and patterns are
 * built once and then just read.
 */
#include "app/inventory/ingredient_rules.h"

#include "app/core/entry_rules.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/inventory/ingredient_records.h"

#include <QRegularExpression>

#include <algorithm>

namespace app::ingredients {

bool ingredientNameTaken(const QString &name, const std::vector<Json> &ingredients)
{
    const QString wanted = name.trimmed();
    // A blank name is never reported as taken, so a form has to refuse it separately.
    return !wanted.isEmpty() && std::any_of(ingredients.begin(), ingredients.end(), [&wanted](const Json &ingredient) {
        return jsonText(ingredient, "name").trimmed().compare(wanted, Qt::CaseInsensitive) == 0;
    });
}

bool isLowStock(const Json &ingredient)
{
    // A null minimum reads as 0, as does the stock of an ingredient without a balance, so 0 <= 0
    // makes such an ingredient low.
    return onHandOf(ingredient) <= _number(jsonMember(ingredient, "minimum_stock"));
}

const std::vector<UnitPreset> &unitPresets()
{
    // Built on first use and kept until the program ends, so the returned reference stays valid
    // for callers.
    static const std::vector<UnitPreset> presets{
        {QStringLiteral("กก. (kg)"), {QStringLiteral("kg"), QStringLiteral("กก."), QStringLiteral("กิโลกรัม")}},
        {QStringLiteral("กรัม (g)"), {QStringLiteral("g"), QStringLiteral("กรัม")}},
        {QStringLiteral("ฟอง"), {QStringLiteral("egg"), QStringLiteral("ฟอง")}},
        {QStringLiteral("ชิ้น / อัน"), {QStringLiteral("piece"), QStringLiteral("ชิ้น"), QStringLiteral("อัน")}},
        {QStringLiteral("ขวด"), {QStringLiteral("bottle"), QStringLiteral("ขวด")}},
        {QStringLiteral("ลิตร (L)"), {QStringLiteral("l"), QStringLiteral("L"), QStringLiteral("ลิตร")}},
        {QStringLiteral("ถุง"), {QStringLiteral("bag"), QStringLiteral("ถุง")}},
        {QStringLiteral("กล่อง / ลัง"), {QStringLiteral("box"), QStringLiteral("กล่อง"), QStringLiteral("ลัง")}},
    };
    return presets;
}

// The order of the units decides, not the order of the preset's texts: the first unit with any
// matching field wins. Whole texts are compared, so "g" does not match "kg".
std::optional<Json> presetUnit(const UnitPreset &preset, const std::vector<Json> &units)
{
    for (const Json &unit : units)
        for (const char *key : {"code", "symbol", "name"}) {
            const QString value = jsonText(unit, key);
            for (const QString &text : preset.texts)
                if (value.compare(text, Qt::CaseInsensitive) == 0)
                    return unit;
        }
    return std::nullopt;
}

std::optional<Json> initialBaseUnit(const std::vector<Json> &units)
{
    // Two separate passes are needed so that a kilogram unit late in the list still beats a gram
    // unit before it.
    for (const Json &unit : units)
        if (jsonText(unit, "code") == QStringLiteral("kg") || jsonText(unit, "symbol") == QStringLiteral("กก.")
            || jsonText(unit, "name") == QStringLiteral("กิโลกรัม"))
            return unit;
    for (const Json &unit : units)
        if (jsonText(unit, "code") == QStringLiteral("g"))
            return unit;
    if (units.empty())
        return std::nullopt;
    return units.front();
}

bool fitsBaseUnit(const Json &base, const Json &unit)
{
    const QString baseDimension = jsonText(base, "dimension");
    const QString dimension = jsonText(unit, "dimension");
    // The raw values are compared here, so two units whose dimensions are both null fit each
    // other.
    return baseDimension == QStringLiteral("custom") || dimension == QStringLiteral("custom")
           || jsonMember(base, "dimension") == jsonMember(unit, "dimension");
}

// Gives the base units in one purchase unit, as a starting value. With a base factor of 1 and a
// purchase factor of 1000 the result is 1000; swapped, it is 0.001. Where no ratio can be worked
// out, 1 is suggested.
double _suggestedConversion(const Json &baseUnit, const Json &purchaseUnit)
{
    // Checked before the factors, so a unit paired with itself gives 1 even when it has no
    // readable factor.
    if (jsonText(baseUnit, "id") == jsonText(purchaseUnit, "id"))
        return 1;
    if (jsonMember(baseUnit, "dimension") != jsonMember(purchaseUnit, "dimension"))
        return 1;
    bool baseOk = false;
    bool purchaseOk = false;
    const double base = jsonText(baseUnit, "factor_to_canonical").toDouble(&baseOk);
    const double purchase = jsonText(purchaseUnit, "factor_to_canonical").toDouble(&purchaseOk);
    if (baseOk && purchaseOk && base > 0)
        return purchase / base;
    return 1;
}

QString _typeLabel(const QString &movementType)
{
    static const QList<std::pair<QString, QString>> labels{
        {QStringLiteral("RECEIVE"), QStringLiteral("รับเข้า")},
        {QStringLiteral("SALE_CONSUMPTION"), QStringLiteral("ขายสินค้า")},
        {QStringLiteral("ADJUST_IN"), QStringLiteral("ปรับเพิ่ม")},
        {QStringLiteral("ADJUST_OUT"), QStringLiteral("ปรับลด")},
        {QStringLiteral("WASTE"), QStringLiteral("ของเสีย")},
        {QStringLiteral("SALE_REVERSAL"), QStringLiteral("คืนยอดจากการขาย")},
    };
    for (const auto &[type, label] : labels)
        if (type == movementType)
            return label;
    return movementType;
}

QString _cleanNote(const std::optional<QString> &note)
{
    // A missing note and one of blanks alone both end as a null QString, so callers can test for
    // emptiness in one way.
    if (!note || note->trimmed().isEmpty())
        return QString();
    static const QRegularExpression uuid(
        QStringLiteral("[a-fA-F0-9]{8}-[a-fA-F0-9]{4}-[a-fA-F0-9]{4}-[a-fA-F0-9]{4}-[a-fA-F0-9]{12}"));
    QString text = note->trimmed();
    text = text.remove(uuid).trimmed();
    // This must run before the word replacements below, which would break up the phrase it looks
    // for. A match replaces the whole note, including any other text in it.
    if (text.toLower().contains(QStringLiteral("deduct from recipe")))
        return QStringLiteral("ตัดสต็อกตามสูตร");
    text.replace(QStringLiteral("Auto"), QStringLiteral("อัตโนมัติ"), Qt::CaseInsensitive);
    text.replace(QStringLiteral("deduct"), QStringLiteral("ตัดสต็อก"), Qt::CaseInsensitive);
    text.replace(QStringLiteral("recipe"), QStringLiteral("สูตร"), Qt::CaseInsensitive);
    text = text.trimmed();
    // Removing an id can leave its separator behind: "Auto: " plus an id becomes "Auto:", then
    // "อัตโนมัติ:", and this pattern takes off the colon. Separators inside the text stay.
    static const QRegularExpression edges(QStringLiteral("^[\\s·:-]+|[\\s·:-]+$"));
    return text.remove(edges).trimmed();
}

std::optional<QString> baseUnitOptionId(const Json &ingredient)
{
    if (!ingredient.is_object())
        return std::nullopt;
    const Json &baseUnitId = jsonMember(ingredient, "base_unit_id");
    // Has to yield the same id that _unitOptions gives its base entry, so that optionById can find
    // it.
    return baseUnitId.is_null() ? QStringLiteral("base:") + jsonText(ingredient, "id") : jsonText(baseUnitId);
}

std::optional<QString> receiveDefaultUnitId(const Json &ingredient)
{
    if (!ingredient.is_object())
        return std::nullopt;
    for (const Json &unit : _unitsOf(ingredient)) {
        const Json &isDefault = jsonMember(unit, "is_default_purchase_unit");
        // Only a real JSON true counts; 1 or "true" does not. The first unit marked this way wins,
        // and with none marked the base unit is used.
        if (isDefault.is_boolean() && isDefault.get<bool>()) {
            const Json &unitId = jsonMember(unit, "unit_id");
            return unitId.is_null() ? QStringLiteral("ingredient-unit:") + jsonText(unit, "id") : jsonText(unitId);
        }
    }
    return baseUnitOptionId(ingredient);
}

Json receiveLine(const Json &ingredient, const std::optional<Json> &option, double quantity,
                 std::optional<double> unitCost)
{
    // Without an option the quantity is taken to be in base units already: conversion 1, a null
    // unit_id, and base_unit as the name. With an option of conversion 12, a quantity of 3 gives
    // quantity_base 36.
    const double conversion = option ? _number(jsonMember(*option, "conversion_to_base")) : 1;
    const Json &baseUnit = jsonMember(ingredient, "base_unit");
    const Json none;
    const Json &name = option ? jsonMember(*option, "name") : none;
    const Json &symbol = option ? jsonMember(*option, "symbol") : none;
    return Json{{"ingredient_id", jsonMember(ingredient, "id")},
                {"ingredient_name", jsonText(ingredient, "name").toStdString()},
                {"unit_id", option ? Json(jsonText(*option, "id").toStdString()) : Json()},
                {"unit_name", jsonText(!name.is_null() ? name : !symbol.is_null() ? symbol : baseUnit).toStdString()},
                {"unit_symbol", jsonText(!symbol.is_null() ? symbol : baseUnit).toStdString()},
                {"purchase_quantity", quantity},
                {"conversion_to_base", conversion},
                {"quantity_base", quantity * conversion},
                {"base_unit", jsonText(baseUnit).toStdString()},
                {"unit_cost", unitCost ? Json(*unitCost) : Json()}};
}

void mergeReceiveLine(std::vector<Json> &lines, Json line)
{
    for (Json &existing : lines) {
        if (!isSameReceiveLine(existing, line))
            continue;
        const double quantity = _number(jsonMember(line, "purchase_quantity"));
        const double base = _number(jsonMember(line, "quantity_base"));
        // The sums go into the new line, which then takes the old one's place in the list, so its
        // names, conversion and cost take over. quantity_base is added up, not recomputed: 2 and
        // then 3 boxes of 12 give 5 boxes and 24 + 36 = 60.
        line["purchase_quantity"] = _number(jsonMember(existing, "purchase_quantity")) + quantity;
        line["quantity_base"] = _number(jsonMember(existing, "quantity_base")) + base;
        // An empty cost field means "not typed this time", not "no cost": keep the one entered before.
        if (line["unit_cost"].is_null())
            line["unit_cost"] = jsonMember(existing, "unit_cost");
        existing = std::move(line);
        return;
    }
    lines.push_back(std::move(line));
}

bool isSameReceiveLine(const Json &line, const Json &other)
{
    // Null unit ids equal each other, so two lines entered without a unit merge. Ingredient ids
    // are compared as text, so 7 and "7" match.
    return jsonText(line, "ingredient_id") == jsonText(other, "ingredient_id")
           && jsonMember(line, "unit_id") == jsonMember(other, "unit_id");
}

Json receiveItems(const std::vector<Json> &lines)
{
    Json items = Json::array();
    for (const Json &line : lines) {
        const Json &unitId = jsonMember(line, "unit_id");
        // An id such as "base:7" has meaning only inside the app, so it goes out as null, with
        // conversion_to_base beside it to give the size of the unit. Names and quantity_base are
        // left out of the request.
        const bool local = unitId.is_null() || isLocalUnitId(jsonText(unitId));
        items.push_back(Json{{"ingredient_id", jsonMember(line, "ingredient_id")},
                             {"unit_id", local ? Json() : Json(jsonText(unitId).toStdString())},
                             {"purchase_quantity", jsonMember(line, "purchase_quantity")},
                             {"conversion_to_base", jsonMember(line, "conversion_to_base")},
                             {"unit_cost", jsonMember(line, "unit_cost")}});
    }
    return items;
}

std::optional<QString> adjustmentProblem(const QString &movementType, const QString &quantityText, double conversion,
                                         double onHand, const QString &baseUnit)
{
    // The quantity is checked first, so the stock comparison below works on an entry that has
    // already passed.
    if (const std::optional<QString> problem = quantityProblem(quantityText))
        return problem;
    const bool lowers = movementType == QLatin1String("WASTE") || movementType == QLatin1String("ADJUST_OUT");
    // Stock is held in base units, so the entry is converted before comparing: 2 units of 12 need
    // 24 on hand. Negative stock counts as 0, both in the comparison and in the message. Movements
    // that raise stock skip this test.
    const double delta = adjustmentDelta(parseEntryNumber(quantityText).value_or(0), conversion);
    // A few millionths over is the conversion's rounding, not a shortfall.
    if (lowers && delta > std::max(onHand, 0.0) + 1e-6)
        return QStringLiteral("สต็อกคงเหลือ %1 %2 ตัดออกเกินกว่านี้ไม่ได้ (ยอดจะติดลบ)")
            .arg(entryFigure(std::max(onHand, 0.0)), baseUnit);
    return std::nullopt;
}

std::optional<QString> minimumStockProblem(const QString &text)
{
    // Blank has to be accepted before parsing, since a text that yields no number is refused just
    // below.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const std::optional<double> value = parseEntryNumber(text);
    if (!value)
        return QStringLiteral("จำนวนต้องเป็นตัวเลข");
    if (*value < 0)
        return QStringLiteral("สต็อกขั้นต่ำต้องไม่ติดลบ");
    if (*value >= kMaxQuantity)
        return QStringLiteral("จำนวนต้องน้อยกว่า %1").arg(entryFigure(kMaxQuantity));
    return std::nullopt;
}

std::optional<QString> conversionProblem(const QString &text)
{
    const std::optional<double> value = parseEntryNumber(text);
    // Blank, zero and negative entries get a message about the purchase unit here. Text that is
    // not a number has no value to compare, so it falls through to quantityProblem, as do positive
    // numbers.
    if (text.trimmed().isEmpty() || (value && *value <= 0))
        return QStringLiteral("จำนวนต่อ 1 หน่วยซื้อต้องมากกว่า 0");
    return quantityProblem(text);
}

} // namespace app::ingredients
