/*
 * Loads and saves a product's recipe over the inventory HTTP calls. A load gets the session token
 * once, starts three requests with it and then checks their outcomes in a fixed order. load() and
 * search() let failures through as exceptions, whereas save() turns them into a text for the user.
 */
#include "app/catalogue/recipe_api.h"

#include "app/core/json_lookup.h"
#include "app/inventory/ingredient_api_service.h"
#include "app/inventory/inventory_error.h"
#include "app/inventory/inventory_http.h"
#include "app/session/api_service.h"

#include <exception>

namespace app::catalogue {

namespace {

QCoro::Task<QString> token()
{
    const std::optional<QString> token = co_await inventoryToken();
    if (!token)
        throw InventoryError(IngredientApiService::kSessionExpired);
    co_return *token;
}

// Holds either the reply or the exception that took its place; `error` is null when the request
// came back.
struct Outcome {
    InventoryReply reply;
    std::exception_ptr error;
};

// Awaits a request without throwing, so the three of a load are all awaited before any failure counts.
QCoro::Task<Outcome> settle(QString url, QString bearer)
{
    Outcome outcome;
    try {
        outcome.reply = co_await sendInventoryRequest("GET", url, bearer);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

// Returns a reference into `outcome`, which must outlive its use. A stored exception is thrown
// again first, then a refused reply becomes an InventoryError with the server's text or
// `fallback`.
const Json &goodBody(const Outcome &outcome, const QString &fallback)
{
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if (!outcome.reply.accepted())
        throw InventoryError(outcome.reply.errorOr(fallback));
    return outcome.reply.body;
}

// A missing or malformed list counts as empty, not as a failure.
std::vector<Json> listOf(const Json &body, const char *key)
{
    const Json &list = jsonMember(body, key);
    if (!list.is_array())
        return {};
    return std::vector<Json>(list.begin(), list.end());
}

} // namespace

QCoro::Task<RecipeLoad> RecipeApi::load(QString productId)
{
    const QString bearer = co_await token();
    // QCoro tasks start when they are called, so the three requests overlap and the awaits below
    // merely collect them.
    QCoro::Task<Outcome> ingredients = settle(IngredientApiService::listUrl(QString()), bearer);
    QCoro::Task<Outcome> units = settle(ApiService::ingredients() + QStringLiteral("?view=metadata"), bearer);
    QCoro::Task<Outcome> recipes = settle(ApiService::recipes(productId), bearer);
    const Outcome ingredientsDone = co_await ingredients;
    const Outcome unitsDone = co_await units;
    const Outcome recipesDone = co_await recipes;
    RecipeLoad load;
    // If several requests failed, the first in this order is the one reported.
    load.ingredients = listOf(goodBody(ingredientsDone, QStringLiteral("โหลดวัตถุดิบไม่สำเร็จ")), "ingredients");
    load.units = listOf(goodBody(unitsDone, QStringLiteral("โหลดหน่วยวัตถุดิบไม่สำเร็จ")), "units");
    load.recipes = goodBody(recipesDone, QStringLiteral("โหลดสูตรไม่สำเร็จ"));
    co_return load;
}

// Yields nothing on success, else the reason. The token is fetched inside the `try`, so an expired
// session is returned as text too.
QCoro::Task<std::optional<QString>> RecipeApi::save(Json body)
{
    try {
        const InventoryReply reply = co_await sendInventoryRequest("POST", ApiService::saveRecipe(), co_await token(), body);
        if (reply.accepted())
            co_return std::nullopt;
        co_return reply.errorOr(QStringLiteral("บันทึกสูตรไม่สำเร็จ"));
    } catch (const std::exception &error) {
        co_return inventoryErrorMessage(error);
    }
}

QCoro::Task<std::vector<Json>> RecipeApi::search(QString text)
{
    co_return co_await IngredientApiService::list(text);
}

} // namespace app::catalogue
