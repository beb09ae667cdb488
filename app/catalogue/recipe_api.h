#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <vector>

// The recipe editor's calls. Each takes the token valid at the time it is made; failures throw
// InventoryError with a Thai message.
namespace app::catalogue {

struct RecipeLoad {
    std::vector<Json> ingredients;
    std::vector<Json> units;
    Json recipes;
};

class RecipeApi {
public:
    // The first 100 ingredients, the units and the item's recipes, asked for together.
    static QCoro::Task<RecipeLoad> load(QString productId);
    // None when accepted, else why not.
    static QCoro::Task<std::optional<QString>> save(Json body);
    // Ingredients whose name or code holds the text (those beyond the first 100 too).
    static QCoro::Task<std::vector<Json>> search(QString text);
};

} // namespace app::catalogue
