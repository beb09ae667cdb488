#pragma once

#include "engine/json.h"

#include <QString>

#include <optional>
#include <vector>

namespace app::ingredients {

// Any value's text form read as a decimal number; 0 for null, for text that is no number and for
// non-finite values.
double _number(const Json &value);
// No decimals for whole amounts, else at most six without trailing zeros.
QString _amount(double value);
inline QString _amount(const Json &value) { return _amount(_number(value)); }

// The balance record (`ingredient_stock_balances`) and the base unit (`measurement_units`): an object, or
// the first element of a list when that is an object.
std::optional<Json> _balanceOf(const Json &ingredient);
std::optional<Json> _baseMeasurementOf(const Json &ingredient);
// The ingredient's own units (`ingredient_units`), objects only.
std::vector<Json> _unitsOf(const Json &ingredient);

// Quantity on hand in base units (0 without a balance).
double onHandOf(const Json &ingredient);

// The units a quantity of the ingredient may be entered in: the base unit first, the units of its
// dimension with a computed conversion, then the ingredient's own units (which replace a computed entry in
// place). Each option: id, name, symbol, conversion_to_base.
std::vector<Json> _unitOptions(const Json &ingredient, const std::vector<Json> &units);

// The option whose id is `id`, or none.
std::optional<Json> optionById(const std::vector<Json> &options, const std::optional<QString> &id);
// Local ids stand for units without a back-end id; they are never sent.
bool isLocalUnitId(const QString &id);

// "name (symbol)" as the unit choices show an option or a unit.
QString unitChoiceLabel(const Json &unit);

} // namespace app::ingredients
