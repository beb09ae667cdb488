#pragma once

#include "engine/json.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace app::ingredients {

// Whether an ingredient of the list already has this name (blanks around it and letter case aside).
bool ingredientNameTaken(const QString &name, const std::vector<Json> &ingredients);

// At or below its minimum (on hand equal to the minimum counts as low).
bool isLowStock(const Json &ingredient);

struct UnitPreset {
    QString label;
    QStringList texts;
};
const std::vector<UnitPreset> &unitPresets();
// The first unit whose code, symbol or name equals one of the preset's texts, ignoring letter case.
std::optional<Json> presetUnit(const UnitPreset &preset, const std::vector<Json> &units);
// The base unit the creation dialog starts with: kg (exact), else g, else the first unit.
std::optional<Json> initialBaseUnit(const std::vector<Json> &units);
// Units that may be bought in for the base unit: same dimension, or either one "custom".
bool fitsBaseUnit(const Json &base, const Json &unit);
double _suggestedConversion(const Json &baseUnit, const Json &purchaseUnit);

// Thai label of a movement type; unknown types as they came.
QString _typeLabel(const QString &movementType);
QString _cleanNote(const std::optional<QString> &note);

// The unit option preselected when receiving: the default purchase unit, else the base unit.
std::optional<QString> receiveDefaultUnitId(const Json &ingredient);
// The base unit option of an ingredient (adjustment).
std::optional<QString> baseUnitOptionId(const Json &ingredient);

// One receiving line; `conversion` must already be read with _number.
Json receiveLine(const Json &ingredient, const std::optional<Json> &option, double quantity,
                 std::optional<double> unitCost);
// Adds the line, or merges it into the first line of the same ingredient and unit: quantities add up,
// the rest comes from the new entry, except an empty cost, which keeps the earlier one.
void mergeReceiveLine(std::vector<Json> &lines, Json line);
// Whether two receiving lines are the same line: one ingredient in one unit.
bool isSameReceiveLine(const Json &line, const Json &other);
// The request items of the lines (local unit ids sent as null).
Json receiveItems(const std::vector<Json> &lines);

// Why an adjustment is refused: the typed quantity (quantityProblem), or a movement that lowers stock
// (WASTE, ADJUST_OUT) by more than is on hand, which would leave it below zero. `conversion` turns the
// typed unit into base units.
std::optional<QString> adjustmentProblem(const QString &movementType, const QString &quantityText, double conversion,
                                         double onHand, const QString &baseUnit);
// Why the minimum (low-stock alert) of a new ingredient is refused: blank is 0; otherwise a number from 0,
// below kMaxQuantity.
std::optional<QString> minimumStockProblem(const QString &text);
// Why the base units in one purchase unit are refused: above 0 and below kMaxQuantity.
std::optional<QString> conversionProblem(const QString &text);

// The positive base-unit delta of an adjustment.
inline double adjustmentDelta(double quantity, double conversion) { return quantity * conversion; }

} // namespace app::ingredients
