/*
 * Turns a product's options and toppings into the data a sale needs, through free functions that
 * hold no state between calls. productOptionGroups yields the groups, initialOptionSelections
 * fills a selection list from them, toggleOptionChoice changes it, and firstMissingRequiredGroup
 * and buildOptionNote read it back. The note is both output and input: what buildOptionNote writes
 * is what initialOptionSelections splits, so both must keep using the same three separators.
 * Toppings take a separate path, in which the caller's JSON list is edited in place and entries
 * are matched by id.
 */
#include "app/pos/product_options.h"

#include "app/core/json_lookup.h"
#include "app/core/json_number.h"
#include "app/core/json_text.h"
#include "app/pos/cart_item.h"
#include "engine/json_decode.h"

namespace app::pos {

namespace {

const QString kGroupSeparator = QStringLiteral(" | ");
const QString kNameSeparator = QStringLiteral(": ");
const QString kChoiceSeparator = QStringLiteral(", ");

QString groupName(const Json &group)
{
    return jsonText(jsonMember(group, "name"));
}

// Only a JSON true makes a group required; the text "true" or the number 1 does not.
bool isRequired(const Json &group)
{
    return jsonMember(group, "required") == Json(true);
}

// Finds the entry by name or appends an empty one, so the result is never null. The pointer leads
// into the list itself and must not be kept across a later append.
QStringList *selectionOf(OptionSelections &selections, const QString &name)
{
    for (auto &entry : selections) {
        if (entry.first == name)
            return &entry.second;
    }
    selections.append({name, QStringList()});
    return &selections.last().second;
}

QString toppingIdOf(const Json &entry)
{
    return jsonText(jsonFirstPresent(entry, {"topping_id", "id"}));
}

// Returns the index of the first entry with the same id, or -1. Both ids go through jsonText, so
// the comparison is between texts and not JSON values.
int findTopping(const Json &working, const Json &choice)
{
    const QString id = jsonText(jsonMember(choice, "id"));
    for (int i = 0; i < int(working.size()); ++i) {
        if (toppingIdOf(working[i]) == id)
            return i;
    }
    return -1;
}

// An entry without a usable quantity counts as one piece, and a fraction is cut off: 2.7 gives 2.
int entryQty(const Json &entry)
{
    return int(jsonNumberOr(jsonFirstPresent(entry, {"qty", "quantity"}), 1));
}

} // namespace

Json productOptionGroups(const Json &product, QString *error)
{
    Json groups = Json::array();
    const Json &options = jsonMember(product, "options");
    // Absent or blank options are an ordinary product without groups, so `error` stays untouched.
    if (options.is_null() || jsonText(options).isEmpty())
        return groups;
    Json decoded;
    // Points at the product's own list or at the decoded copy, so the loop below serves both forms
    // and a ready list is not copied.
    const Json *list = &options;
    if (options.is_string()) {
        try {
            decoded = jsondecode::decode(options.get_ref<const std::string &>());
        } catch (const std::exception &e) {
            if (error)
                *error = QString::fromUtf8(e.what());
            return groups;
        }
        list = &decoded;
    }
    if (!list->is_array())
        return groups;
    for (const Json &entry : *list) {
        if (entry.is_object() && jsonText(jsonMember(entry, "source")) != QLatin1String("topping_group"))
            groups.push_back(entry);
    }
    return groups;
}

// With the note "Size: L | Extras: egg, ham", the group Size starts with L and Extras with egg and
// ham. Choices from the note are taken as written, without checking that the group still offers
// them.
OptionSelections initialOptionSelections(const Json &groups, const std::optional<QString> &initialNote)
{
    // Choices named by the note, group by group.
    QList<std::pair<QString, QStringList>> fromNote;
    if (initialNote && !initialNote->trimmed().isEmpty()) {
        for (const QString &part : initialNote->split(kGroupSeparator)) {
            const QStringList pieces = part.split(kNameSeparator);
            // A part must split into exactly a name and its choices; free text, or "a: b: c" with
            // three pieces, is passed over.
            if (pieces.size() != 2)
                continue;
            QStringList choices;
            for (const QString &choice : pieces[1].split(kChoiceSeparator))
                choices.append(choice.trimmed());
            fromNote.append({pieces[0].trimmed(), choices});
        }
    }
    OptionSelections selections;
    for (const Json &group : groups) {
        const QString name = groupName(group);
        // Asking for the entry creates it, so a group that ends up without a choice still holds
        // its place in product order.
        QStringList *chosen = selectionOf(selections, name);
        bool named = false;
        // The search does not stop at the first match: if the note names a group twice, the later
        // part wins.
        for (const auto &entry : fromNote) {
            if (entry.first == name) {
                *chosen = entry.second;
                named = true;
            }
        }
        if (named)
            continue;
        const Json &choices = jsonMember(group, "choices");
        // Reached only when the note is silent on this group. An optional group stays empty.
        if (isRequired(group) && choices.is_array() && !choices.empty())
            *chosen = QStringList{jsonText(jsonMember(choices[0], "name"))};
    }
    return selections;
}

// Tapping M in a "single" group holding L leaves only M; tapping M again clears it unless the
// group is required. Other groups may be emptied even when required, which
// firstMissingRequiredGroup then reports.
void toggleOptionChoice(OptionSelections &selections, const Json &group, const QString &choice)
{
    QStringList *chosen = selectionOf(selections, groupName(group));
    const bool selected = chosen->contains(choice);
    if (jsonText(jsonMember(group, "type")) == QLatin1String("single")) {
        if (!selected)
            *chosen = QStringList{choice};
        else if (!isRequired(group))
            chosen->clear();
        return;
    }
    if (selected)
        chosen->removeAll(choice);
    else
        chosen->append(choice);
}

QStringList selectedChoices(const OptionSelections &selections, const QString &name)
{
    for (const auto &entry : selections) {
        if (entry.first == name)
            return entry.second;
    }
    return {};
}

std::optional<QString> firstMissingRequiredGroup(const Json &groups, const OptionSelections &selections)
{
    for (const Json &group : groups) {
        if (isRequired(group) && selectedChoices(selections, groupName(group)).isEmpty())
            return groupName(group);
    }
    return std::nullopt;
}

// Follows the order of the groups, while choices inside a group keep the order in which they were
// selected.
QString buildOptionNote(const Json &groups, const OptionSelections &selections)
{
    QStringList parts;
    for (const Json &group : groups) {
        const QString name = groupName(group);
        const QStringList chosen = selectedChoices(selections, name);
        if (!chosen.isEmpty())
            parts.append(name + kNameSeparator + chosen.join(kChoiceSeparator));
    }
    return parts.join(kGroupSeparator);
}

int toppingQuantity(const Json &working, const Json &choice)
{
    const int at = findTopping(working, choice);
    return at < 0 ? 0 : entryQty(working[at]);
}

void addTopping(Json &working, const Json &choice, const QString &group)
{
    // Lets the caller start from null: anything that is not a list is replaced by an empty one.
    if (!working.is_array())
        working = Json::array();
    const int at = findTopping(working, choice);
    if (at >= 0) {
        // The new count goes to "qty" even if the entry carried "quantity", because entryQty asks
        // for "qty" first.
        working[at]["qty"] = entryQty(working[at]) + 1;
        return;
    }
    Json entry = Json::object();
    entry["topping_id"] = jsonMember(choice, "id");
    entry["name"] = jsonText(jsonMember(choice, "name")).toStdString();
    entry["price"] = jsonNumberOr(jsonMember(choice, "price"), 0);
    entry["qty"] = 1;
    entry["group_name"] = group.toStdString();
    working.push_back(std::move(entry));
}

// A quantity of 3 becomes 2, while 1 or less removes the entry, so no line with zero pieces is
// left behind. An absent topping changes nothing.
void removeTopping(Json &working, const Json &choice)
{
    const int at = working.is_array() ? findTopping(working, choice) : -1;
    if (at < 0)
        return;
    const int qty = entryQty(working[at]);
    if (qty <= 1)
        working.erase(working.begin() + at);
    else
        working[at]["qty"] = qty - 1;
}

// Gives each option the fields of a product, with id and name turned into text and a missing price
// set to 0. Entries that are not objects are skipped, and input that is not a list gives an empty
// one.
Json standaloneToppingProducts(const Json &toppingOptions)
{
    Json products = Json::array();
    if (!toppingOptions.is_array())
        return products;
    for (const Json &option : toppingOptions) {
        if (!option.is_object())
            continue;
        Json product = Json::object();
        product["id"] = jsonText(jsonMember(option, "id")).toStdString();
        product["name"] = jsonText(jsonMember(option, "name")).toStdString();
        product["price"] = jsonNumberOr(jsonMember(option, "price"), 0);
        product["category_id"] = "topping_cat";
        product["is_pos_topping_standalone"] = true;
        product["image_url"] = jsonMember(option, "image_url");
        product["local_image_path"] = jsonMember(option, "local_image_path");
        products.push_back(std::move(product));
    }
    return products;
}

} // namespace app::pos
