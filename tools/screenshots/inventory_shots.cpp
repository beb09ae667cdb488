// The stock and ingredient screens (in the subfolder "inventory/"), signed in as the demo owner.
#include "tools/screenshots/shots.h"

#include "app/data/database_helper.h"
#include "app/inventory/ingredient_adjustment_screen.h"
#include "app/inventory/ingredient_create_dialog.h"
#include "app/inventory/ingredient_history_screen.h"
#include "app/inventory/ingredient_list_screen.h"
#include "app/inventory/ingredient_receive_screen.h"
#include "app/inventory/inventory_overview_screen.h"
#include "app/inventory/inventory_screen.h"
#include "app/inventory/receive_stock_screen.h"
#include "app/inventory/stock_adjustment_screen.h"
#include "app/inventory/stock_balance_screen.h"
#include "app/inventory/stock_draft_store.h"
#include "app/inventory/stock_import_history_screen.h"

#include <QLineEdit>
#include <QTemporaryDir>

#include <optional>

namespace {

using shots::Shot;
using shots::kDemoStore;
using shots::run;

// A local database of its own holding the POS's copy of the demo catalogue, as after a catalogue download.
void prepareLocalData()
{
    // Both statics last for the whole run: the folder must outlive the screens that read the
    // database in it, and the flag keeps the rows from being written again. Signing in is outside
    // that guard and is repeated on each call.
    static QTemporaryDir folder;
    static bool prepared = false;
    shots::signInDemoOwner();
    if (prepared)
        return;
    // From here on, later calls return right after signing in. The database directory has to be
    // set before the first database() call below, so that the rows land in the temporary folder.
    prepared = true;
    app::DatabaseHelper::setDatabaseDirectory(folder.path());
    // run gets the task of an immediately called coroutine lambda, which lets this plain function
    // use co_await.
    run([]() -> QCoro::Task<> {
        std::shared_ptr<app::Database> db = co_await app::DatabaseHelper::instance().database();
        const char *rows[][4] = {{"d677b3a2-de46-5516-ae55-5e1d9844a3fc", "8850000000001", "SKU-001", "อเมริกาโน่"},
                                 {"3febba66-77d8-54e7-97d2-7cd8f9634707", "8850000000002", "SKU-002", "ลาเต้"},
                                 {"c36c24c8-91f2-5e25-916a-1feef98606a3", "8850000000003", "SKU-003", "คาปูชิโน่"},
                                 {"eb43161f-7d55-5ce4-93fc-ea4706b64926", "8850000000011", "SKU-011", "บราวนี่"}};
        for (const auto &row : rows) {
            // The order follows the column list of the statement, not the array: the store id is
            // put in second place, between the product id and the barcode.
            app::SqlArgs args{Json(row[0]), Json(kDemoStore.toStdString()), Json(row[1]), Json(row[2]), Json(row[3])};
            // REPLACE overwrites a row that has the same key instead of failing on it.
            co_await db->execute("INSERT OR REPLACE INTO products (id, brand_id, barcode, sku, name) VALUES (?, ?, ?, ?, ?)",
                                 std::move(args));
        }
    }());
}

// Gives a product as the draft store takes it. The index must be 0 to 3, as it is not checked. The
// three arrays run in parallel and use the same ids, barcodes and names as the rows in
// prepareLocalData, so index 3 is the product with barcode 8850000000011.
Json product(int index)
{
    const char *names[] = {"อเมริกาโน่", "ลาเต้", "คาปูชิโน่", "บราวนี่"};
    const char *ids[] = {"d677b3a2-de46-5516-ae55-5e1d9844a3fc", "3febba66-77d8-54e7-97d2-7cd8f9634707",
                         "c36c24c8-91f2-5e25-916a-1feef98606a3", "eb43161f-7d55-5ce4-93fc-ea4706b64926"};
    const char *codes[] = {"8850000000001", "8850000000002", "8850000000003", "8850000000011"};
    return Json{{"id", ids[index]}, {"barcode", codes[index]}, {"sku", nullptr}, {"name", names[index]}};
}

// Needs the local database, so callers run prepareLocalData first.
void fillReceiveDrafts()
{
    run([]() -> QCoro::Task<> {
        app::StockDraftStore store(kDemoStore);
        // More than one shot uses these drafts within a run. Removing what is there first gives
        // each picture the same three lines, 24, 12 and 6 pieces, whatever ran before.
        for (const Json &row : co_await store.receiveDrafts())
            co_await store.removeReceiveDraft(QString::fromStdString(row["id"].get<std::string>()));
        co_await store.addReceiveCount(product(0), 24);
        co_await store.addReceiveCount(product(1), 12);
        co_await store.addReceiveCount(product(3), 6);
    }());
}

// Works like fillReceiveDrafts, but with signed changes and a reason for each.
void fillAdjustmentDrafts()
{
    run([]() -> QCoro::Task<> {
        app::StockDraftStore store(kDemoStore);
        // Earlier drafts are cleared so that a repeated call starts again from an empty list.
        for (const Json &row : co_await store.adjustmentDrafts())
            co_await store.removeAdjustmentDraft(QString::fromStdString(row["id"].get<std::string>()));
        // Two decreases and one increase, each with another reason, so the review shows both
        // directions.
        co_await store.addAdjustment(product(3), -3, QStringLiteral("WASTE"));
        co_await store.addAdjustment(product(2), -1, QStringLiteral("DAMAGED"));
        co_await store.addAdjustment(product(1), 2, QStringLiteral("CORRECTION"));
    }());
}

// Builds the page only after signing in and preparing the database, so a screen that reads them on
// creation finds them ready. Builders that need drafts call prepareLocalData themselves
// beforehand. The repeat here then only signs in again.
QWidget *inventoryApp(const std::function<QWidget *()> &page)
{
    prepareLocalData();
    return shots::appWith(page);
}

// Registered during static initialisation. Most entries build their screen through inventoryApp,
// and an empty third function means the screen is photographed as it opens.
const shots::ShotRegistrar inventoryShots([] {
    const QSize window(1280, 720);
    const QString folder = QStringLiteral("inventory");
    QList<Shot> list;
    list.append(Shot{QStringLiteral("inventory_hub_products"), window,
                     [] { return inventoryApp([] { return new app::InventoryScreen; }); }, {}, 600, folder});
    list.append(Shot{QStringLiteral("inventory_hub_ingredients"), window,
                     [] { return inventoryApp([] { return new app::InventoryScreen; }); },
                     [](QWidget *root) { root->findChild<app::InventoryScreen *>()->setCurrentTab(1); }, 600, folder});
    list.append(Shot{QStringLiteral("inventory_ingredient_list"), window,
                     [] { return inventoryApp([] { return new app::IngredientListScreen; }); }, {}, 900, folder});
    list.append(Shot{QStringLiteral("inventory_ingredient_create"), window,
                     [] { return inventoryApp([] { return new app::IngredientListScreen; }); },
                     [](QWidget *root) {
                         // The list gets time to load before the dialog is opened, and the second
                         // wait lets the dialog appear before it is searched for.
                         shots::settle(600);
                         root->findChild<app::IngredientListScreen *>()->_addIngredient();
                         shots::settle(500);
                         // If no dialog is found, nothing is filled in and the picture shows the
                         // list.
                         if (auto *dialog = root->findChild<app::IngredientCreateDialog *>()) {
                             dialog->nameField()->setText(QStringLiteral("น้ำดื่มขวดเล็ก"));
                             dialog->setMoreOpen(true);
                         }
                     },
                     700, folder});
    list.append(Shot{QStringLiteral("inventory_ingredient_receive"), window,
                     [] { return inventoryApp([] { return new app::IngredientReceiveScreen; }); },
                     [](QWidget *root) {
                         auto *screen = root->findChild<app::IngredientReceiveScreen *>();
                         shots::settle(600);
                         // Adds two lines through the form's own fields. The first is 2 units with
                         // the cost text "135"; the second is 3.5 units, with no new cost text set
                         // here. The selections come after the wait because they refer to loaded
                         // ingredients by position.
                         screen->selectIngredient(1);
                         screen->quantityText = QStringLiteral("2");
                         screen->costText = QStringLiteral("135");
                         screen->_addLine();
                         screen->selectIngredient(0);
                         screen->quantityText = QStringLiteral("3.5");
                         screen->_addLine();
                     },
                     600, folder});
    list.append(Shot{QStringLiteral("inventory_ingredient_receive_form"), window,
                     [] { return inventoryApp([] { return new app::IngredientReceiveScreen; }); },
                     [](QWidget *root) {
                         auto *screen = root->findChild<app::IngredientReceiveScreen *>();
                         shots::settle(600);
                         screen->selectIngredient(2);
                         screen->quantityText = QStringLiteral("4");
                         // Shows the entry form filled in but not yet added, in contrast to the
                         // shot above, which ends with finished lines.
                         screen->_showAddItemModal();
                     },
                     600, folder});
    list.append(Shot{QStringLiteral("inventory_ingredient_adjustment"), window,
                     [] { return inventoryApp([] { return new app::IngredientAdjustmentScreen; }); },
                     [](QWidget *root) {
                         auto *screen = root->findChild<app::IngredientAdjustmentScreen *>();
                         shots::settle(600);
                         // Only the text is entered. Nothing is submitted, so no stock changes and
                         // the shot can be repeated.
                         screen->quantityField()->setText(QStringLiteral("2"));
                     },
                     600, folder});
    list.append(Shot{QStringLiteral("inventory_ingredient_history"), window,
                     [] { return inventoryApp([] { return new app::IngredientHistoryScreen; }); }, {}, 900, folder});
    list.append(Shot{QStringLiteral("inventory_overview"), window,
                     [] { return inventoryApp([] { return new app::InventoryOverviewScreen; }); }, {}, 900, folder});
    // The same screen as the entry above at 800 pixels wide instead of 1280, to show its narrow
    // layout.
    list.append(Shot{QStringLiteral("inventory_overview_narrow"), QSize(800, 720),
                     [] { return inventoryApp([] { return new app::InventoryOverviewScreen; }); }, {}, 900, folder});
    list.append(Shot{QStringLiteral("inventory_stock_balance"), window,
                     [] { return inventoryApp([] { return new app::StockBalanceScreen; }); }, {}, 900, folder});
    list.append(Shot{QStringLiteral("inventory_stock_history"), window,
                     [] { return inventoryApp([] { return new app::StockImportHistoryScreen; }); },
                     [](QWidget *root) {
                         // Opens the first card found, so its details are in the picture. With no
                         // history there is no card and the screen is left as it is.
                         if (auto *card = root->findChild<app::TransactionCard *>())
                             card->setExpanded(true);
                     },
                     900, folder});
    list.append(Shot{QStringLiteral("inventory_product_receive_scan"), window,
                     [] {
                         // The draft store uses the local database, so its folder must be set
                         // before the drafts are written. The drafts must in turn exist before the
                         // screen is created.
                         prepareLocalData();
                         fillReceiveDrafts();
                         return inventoryApp([] { return new app::ReceiveStockScreen; });
                     },
                     {}, 900, folder});
    list.append(Shot{QStringLiteral("inventory_product_receive_review"), window,
                     [] {
                         prepareLocalData();
                         fillReceiveDrafts();
                         return inventoryApp([] {
                             auto *screen = new app::ReceiveStockScreen;
                             // The mode is set before the screen reaches the app, so it is already
                             // the review when first shown.
                             screen->setViewMode(QStringLiteral("review"));
                             return screen;
                         });
                     },
                     {}, 900, folder});
    list.append(Shot{QStringLiteral("inventory_product_receive_quantity"), window,
                     [] { return inventoryApp([] { return new app::ReceiveStockScreen; }); },
                     [](QWidget *root) { root->findChild<app::ReceiveStockScreen *>()->_searchProduct(QStringLiteral("SKU-003")); },
                     700, folder});
    list.append(Shot{QStringLiteral("inventory_product_adjustment"), window,
                     [] {
                         // Same order as for the receive drafts: database, then drafts, then the
                         // screen.
                         prepareLocalData();
                         fillAdjustmentDrafts();
                         return inventoryApp([] {
                             auto *screen = new app::StockAdjustmentScreen;
                             screen->setViewMode(QStringLiteral("review"));
                             return screen;
                         });
                     },
                     {}, 900, folder});
    list.append(Shot{QStringLiteral("inventory_product_adjustment_sheet"), window,
                     [] { return inventoryApp([] { return new app::StockAdjustmentScreen; }); },
                     [](QWidget *root) { root->findChild<app::StockAdjustmentScreen *>()->_searchProduct(QStringLiteral("บรา")); },
                     700, folder});
    return list;
});

} // namespace
