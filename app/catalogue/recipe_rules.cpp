/*
 * Reads, edits and writes out the recipes of one menu item as plain JSON values, without touching
 * a widget. readRecipes fills a RecipeBook from the server's reply, recipeLineFromDialog turns
 * typed text into a line, putRecipeLine places that line in a size's list, and recipeBody shapes
 * the list for saving. The book's constructor sets up the size entries that decide which recipes
 * of a reply are accepted. Nothing is kept between calls except the fixed table of sizes.
 */
#include "app/catalogue/recipe_rules.h"

#include "app/core/entry_rules.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/inventory/ingredient_records.h"

#include <QLocale>

#include <cmath>

namespace app::catalogue {

using ingredients::_number;

namespace {

// The value read as a number, none when unreadable.
std::optional<double> readNumber(const Json &value)
{
    // A JSON number is returned as it is; only text goes through the parsing and the finite check
    // below.
    if (value.is_number())
        return value.get<double>();
    if (!value.is_string())
        return std::nullopt;
    bool ok = false;
    const double number = QString::fromStdString(value.get<std::string>()).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// The pointer leads into the given vector, so it holds only until that vector changes. Ids are
// compared in their jsonText form; the first match wins, null when there is none.
const Json *loadedIngredient(const std::vector<Json> &ingredients, const Json &id)
{
    const QString wanted = jsonText(id);
    for (const Json &ingredient : ingredients)
        if (jsonText(ingredient, "id") == wanted)
            return &ingredient;
    return nullptr;
}

} // namespace

const std::vector<RecipeSize> &recipeSizes()
{
    // Built once, on the first call, so the returned reference stays valid. The editor draws its
    // tabs in this order.
    static const std::vector<RecipeSize> sizes{{"normal", "ธรรมดา"}, {"special", "พิเศษ"}, {"jumbo", "จัมโบ้"}};
    return sizes;
}

QString recipeSizeLabel(const QString &key)
{
    for (const RecipeSize &size : recipeSizes())
        if (key == QLatin1String(size.key))
            return QString::fromUtf8(size.label);
    // A key outside the table is shown as itself.
    return key;
}

RecipeBook::RecipeBook()
{
    // Each size gets an entry, even an empty one: readRecipes skips a size without one, and a size
    // the server has no recipe for starts with a yield of 1.
    for (const RecipeSize &size : recipeSizes()) {
        lines[QString::fromLatin1(size.key)] = {};
        yields[QString::fromLatin1(size.key)] = 1.0;
    }
}

void readRecipes(RecipeBook &book, const Json &reply, const std::vector<Json> &ingredients)
{
    const Json &recipes = jsonMember(reply, "recipes");
    if (!recipes.is_array())
        return;
    for (const Json &recipe : recipes) {
        const Json &variant = jsonMember(recipe, "variant_key");
        const QString size = variant.is_null() ? QStringLiteral("normal") : jsonText(variant);
        if (!book.lines.count(size))
            continue;
        book.saved.insert(size);
        book.yields[size] = readNumber(jsonMember(recipe, "yield_quantity")).value_or(1.0);
        // Collected aside and assigned at the end, so a recipe replaces the size's lines instead
        // of adding to them. If the reply holds two recipes for one size, the later one stays.
        std::vector<Json> lines;
        const Json &items = jsonMember(recipe, "product_recipe_items");
        if (items.is_array()) {
            for (const Json &item : items) {
                const Json &id = jsonMember(item, "ingredient_id");
                const Json *ingredient = loadedIngredient(ingredients, id);
                const QString name = ingredient ? jsonText(*ingredient, "name") : QString();
                // No entered_* fields are set: a line read from the server has only its base
                // quantity, and the card and the dialog test for that.
                lines.push_back(Json{
                    {"ingredient_id", id},
                    {"quantity_base", _number(jsonMember(item, "quantity_base"))},
                    {"waste_percent", _number(jsonMember(item, "waste_percent"))},
                    {"ingredient_name", name.isEmpty() ? std::string("วัตถุดิบ") : name.toStdString()},
                    {"base_unit", ingredient ? jsonText(*ingredient, "base_unit").toStdString() : std::string()}});
            }
        }
        book.lines[size] = lines;
    }
}

QString recipeNumber(double value)
{
    // Whole numbers below 1e15 are held exactly by a double, so printing them with one fixed
    // decimal loses nothing.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(value, 'f', 1);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<Json> ingredientForLine(const std::vector<Json> &ingredients, const std::optional<Json> &line)
{
    if (line) {
        const Json &id = jsonMember(*line, "ingredient_id");
        if (const Json *loaded = loadedIngredient(ingredients, id))
            return *loaded;
        return Json{{"id", id},
                    {"name", jsonMember(*line, "ingredient_name")},
                    {"base_unit", jsonMember(*line, "base_unit")}};
    }
    if (ingredients.empty())
        return std::nullopt;
    return ingredients.front();
}

std::vector<Json> offeredIngredients(const std::vector<Json> &loaded, const std::vector<Json> &found,
                                     const std::optional<Json> &current)
{
    std::vector<Json> offered = loaded;
    // Checked against the growing list, so an ingredient returned by two searches is offered once.
    for (const Json &ingredient : found)
        if (!loadedIngredient(offered, jsonMember(ingredient, "id")))
            offered.push_back(ingredient);
    if (current && !loadedIngredient(offered, jsonMember(*current, "id")))
        offered.push_back(*current);
    return offered;
}

RecipeLineResult recipeLineFromDialog(const Json &ingredient, const Json &unitOption, const QString &quantityText,
                                      const QString &wasteText)
{
    RecipeLineResult refused;
    // Both fields are checked before returning, so the dialog can mark both at once.
    refused.quantityError = quantityProblem(quantityText).value_or(QString());
    refused.wasteError = lossPercentProblem(wasteText).value_or(QString());
    if (!refused.quantityError.isEmpty() || !refused.wasteError.isEmpty())
        return refused;
    const double quantity = parseEntryNumber(quantityText).value_or(0);
    const double waste = parseEntryNumber(wasteText).value_or(0);
    const std::optional<double> factor = readNumber(jsonMember(unitOption, "conversion_to_base"));
    if (!factor || !(*factor > 0))
        return {std::nullopt, QStringLiteral("หน่วยนี้ไม่มีอัตราแปลงเป็นหน่วยหลัก กรุณาเลือกหน่วยอื่น")};
    Json line = Json::object();
    line["ingredient_id"] = jsonMember(ingredient, "id");
    line["ingredient_name"] = jsonMember(ingredient, "name");
    line["base_unit"] = jsonMember(ingredient, "base_unit");
    // 2 entered in a unit with conversion 1000 is stored as 2000 in the base unit. The entered
    // figures stay beside it so that the card and a later edit can show what was typed; recipeBody
    // leaves them out.
    line["quantity_base"] = quantity * *factor;
    line["entered_quantity"] = quantity;
    line["entered_unit"] = jsonMember(unitOption, "symbol");
    line["entered_unit_id"] = jsonText(unitOption, "id").toStdString();
    line["waste_percent"] = waste;
    return {line, QString()};
}

void putRecipeLine(std::vector<Json> &lines, Json line, std::optional<int> editIndex)
{
    // An index outside the list falls through to the rule for adding.
    if (editIndex && *editIndex >= 0 && *editIndex < int(lines.size())) {
        lines[size_t(*editIndex)] = std::move(line);
        return;
    }
    for (Json &existing : lines) {
        if (jsonMember(existing, "ingredient_id") == jsonMember(line, "ingredient_id")) {
            // Quantities are not summed: adding 3 of an ingredient already listed with 2 leaves 3.
            existing = std::move(line);
            return;
        }
    }
    lines.push_back(std::move(line));
}

Json recipeBody(const QString &productId, const QString &sizeKey, double yield, const std::vector<Json> &lines)
{
    // Starts as an array so that a recipe without lines gives [] and not null.
    Json items = Json::array();
    for (const Json &line : lines) {
        const Json &waste = jsonMember(line, "waste_percent");
        items.push_back(Json{{"ingredient_id", jsonMember(line, "ingredient_id")},
                             {"quantity_base", _number(jsonMember(line, "quantity_base"))},
                             {"waste_percent", waste.is_null() ? 0.0 : _number(waste)}});
    }
    return Json{{"product_id", productId.toStdString()},
                {"variant_key", sizeKey.toStdString()},
                {"yield_quantity", yield},
                {"items", items}};
}

std::optional<QString> recipeImageUrl(const QString &picture, const QString &imageBase)
{
    const QString text = picture.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://")))
        return text;
    if (imageBase.isEmpty())
        return std::nullopt;
    return imageBase + QLatin1Char('/') + text;
}

} // namespace app::catalogue
