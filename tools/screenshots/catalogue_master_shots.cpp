// The master catalogue, its import from the central catalogue, the master product form and the recipe
// editor (subfolder "catalogue/"), signed in as the demo owner.
#include "tools/screenshots/shots.h"

#include "app/catalogue/master_product_screen.h"
#include "app/catalogue/recipe_rules.h"
#include "app/catalogue/recipe_screen.h"
#include "app/inventory/ingredient_records.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace {

using shots::Shot;
using app::catalogue::MasterProductScreen;
using app::catalogue::ProductRecipeScreen;

// Registers catalogue pictures as Shot entries, each pairing a function that builds the signed-in
// app with one that puts the screen into the wanted state. The second function finds its screen
// through the root widget, since the builder returns only the whole app. Steps that need loaded
// products or ingredients first let the event loop run for a while. Tasks of opened dialogs are
// stored in g_open, because they do not finish while the picture is taken.
const QString kAmericano = QStringLiteral("d677b3a2-de46-5516-ae55-5e1d9844a3fc");

// Dialogs awaited by nobody: their tasks are kept until the next shot.
std::optional<QCoro::Task<>> g_open;

QWidget *masterCatalogue()
{
    return shots::signedInAppWith([] { return new MasterProductScreen; });
}

// The product is fixed by id and name, so the editor opens directly on it without going through
// the catalogue.
QWidget *recipeEditor()
{
    return shots::signedInAppWith([] { return new ProductRecipeScreen(kAmericano, QStringLiteral("อเมริกาโน่"), QString()); });
}

// Two lines in the normal size, one entered in a unit other than the base.
void fillRecipe(ProductRecipeScreen *screen)
{
    // An ingredient list that is still empty adds no lines, so callers let the screen settle
    // first.
    const std::vector<Json> &ingredients = screen->ingredients();
    int added = 0;
    for (const Json &ingredient : ingredients) {
        const std::vector<Json> options = app::ingredients::_unitOptions(ingredient, screen->units());
        // The second unit is used when the ingredient has one, otherwise the first. This is what
        // puts a line in a unit other than the base into the picture.
        const Json &option = options.size() > 1 ? options[1] : options.front();
        // The values are passed as text, as a dialog field would give them. The first accepted
        // line uses "0.25" and "5", the later ones "2" and "0".
        const app::catalogue::RecipeLineResult result = app::catalogue::recipeLineFromDialog(
            ingredient, option, added == 0 ? QStringLiteral("0.25") : QStringLiteral("2"),
            added == 0 ? QStringLiteral("5") : QStringLiteral("0"));
        // A refused entry has no line and is not counted, so the loop moves on to the next
        // ingredient and stops after three accepted lines.
        if (result.line) {
            screen->applyLine(*result.line, std::nullopt);
            if (++added == 3)
                break;
        }
    }
}

// A namespace-scope object, so registration happens during static initialisation and needs no call
// from elsewhere in this file.
const shots::ShotRegistrar catalogueMasterShots([] {
    const QSize window(1280, 720);
    const QString folder = QStringLiteral("catalogue");
    QList<Shot> list;
    list << Shot{QStringLiteral("master_catalogue"), window, masterCatalogue,
                 [](QWidget *root) { root->findChild<MasterProductScreen *>()->_setListView(false); }, 900, folder};
    list << Shot{QStringLiteral("master_catalogue_list"), window, masterCatalogue,
                 [](QWidget *root) {
                     // The list view is chosen explicitly, as the other shots choose the grid, so
                     // the picture does not depend on a view left from before.
                     auto *screen = root->findChild<MasterProductScreen *>();
                     screen->_setListView(true);
                     screen->_enterMultiSelect(QStringLiteral("mp-cola"));
                 },
                 900, folder};
    list << Shot{QStringLiteral("master_import_dialog"), window, masterCatalogue,
                 [](QWidget *root) {
                     auto *screen = root->findChild<MasterProductScreen *>();
                     screen->_setListView(false);
                     // Lets the view change and pending events finish before the dialog opens over
                     // the screen.
                     shots::settle(500);
                     // emplace destroys the task held before and stores the new one, so g_open
                     // holds one dialog at a time.
                     g_open.emplace(screen->_openCloudImportModal());
                 },
                 1200, folder};
    list << Shot{QStringLiteral("master_product_form"), window, masterCatalogue,
                 [](QWidget *root) {
                     auto *screen = root->findChild<MasterProductScreen *>();
                     shots::settle(500);
                     const std::vector<Json> products = screen->products();
                     // With two or more products this opens index 1. With exactly one, 1 % 1 is 0
                     // and the only product is used. The empty check comes first because a modulo
                     // by zero is undefined.
                     if (!products.empty())
                         g_open.emplace(screen->_openMasterFormModal(products[1 % products.size()]));
                 },
                 1000, folder};
    list << Shot{QStringLiteral("recipe_editor"), window, recipeEditor,
                 [](QWidget *root) {
                     shots::settle(600);
                     fillRecipe(root->findChild<ProductRecipeScreen *>());
                 },
                 600, folder};
    list << Shot{QStringLiteral("recipe_line_dialog"), window, recipeEditor,
                 [](QWidget *root) {
                     // Here the dialog opens on a recipe that fillRecipe has not touched.
                     shots::settle(600);
                     g_open.emplace(root->findChild<ProductRecipeScreen *>()->_addItem());
                 },
                 900, folder};
    return list;
});

} // namespace
