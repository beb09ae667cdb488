#pragma once

#include "engine/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The rules behind the options and toppings dialogs: a product's option groups, the option note that
// records the choices, and the topping list of a cart line. The dialogs themselves are widgets.
namespace app::pos {

// The product's option groups: `options` as a list or JSON text of one, map entries only, entries whose
// `source` is "topping_group" left out. A text that does not decode gives no groups and sets `error`.
Json productOptionGroups(const Json &product, QString *error = nullptr);

// Group name to chosen names, in the order of the product's groups; equal names share one entry.
using OptionSelections = QList<std::pair<QString, QStringList>>;

// What the dialog starts with: the choices the note names, else the first choice of a required group.
OptionSelections initialOptionSelections(const Json &groups, const std::optional<QString> &initialNote);
// A tap on a chip: "single" groups keep one choice (a required one never goes empty); others toggle.
void toggleOptionChoice(OptionSelections &selections, const Json &group, const QString &choice);
// The chosen names of a group ("" when none).
QStringList selectedChoices(const OptionSelections &selections, const QString &groupName);
// The first required group without a choice, in product order; none when all are answered.
std::optional<QString> firstMissingRequiredGroup(const Json &groups, const OptionSelections &selections);
// "group: a, b | group2: c" over the product's groups; groups without a choice left out.
QString buildOptionNote(const Json &groups, const OptionSelections &selections);

// A topping group's choice within a working topping list: its quantity (0 when absent), plus, minus.
int toppingQuantity(const Json &working, const Json &choice);
void addTopping(Json &working, const Json &choice, const QString &groupName);
void removeTopping(Json &working, const Json &choice);

// One tile per topping option, category "topping_cat", for selling a topping on its own.
Json standaloneToppingProducts(const Json &toppingOptions);

} // namespace app::pos
