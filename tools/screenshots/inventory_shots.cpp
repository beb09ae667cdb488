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
#include "app/session/api_service.h"
#include "app/session/http_request.h"
#include "app/session/storage_service.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTemporaryDir>

#include <optional>

namespace {

using shots::Shot;

const QString kStore = QStringLiteral("051f56b0-cb81-5a02-97dc-544917d7faca");

template <typename T>
QCoro::Task<> keep(QCoro::Task<T> task, std::optional<T> &out, bool &done)
{
    out.emplace(co_await std::move(task));
    done = true;
}
QCoro::Task<> keep(QCoro::Task<> task, bool &done)
{
    co_await std::move(task);
    done = true;
}

void run(QCoro::Task<> &&task)
{
    bool done = false;
    QCoro::Task<> driver = keep(std::move(task), done);
    while (!done)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

QCoro::Task<> signIn()
{
    app::HttpRequest request;
    request.method = "POST";
    request.url = QUrl(app::ApiService::login());
    request.headers = {{"Content-Type", "application/json"}};
    request.body = R"({"email":"owner@plattera.test","password":"plattera1234"})";
    const app::HttpResponse response = co_await app::sendHttpRequest(std::move(request));
    const std::optional<Json> reply = response.json();
    if (reply && reply->contains("session"))
        co_await app::StorageService::saveSession((*reply)["session"]);
    co_await app::StorageService::saveBrandId(kStore);
}

// A local database of its own holding the POS's copy of the demo catalogue, as after a catalogue download.
void prepareLocalData()
{
    static QTemporaryDir folder;
    static bool prepared = false;
    run(signIn());
    if (prepared)
        return;
    prepared = true;
    app::DatabaseHelper::setDatabaseDirectory(folder.path());
    run([]() -> QCoro::Task<> {
        std::shared_ptr<app::Database> db = co_await app::DatabaseHelper::instance().database();
        const char *rows[][4] = {{"d677b3a2-de46-5516-ae55-5e1d9844a3fc", "8850000000001", "SKU-001", "อเมริกาโน่"},
                                 {"3febba66-77d8-54e7-97d2-7cd8f9634707", "8850000000002", "SKU-002", "ลาเต้"},
                                 {"c36c24c8-91f2-5e25-916a-1feef98606a3", "8850000000003", "SKU-003", "คาปูชิโน่"},
                                 {"eb43161f-7d55-5ce4-93fc-ea4706b64926", "8850000000011", "SKU-011", "บราวนี่"}};
        for (const auto &row : rows) {
            app::SqlArgs args{Json(row[0]), Json(kStore.toStdString()), Json(row[1]), Json(row[2]), Json(row[3])};
            co_await db->execute("INSERT OR REPLACE INTO products (id, brand_id, barcode, sku, name) VALUES (?, ?, ?, ?, ?)",
                                 std::move(args));
        }
    }());
}

Json product(int index)
{
    const char *names[] = {"อเมริกาโน่", "ลาเต้", "คาปูชิโน่", "บราวนี่"};
    const char *ids[] = {"d677b3a2-de46-5516-ae55-5e1d9844a3fc", "3febba66-77d8-54e7-97d2-7cd8f9634707",
                         "c36c24c8-91f2-5e25-916a-1feef98606a3", "eb43161f-7d55-5ce4-93fc-ea4706b64926"};
    const char *codes[] = {"8850000000001", "8850000000002", "8850000000003", "8850000000011"};
    return Json{{"id", ids[index]}, {"barcode", codes[index]}, {"sku", nullptr}, {"name", names[index]}};
}

void fillReceiveDrafts()
{
    run([]() -> QCoro::Task<> {
        app::StockDraftStore store(kStore);
        for (const Json &row : co_await store.receiveDrafts())
            co_await store.removeReceiveDraft(QString::fromStdString(row["id"].get<std::string>()));
        co_await store.addReceiveCount(product(0), 24);
        co_await store.addReceiveCount(product(1), 12);
        co_await store.addReceiveCount(product(3), 6);
    }());
}

void fillAdjustmentDrafts()
{
    run([]() -> QCoro::Task<> {
        app::StockDraftStore store(kStore);
        for (const Json &row : co_await store.adjustmentDrafts())
            co_await store.removeAdjustmentDraft(QString::fromStdString(row["id"].get<std::string>()));
        co_await store.addAdjustment(product(3), -3, QStringLiteral("WASTE"));
        co_await store.addAdjustment(product(2), -1, QStringLiteral("DAMAGED"));
        co_await store.addAdjustment(product(1), 2, QStringLiteral("CORRECTION"));
    }());
}

template <typename Screen>
Screen *screenIn(QWidget *root)
{
    return root->findChild<Screen *>();
}

const QSize kWindow(1280, 720);
const QString kFolder = QStringLiteral("inventory");

QWidget *signedInApp(const std::function<QWidget *()> &page)
{
    prepareLocalData();
    return shots::appWith(page);
}

const shots::ShotRegistrar registrar([] {
    QList<Shot> list;
    list.append(Shot{QStringLiteral("inventory_hub_products"), kWindow,
                     [] { return signedInApp([] { return new app::InventoryScreen; }); }, {}, 600, kFolder});
    list.append(Shot{QStringLiteral("inventory_hub_ingredients"), kWindow,
                     [] { return signedInApp([] { return new app::InventoryScreen; }); },
                     [](QWidget *root) { screenIn<app::InventoryScreen>(root)->setCurrentTab(1); }, 600, kFolder});
    list.append(Shot{QStringLiteral("inventory_ingredient_list"), kWindow,
                     [] { return signedInApp([] { return new app::IngredientListScreen; }); }, {}, 900, kFolder});
    list.append(Shot{QStringLiteral("inventory_ingredient_create"), kWindow,
                     [] { return signedInApp([] { return new app::IngredientListScreen; }); },
                     [](QWidget *root) {
                         shots::settle(600);
                         screenIn<app::IngredientListScreen>(root)->_addIngredient();
                         shots::settle(500);
                         if (auto *dialog = root->findChild<app::IngredientCreateDialog *>()) {
                             dialog->nameField()->setText(QStringLiteral("น้ำดื่มขวดเล็ก"));
                             dialog->setMoreOpen(true);
                         }
                     },
                     700, kFolder});
    list.append(Shot{QStringLiteral("inventory_ingredient_receive"), kWindow,
                     [] { return signedInApp([] { return new app::IngredientReceiveScreen; }); },
                     [](QWidget *root) {
                         auto *screen = screenIn<app::IngredientReceiveScreen>(root);
                         shots::settle(600);
                         screen->selectIngredient(1);
                         screen->quantityText = QStringLiteral("2");
                         screen->costText = QStringLiteral("135");
                         screen->_addLine();
                         screen->selectIngredient(0);
                         screen->quantityText = QStringLiteral("3.5");
                         screen->_addLine();
                     },
                     600, kFolder});
    list.append(Shot{QStringLiteral("inventory_ingredient_receive_form"), kWindow,
                     [] { return signedInApp([] { return new app::IngredientReceiveScreen; }); },
                     [](QWidget *root) {
                         auto *screen = screenIn<app::IngredientReceiveScreen>(root);
                         shots::settle(600);
                         screen->selectIngredient(2);
                         screen->quantityText = QStringLiteral("4");
                         screen->_showAddItemModal();
                     },
                     600, kFolder});
    list.append(Shot{QStringLiteral("inventory_ingredient_adjustment"), kWindow,
                     [] { return signedInApp([] { return new app::IngredientAdjustmentScreen; }); },
                     [](QWidget *root) {
                         auto *screen = screenIn<app::IngredientAdjustmentScreen>(root);
                         shots::settle(600);
                         screen->quantityField()->setText(QStringLiteral("2"));
                     },
                     600, kFolder});
    list.append(Shot{QStringLiteral("inventory_ingredient_history"), kWindow,
                     [] { return signedInApp([] { return new app::IngredientHistoryScreen; }); }, {}, 900, kFolder});
    list.append(Shot{QStringLiteral("inventory_overview"), kWindow,
                     [] { return signedInApp([] { return new app::InventoryOverviewScreen; }); }, {}, 900, kFolder});
    list.append(Shot{QStringLiteral("inventory_overview_narrow"), QSize(800, 720),
                     [] { return signedInApp([] { return new app::InventoryOverviewScreen; }); }, {}, 900, kFolder});
    list.append(Shot{QStringLiteral("inventory_stock_balance"), kWindow,
                     [] { return signedInApp([] { return new app::StockBalanceScreen; }); }, {}, 900, kFolder});
    list.append(Shot{QStringLiteral("inventory_stock_history"), kWindow,
                     [] { return signedInApp([] { return new app::StockImportHistoryScreen; }); },
                     [](QWidget *root) {
                         if (auto *card = root->findChild<app::TransactionCard *>())
                             card->setExpanded(true);
                     },
                     900, kFolder});
    list.append(Shot{QStringLiteral("inventory_product_receive_scan"), kWindow,
                     [] {
                         prepareLocalData();
                         fillReceiveDrafts();
                         return signedInApp([] { return new app::ReceiveStockScreen; });
                     },
                     {}, 900, kFolder});
    list.append(Shot{QStringLiteral("inventory_product_receive_review"), kWindow,
                     [] {
                         prepareLocalData();
                         fillReceiveDrafts();
                         return signedInApp([] {
                             auto *screen = new app::ReceiveStockScreen;
                             screen->setViewMode(QStringLiteral("review"));
                             return screen;
                         });
                     },
                     {}, 900, kFolder});
    list.append(Shot{QStringLiteral("inventory_product_receive_quantity"), kWindow,
                     [] { return signedInApp([] { return new app::ReceiveStockScreen; }); },
                     [](QWidget *root) { screenIn<app::ReceiveStockScreen>(root)->_searchProduct(QStringLiteral("SKU-003")); },
                     700, kFolder});
    list.append(Shot{QStringLiteral("inventory_product_adjustment"), kWindow,
                     [] {
                         prepareLocalData();
                         fillAdjustmentDrafts();
                         return signedInApp([] {
                             auto *screen = new app::StockAdjustmentScreen;
                             screen->setViewMode(QStringLiteral("review"));
                             return screen;
                         });
                     },
                     {}, 900, kFolder});
    list.append(Shot{QStringLiteral("inventory_product_adjustment_sheet"), kWindow,
                     [] { return signedInApp([] { return new app::StockAdjustmentScreen; }); },
                     [](QWidget *root) { screenIn<app::StockAdjustmentScreen>(root)->_searchProduct(QStringLiteral("บรา")); },
                     700, kFolder});
    return list;
});

} // namespace
