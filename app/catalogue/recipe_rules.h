#pragma once

#include "engine/json.h"

#include <QSet>
#include <QString>

#include <map>
#include <optional>
#include <vector>

// The recipe editor's rules without widgets: sizes, reading the load, the line made in the dialog, the body.
namespace app::catalogue {

struct RecipeSize {
    const char *key;
    const char *label;
};
// normal / ธรรมดา, special / พิเศษ, jumbo / จัมโบ้.
const std::vector<RecipeSize> &recipeSizes();
QString recipeSizeLabel(const QString &key);

// The editor's recipes of one menu item. Unsaved edits are marked per size: saving one size leaves the
// others marked.
struct RecipeBook {
    std::map<QString, std::vector<Json>> lines;
    std::map<QString, double> yields;
    QSet<QString> saved;
    QSet<QString> unsaved;

    RecipeBook();
    bool hasUnsaved() const { return !unsaved.isEmpty(); }
};

// Takes over `recipes` of the reply: size from variant_key ("normal" when missing, others skipped), yield
// (1 when unreadable), the lines named after the loaded ingredients.
void readRecipes(RecipeBook &book, const Json &reply, const std::vector<Json> &ingredients);

// Shortest decimal that reads back, a whole number with one decimal: 2000 → "2000.0", 0.25 → "0.25".
QString recipeNumber(double value);

// The ingredient a line is edited with: the loaded one of the same id, else one standing for the line's own
// ingredient (its id, name and base unit), so an ingredient the list does not hold is never swapped for
// another. None only for a new line without ingredients.
std::optional<Json> ingredientForLine(const std::vector<Json> &ingredients, const std::optional<Json> &line);
// The ingredients offered: the loaded ones, then those a search found that the list lacks, then the line's
// own stand-in when it is in neither.
std::vector<Json> offeredIngredients(const std::vector<Json> &loaded, const std::vector<Json> &found,
                                     const std::optional<Json> &current);

struct RecipeLineResult {
    std::optional<Json> line;
    QString error;         // why the dialog stays open, when no one field is to blame
    QString quantityError; // why the quantity is refused
    QString wasteError;    // why the loss percentage is refused
};
// The line from the dialog's inputs; none while the quantity or the loss percentage is refused
// (quantityProblem, lossPercentProblem) or the unit's conversion does not read as a number above 0
// (which would save a 0 quantity).
RecipeLineResult recipeLineFromDialog(const Json &ingredient, const Json &unitOption, const QString &quantityText,
                                      const QString &wasteText);
// Editing replaces the line at the index; adding replaces the first line of the same ingredient, else appends.
void putRecipeLine(std::vector<Json> &lines, Json line, std::optional<int> editIndex);

// The body of POST "/recipes": product_id, variant_key, yield_quantity, items.
Json recipeBody(const QString &productId, const QString &sizeKey, double yield, const std::vector<Json> &lines);

// A full address as it is; another name after the image server's base; none for blanks.
std::optional<QString> recipeImageUrl(const QString &picture, const QString &imageBase);

} // namespace app::catalogue
