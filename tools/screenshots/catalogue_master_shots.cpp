// The master catalogue, its import from the central catalogue, the master product form and the recipe
// editor (subfolder "catalogue/"), signed in as the demo owner.
#include "tools/screenshots/shots.h"

#include "app/catalogue/master_product_screen.h"
#include "app/catalogue/recipe_rules.h"
#include "app/catalogue/recipe_screen.h"
#include "app/inventory/ingredient_records.h"
#include "app/session/api_service.h"
#include "tests/data/signed_in_session.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace {

using shots::Shot;
using app::catalogue::MasterProductScreen;
using app::catalogue::ProductRecipeScreen;

const QString kBrand = QStringLiteral("051f56b0-cb81-5a02-97dc-544917d7faca");
const QString kAmericano = QStringLiteral("d677b3a2-de46-5516-ae55-5e1d9844a3fc");
const QSize kWindow(1280, 720);
const QString kFolder = QStringLiteral("catalogue");

// Dialogs awaited by nobody: their tasks are kept until the next shot.
std::optional<QCoro::Task<>> g_open;

QWidget *signedIn(const std::function<QWidget *()> &page)
{
    QCoro::waitFor(testing::signInDemoOwner(QUrl(app::ApiService::baseUrl()), kBrand));
    return shots::appWith(page);
}

QWidget *masterCatalogue()
{
    return signedIn([] { return new MasterProductScreen; });
}

QWidget *recipeEditor()
{
    return signedIn([] { return new ProductRecipeScreen(kAmericano, QStringLiteral("อเมริกาโน่"), QString()); });
}

template <typename Screen>
Screen *screenIn(QWidget *root)
{
    return root->findChild<Screen *>();
}

// Two lines in the normal size, one entered in a unit other than the base.
void fillRecipe(ProductRecipeScreen *screen)
{
    const std::vector<Json> &ingredients = screen->ingredients();
    int added = 0;
    for (const Json &ingredient : ingredients) {
        const std::vector<Json> options = app::ingredients::_unitOptions(ingredient, screen->units());
        const Json &option = options.size() > 1 ? options[1] : options.front();
        const app::catalogue::RecipeLineResult result = app::catalogue::recipeLineFromDialog(
            ingredient, option, added == 0 ? QStringLiteral("0.25") : QStringLiteral("2"),
            added == 0 ? QStringLiteral("5") : QStringLiteral("0"));
        if (result.line) {
            screen->applyLine(*result.line, std::nullopt);
            if (++added == 3)
                break;
        }
    }
}

const shots::ShotRegistrar registrar([] {
    QList<Shot> list;
    list << Shot{QStringLiteral("master_catalogue"), kWindow, masterCatalogue,
                 [](QWidget *root) { screenIn<MasterProductScreen>(root)->_setListView(false); }, 900, kFolder};
    list << Shot{QStringLiteral("master_catalogue_list"), kWindow, masterCatalogue,
                 [](QWidget *root) {
                     auto *screen = screenIn<MasterProductScreen>(root);
                     screen->_setListView(true);
                     screen->_enterMultiSelect(QStringLiteral("mp-cola"));
                 },
                 900, kFolder};
    list << Shot{QStringLiteral("master_import_dialog"), kWindow, masterCatalogue,
                 [](QWidget *root) {
                     auto *screen = screenIn<MasterProductScreen>(root);
                     screen->_setListView(false);
                     shots::settle(500);
                     g_open.emplace(screen->_openCloudImportModal());
                 },
                 1200, kFolder};
    list << Shot{QStringLiteral("master_product_form"), kWindow, masterCatalogue,
                 [](QWidget *root) {
                     auto *screen = screenIn<MasterProductScreen>(root);
                     shots::settle(500);
                     const std::vector<Json> products = screen->products();
                     if (!products.empty())
                         g_open.emplace(screen->_openMasterFormModal(products[1 % products.size()]));
                 },
                 1000, kFolder};
    list << Shot{QStringLiteral("recipe_editor"), kWindow, recipeEditor,
                 [](QWidget *root) {
                     shots::settle(600);
                     fillRecipe(screenIn<ProductRecipeScreen>(root));
                 },
                 600, kFolder};
    list << Shot{QStringLiteral("recipe_line_dialog"), kWindow, recipeEditor,
                 [](QWidget *root) {
                     shots::settle(600);
                     g_open.emplace(screenIn<ProductRecipeScreen>(root)->_addItem());
                 },
                 900, kFolder};
    return list;
});

} // namespace
