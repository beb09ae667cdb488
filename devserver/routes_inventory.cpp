// Ingredient stock and product stock of each store: "/ingredients" (reads by query, writes by `action`) and
// "/stock/..." over the store's menu. All the owner's; the store is always the one of the bearer token;
// stock changes with every accepted request, so balances and histories show what was done.
#include "devserver/route_json.h"
#include "devserver/store_data.h"

#include "engine/json_decode.h"

#include <QDateTime>

#include <cmath>

namespace devserver {

namespace {

using routejson::bodyOf;
using routejson::member;
using routejson::success;
using routejson::text;

// The demo store's kitchen: units, categories, ingredients and a few past movements.
const char *const kDemoKitchen = R"({
  "units": [
    {"id": "u-kg", "code": "kg", "name": "กิโลกรัม", "symbol": "กก.", "dimension": "mass", "factor_to_canonical": 1000},
    {"id": "u-g", "code": "g", "name": "กรัม", "symbol": "g", "dimension": "mass", "factor_to_canonical": 1},
    {"id": "u-l", "code": "l", "name": "ลิตร", "symbol": "L", "dimension": "volume", "factor_to_canonical": 1000},
    {"id": "u-ml", "code": "ml", "name": "มิลลิลิตร", "symbol": "ml", "dimension": "volume", "factor_to_canonical": 1},
    {"id": "u-egg", "code": "egg", "name": "ฟอง", "symbol": "ฟอง", "dimension": "count", "factor_to_canonical": 1},
    {"id": "u-piece", "code": "piece", "name": "ชิ้น", "symbol": "ชิ้น", "dimension": "count", "factor_to_canonical": 1},
    {"id": "u-bottle", "code": "bottle", "name": "ขวด", "symbol": "ขวด", "dimension": "custom", "factor_to_canonical": null},
    {"id": "u-tray", "code": "tray", "name": "แผง", "symbol": "แผง", "dimension": "custom", "factor_to_canonical": null},
    {"id": "u-box", "code": "box", "name": "ลัง", "symbol": "ลัง", "dimension": "custom", "factor_to_canonical": null}
  ],
  "categories": [
    {"id": "c-meat", "name": "เนื้อสัตว์"},
    {"id": "c-veg", "name": "ผัก"},
    {"id": "c-dairy", "name": "นมและไข่"},
    {"id": "c-dry", "name": "ของแห้งและเครื่องปรุง"}
  ],
  "ingredients": [
    {"id": "i-pork", "name": "สันคอหมู", "sku": "ING-001", "category_id": "c-meat", "base_unit_id": "u-g",
     "minimum_stock": 2000, "on_hand": 5400, "units": []},
    {"id": "i-egg", "name": "ไข่ไก่", "sku": "ING-002", "category_id": "c-dairy", "base_unit_id": "u-egg",
     "minimum_stock": 30, "on_hand": 24,
     "units": [{"id": "iu-egg-tray", "unit_id": "u-tray", "conversion_to_base": 30, "is_default_purchase_unit": true}]},
    {"id": "i-milk", "name": "นมสด", "sku": "ING-003", "category_id": "c-dairy", "base_unit_id": "u-ml",
     "minimum_stock": 2000, "on_hand": 8000,
     "units": [{"id": "iu-milk-bottle", "unit_id": "u-bottle", "conversion_to_base": 2000, "is_default_purchase_unit": true}]},
    {"id": "i-coffee", "name": "เมล็ดกาแฟคั่วกลาง", "sku": "ING-004", "category_id": "c-dry", "base_unit_id": "u-g",
     "minimum_stock": 1000, "on_hand": 3500, "units": []},
    {"id": "i-sugar", "name": "น้ำตาลทราย", "sku": "ING-005", "category_id": "c-dry", "base_unit_id": "u-g",
     "minimum_stock": 1000, "on_hand": 1000, "units": []},
    {"id": "i-basil", "name": "ใบกะเพรา", "sku": "", "category_id": "c-veg", "base_unit_id": "u-g",
     "minimum_stock": 200, "on_hand": 0, "units": []}
  ],
  "movements": [
    {"ingredient_id": "i-pork", "quantity_delta": 6000, "movement_type": "RECEIVE", "note": "ใบรับ INV-0012"},
    {"ingredient_id": "i-pork", "quantity_delta": -600, "movement_type": "SALE_CONSUMPTION",
     "note": "Auto deduct from recipe 3f1c2a9e-1b2c-4d5e-8f90-123456789abc"},
    {"ingredient_id": "i-egg", "quantity_delta": -6, "movement_type": "WASTE", "note": "ไข่แตกระหว่างขนส่ง"},
    {"ingredient_id": "i-milk", "quantity_delta": 500, "movement_type": "ADJUST_IN", "note": null}
  ]
})";

// Opening stock of the demo catalogue's products, by position: some normal, some low, some out.
const int kDemoProductStock[] = {24, 18, 4, 0, 12, 30, 3, 9, 0, 6, 2, 15, 8, 20, 5};

double finiteNumber(const Json &value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_string()) {
        bool ok = false;
        const double parsed = QString::fromStdString(value.get<std::string>()).trimmed().toDouble(&ok);
        return ok && std::isfinite(parsed) ? parsed : 0;
    }
    return 0;
}

// UTC with milliseconds, unlike the opening entries of the demo store, which are stamped to the
// second.
std::string nowIso()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
}

// The counter keeps ids made within the same millisecond apart: the two purchase units of one new
// ingredient may share the time but end in, say, -4 and -5. The counter starts again with each
// run, and the time part then tells the runs apart.
std::string stampedId(const char *prefix)
{
    static int counter = 0;
    return std::string(prefix) + "-" + std::to_string(QDateTime::currentMSecsSinceEpoch()) + "-"
           + std::to_string(++counter);
}

// The products of the store's menu.
Json productsOf(DevServer &server, const std::string &brandId)
{
    // Returned by value, so callers hold a snapshot of the menu. Pointers from findById into it
    // last only as long as the caller's copy does.
    return stores::listOf(server, brandId, "products");
}

// The store's inventory, made on first use: the demo kitchen and opening stock for the demo brand, empty
// for any other store.
Json &inventoryOf(DevServer &server, const std::string &brandId)
{
    // Tested with contains first, because indexing would create empty entries. Once a store has an
    // inventory it is returned as it stands, so products added to the menu later get no opening
    // stock.
    if (server.store().contains("inventory") && server.store()["inventory"].contains(brandId))
        return server.store()["inventory"][brandId];
    // Built apart and stored at the end, when it is complete. All seven keys are set even for a
    // store without demo data, because the readers index them directly.
    Json inventory{{"units", Json::array()},      {"categories", Json::array()}, {"ingredients", Json::array()},
                   {"movements", Json::array()},  {"receipts", Json::array()},   {"stock", Json::object()},
                   {"transactions", Json::array()}};
    const Json products = productsOf(server, brandId);
    if (brandId == stores::demoStoreId(server)) {
        Json kitchen = jsondecode::decode(kDemoKitchen);
        inventory["units"] = kitchen["units"];
        inventory["categories"] = kitchen["categories"];
        inventory["ingredients"] = kitchen["ingredients"];
        // Dated two days back, so the demo entries are older than whatever is done in this run.
        const std::string opened = QDateTime::currentDateTimeUtc().addDays(-2).toString(Qt::ISODate).toStdString();
        // These are history only and do not go through recordMovement, since on_hand already holds
        // the result. The pork shows it: 6000 received less 600 used is its 5400 on hand. Applying
        // them again would count them twice.
        for (Json movement : kitchen["movements"]) {
            movement["created_at"] = opened;
            inventory["movements"].push_back(movement);
        }
        Json logs = Json::array();
        for (std::size_t i = 0; i < products.size(); ++i) {
            // The table has 15 entries and repeats from the start when the menu is longer: the
            // 16th product, at i = 15, gets 24 like the first.
            const int qty = kDemoProductStock[i % std::size(kDemoProductStock)];
            const std::string id = text(member(products[i], "id"));
            inventory["stock"][id] = Json{{"quantity", qty}, {"updated_at", opened}};
            // A product that opens at 0 has a stock entry but no log line, because nothing was
            // received for it.
            if (qty > 0)
                logs.push_back(Json{{"product_id", id}, {"change_amount", qty}});
        }
        inventory["transactions"].push_back(Json{{"id", "t-opening"},
                                                 {"type", "RECEIVE"},
                                                 {"ref_no", "PO-2401"},
                                                 {"note", "ยอดยกมาเปิดร้าน"},
                                                 {"created_at", opened},
                                                 {"logs", logs}});
    }
    // The entry for all stores is null until the first inventory is made, so it is turned into an
    // object before it is indexed by store.
    Json &all = server.store()["inventory"];
    if (!all.is_object())
        all = Json::object();
    all[brandId] = inventory;
    // A reference into the store: callers change the inventory through it, and no separate save
    // follows.
    return all[brandId];
}

// Gives the first match, or null when the id is absent. The pointer leads into the list itself and
// must not be used after that list has grown or shrunk.
const Json *findById(const Json &list, const std::string &id)
{
    for (const Json &entry : list)
        if (text(member(entry, "id")) == id)
            return &entry;
    return nullptr;
}

// The same search for a list that may be changed. Overload resolution picks it for a non-const
// list, and writing through the result changes the stored entry.
Json *findById(Json &list, const std::string &id)
{
    for (Json &entry : list)
        if (text(member(entry, "id")) == id)
            return &entry;
    return nullptr;
}

// An ingredient as the app reads it: its base unit, own units, balance and category name joined in.
Json ingredientView(const Json &inventory, const Json &ingredient)
{
    // Works on a copy. The two erased fields return below under other names: on_hand as
    // quantity_on_hand inside ingredient_stock_balances, and units, with their names joined in, as
    // ingredient_units.
    Json view = ingredient;
    view.erase("on_hand");
    view.erase("units");
    // An id that matches no unit gives null for both unit fields and does not fail the whole list;
    // the category below is treated the same way.
    const Json *base = findById(inventory["units"], text(member(ingredient, "base_unit_id")));
    view["base_unit"] = base ? member(*base, "symbol") : Json();
    view["measurement_units"] = base ? *base : Json();
    const Json *category = findById(inventory["categories"], text(member(ingredient, "category_id")));
    view["category"] = category ? member(*category, "name") : Json();
    // Fits recordMovement, which sets no lower bound on a balance.
    view["allow_negative"] = true;
    Json units = Json::array();
    for (const Json &own : member(ingredient, "units")) {
        // The copy keeps the conversion factor and default flag of the ingredient's own unit; only
        // the name and symbol come from the shared unit list.
        Json entry = own;
        const Json *unit = findById(inventory["units"], text(member(own, "unit_id")));
        entry["unit_name"] = unit ? member(*unit, "name") : Json();
        entry["measurement_units"] =
            unit ? Json{{"name", member(*unit, "name")}, {"symbol", member(*unit, "symbol")}} : Json();
        units.push_back(entry);
    }
    view["ingredient_units"] = units;
    view["ingredient_stock_balances"] = Json{{"quantity_on_hand", member(ingredient, "on_hand")}};
    return view;
}

// The view parameter selects the answer: "metadata" for categories and units, "history" for
// movements, and any other value, or none, for the ingredient list.
Reply readIngredients(Json &inventory, const Request &request)
{
    const QString view = request.query.queryItemValue(QStringLiteral("view"));
    // Text that is not a number reads as 0 and is raised to 1, so a request without a limit gets a
    // single row. A limit of 250 is cut to 100. The metadata view ignores it.
    const int limit = qBound(1, request.query.queryItemValue(QStringLiteral("limit")).toInt(), 100);
    if (view == QStringLiteral("metadata"))
        return success(Json{{"categories", inventory["categories"]}, {"units", inventory["units"]}});
    if (view == QStringLiteral("history")) {
        Json movements = Json::array();
        const Json &all = inventory["movements"];
        // Movements are appended as they happen, so walking backwards gives the newest first, and
        // the limit keeps the latest ones.
        for (auto it = all.rbegin(); it != all.rend() && int(movements.size()) < limit; ++it) {
            Json movement = *it;
            // A movement whose ingredient cannot be found is still listed, with null for its name
            // and base unit.
            const Json *ingredient = findById(inventory["ingredients"], text(member(*it, "ingredient_id")));
            const Json *base = ingredient ? findById(inventory["units"], text(member(*ingredient, "base_unit_id")))
                                          : nullptr;
            movement["ingredients"] = Json{{"name", ingredient ? member(*ingredient, "name") : Json()},
                                           {"base_unit", base ? member(*base, "symbol") : Json()}};
            movements.push_back(movement);
        }
        return success(Json{{"movements", movements}});
    }
    // Fully decoded, so percent-encoded Thai text is compared as plain characters. Trimmed and in
    // lower case, it matches any part of the name or the sku; an empty search matches everything.
    const QString search =
        request.query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded).trimmed().toLower();
    Json list = Json::array();
    for (const Json &ingredient : inventory["ingredients"]) {
        if (!search.isEmpty() && !QString::fromStdString(text(member(ingredient, "name"))).toLower().contains(search)
            && !QString::fromStdString(text(member(ingredient, "sku"))).toLower().contains(search))
            continue;
        // Tested after the search filter, so the limit counts matches and not the ingredients
        // looked at.
        if (int(list.size()) >= limit)
            break;
        list.push_back(ingredientView(inventory, ingredient));
    }
    return success(Json{{"ingredients", list}});
}

// Changes the balance and writes the movement together, so that history and stock agree. Stock
// changes to an existing ingredient should go through here. The delta is signed and in the base
// unit, and the result may fall below zero: 24 eggs with a waste of 30 leaves -6.
void recordMovement(Json &inventory, Json &ingredient, double delta, const std::string &type, const Json &note)
{
    ingredient["on_hand"] = finiteNumber(member(ingredient, "on_hand")) + delta;
    inventory["movements"].push_back(Json{{"ingredient_id", member(ingredient, "id")},
                                          {"quantity_delta", delta},
                                          {"movement_type", type},
                                          {"note", note},
                                          {"created_at", nowIso()}});
}

// Runs the command named by action; a body without an action creates an ingredient. Each branch
// makes its checks before its first change, so an error reply leaves the inventory as it was.
Reply writeIngredients(Json &inventory, const Json &body)
{
    const std::string action = text(member(body, "action"));
    if (action == "adjust") {
        Json *ingredient = findById(inventory["ingredients"], text(member(body, "ingredient_id")));
        const std::string type = text(member(body, "movement_type"));
        const double quantity = finiteNumber(member(body, "quantity_delta"));
        if (!ingredient)
            return Reply::error(404, "ไม่พบวัตถุดิบ");
        if (type != "WASTE" && type != "ADJUST_IN" && type != "ADJUST_OUT")
            return Reply::error(400, "ประเภทการปรับยอดไม่ถูกต้อง");
        // Refuses zero and negative amounts, and also unreadable ones, which finiteNumber has
        // turned into 0.
        if (!(quantity > 0))
            return Reply::error(400, "จำนวนต้องมากกว่า 0");
        // The request carries a positive amount and the type gives the direction: 5 with ADJUST_IN
        // records 5, while 5 with WASTE or ADJUST_OUT records -5.
        recordMovement(inventory, *ingredient, type == "ADJUST_IN" ? quantity : -quantity, type, member(body, "note"));
        return success();
    }
    if (action == "add_ingredient_unit") {
        Json *ingredient = findById(inventory["ingredients"], text(member(body, "ingredient_id")));
        const std::string unitId = text(member(body, "unit_id"));
        const double conversion = finiteNumber(member(body, "conversion_to_base"));
        // The unit must already be in the store's list, because ingredientView takes its name and
        // symbol from there.
        if (!ingredient || !findById(inventory["units"], unitId))
            return Reply::error(404, "ไม่พบวัตถุดิบหรือหน่วย");
        if (!(conversion > 0))
            return Reply::error(400, "อัตราแปลงต้องมากกว่า 0");
        // Here an ingredient takes a given unit once only; a second factor for the same unit would
        // leave it unclear which one applies.
        for (const Json &own : (*ingredient)["units"])
            if (text(member(own, "unit_id")) == unitId)
                return Reply::error(409, "วัตถุดิบนี้มีหน่วยนี้แล้ว");
        (*ingredient)["units"].push_back(Json{{"id", stampedId("iu")},
                                              {"unit_id", unitId},
                                              {"conversion_to_base", conversion},
                                              {"is_default_purchase_unit", false}});
        return success();
    }
    if (action == "create_unit") {
        const std::string name = text(member(body, "name"));
        const std::string symbol = text(member(body, "symbol"));
        if (name.empty() || symbol.empty())
            return Reply::error(400, "กรุณากรอกชื่อหน่วยและชื่อย่อ");
        // A unit made here has no factor of its own. How much it holds is set for each ingredient
        // by conversion_to_base: one tray is 30 eggs only in the egg's own units.
        Json unit{{"id", stampedId("u")},        {"code", nullptr},         {"name", name},
                  {"symbol", symbol},        {"dimension", "custom"},   {"factor_to_canonical", nullptr}};
        inventory["units"].push_back(unit);
        return success(Json{{"unit", unit}});
    }
    if (action == "create_category") {
        const std::string name = text(member(body, "name"));
        if (name.empty())
            return Reply::error(400, "กรุณากรอกชื่อหมวดหมู่");
        Json category{{"id", stampedId("c")}, {"name", name}};
        inventory["categories"].push_back(category);
        return success(Json{{"category", category}});
    }
    if (action == "receive_batch") {
        const Json &items = member(body, "items");
        if (!items.is_array() || items.empty())
            return Reply::error(400, "ไม่มีรายการรับเข้า");
        // The batch is collected first and applied afterwards, so a bad item late in the list
        // refuses the receipt before any balance has moved. The pointers stay valid because
        // applying the changes adds to the movements and not to the ingredients.
        std::vector<std::pair<Json *, double>> changes;
        for (const Json &item : items) {
            Json *ingredient = findById(inventory["ingredients"], text(member(item, "ingredient_id")));
            const double quantity = finiteNumber(member(item, "purchase_quantity"));
            const double conversion = finiteNumber(member(item, "conversion_to_base"));
            if (!ingredient)
                return Reply::error(404, "ไม่พบวัตถุดิบในใบรับ");
            if (!(quantity > 0) || !(conversion > 0))
                return Reply::error(400, "จำนวนและอัตราแปลงต้องมากกว่า 0");
            // Converted into the base unit with the factor sent in the item: 2 trays at 30 are 60
            // eggs, which takes a balance of 24 to 84. An ingredient listed twice gets two
            // entries, and both are added.
            changes.emplace_back(ingredient, quantity * conversion);
        }
        // Made before the loop, so the note of each movement names the receipt it belongs to.
        const std::string receiptId = stampedId("r");
        for (auto &[ingredient, delta] : changes)
            recordMovement(inventory, *ingredient, delta, "RECEIVE", Json("ใบรับ " + receiptId));
        // The body is kept as it was sent, so the quantities and factors behind the converted
        // movements can still be read.
        inventory["receipts"].push_back(Json{{"id", receiptId}, {"body", body}});
        return success(Json{{"receipt_id", receiptId}});
    }
    // Stops a misspelt action here; otherwise it would go on and be taken for a new ingredient.
    if (!action.empty())
        return Reply::error(400, "ไม่รู้จักคำสั่งนี้");

    const std::string name = text(member(body, "name"));
    const std::string baseUnitId = text(member(body, "base_unit_id"));
    if (name.empty())
        return Reply::error(400, "กรุณากรอกชื่อวัตถุดิบ");
    // The base unit is required because the balance, the minimum and the movements are all counted
    // in it.
    if (!findById(inventory["units"], baseUnitId))
        return Reply::error(400, "ไม่พบหน่วยตัดสต็อก");
    // Built in full before the ingredient is stored, so one bad purchase unit refuses the whole
    // ingredient. Only the checked fields are copied from the request, and each unit gets a new
    // id.
    Json units = Json::array();
    const Json &given = member(body, "units");
    if (given.is_array())
        for (const Json &unit : given) {
            if (!findById(inventory["units"], text(member(unit, "unit_id"))) || !(finiteNumber(member(unit, "conversion_to_base")) > 0))
                return Reply::error(400, "หน่วยซื้อไม่ถูกต้อง");
            units.push_back(Json{{"id", stampedId("iu")},
                                 {"unit_id", text(member(unit, "unit_id"))},
                                 {"conversion_to_base", finiteNumber(member(unit, "conversion_to_base"))},
                                 {"is_default_purchase_unit", member(unit, "is_default_purchase_unit").is_boolean()
                                                                  && member(unit, "is_default_purchase_unit").get<bool>()}});
        }
    // A new ingredient starts at 0 and without a movement. Stock it already has is entered
    // afterwards, through a receipt or an adjustment.
    inventory["ingredients"].push_back(Json{{"id", stampedId("i")},
                                            {"name", name},
                                            {"sku", text(member(body, "sku"))},
                                            {"category_id", member(body, "category_id")},
                                            {"base_unit_id", baseUnitId},
                                            {"minimum_stock", finiteNumber(member(body, "minimum_stock"))},
                                            {"on_hand", 0},
                                            {"units", units}});
    return success();
}

// Items of a receipt or adjustment checked against the store's catalogue: product id and whole quantity.
Reply applyStock(DevServer &server, const std::string &brandId, const Json &body, bool adjusting)
{
    // A snapshot of the menu to check product ids against; the stock itself is kept in the
    // inventory, not in the products.
    const Json products = productsOf(server, brandId);
    Json &inventory = inventoryOf(server, brandId);
    const Json &items = member(body, "items");
    if (!items.is_array() || items.empty())
        return Reply::error(400, "ไม่มีรายการสินค้า");
    // The first pass only checks and the second only applies, so a request with one bad item
    // changes no stock at all.
    for (const Json &item : items) {
        const Json &qty = member(item, "qty");
        if (!findById(products, text(member(item, "product_id"))))
            return Reply::error(404, "ไม่พบสินค้าในร้านนี้");
        // Only JSON integers pass: 2.5 and the string "3" are refused, and so is 0. A receipt must
        // be positive, while an adjustment may have either sign.
        if (!qty.is_number_integer() || qty.get<qint64>() == 0 || (!adjusting && qty.get<qint64>() < 0))
            return Reply::error(400, "จำนวนสินค้าไม่ถูกต้อง");
        const std::string type = text(member(item, "type"));
        if (adjusting && type != "WASTE" && type != "DAMAGED" && type != "CORRECTION")
            return Reply::error(400, "ประเภทการปรับยอดไม่ถูกต้อง");
    }
    const std::string now = nowIso();
    Json logs = Json::array();
    // The fields can be read directly here because the first pass has checked them. A product
    // listed twice is changed twice, each time from the balance left by the line before.
    for (const Json &item : items) {
        const std::string id = text(member(item, "product_id"));
        qint64 change = item["qty"].get<qint64>();
        // Waste and damage always take stock out, whatever sign they came with.
        if (adjusting && text(member(item, "type")) != "CORRECTION")
            change = -std::llabs(change);
        // Indexing creates the entry for a product that has had no stock yet, and its count then
        // starts from 0.
        Json &stock = inventory["stock"][id];
        // From a balance of 4, WASTE with 3 or with -3 gives 1, CORRECTION with -3 gives 1 and
        // with 3 gives 7. There is no floor, so the balance may go negative.
        stock["quantity"] = (stock.contains("quantity") ? stock["quantity"].get<qint64>() : 0) + change;
        stock["updated_at"] = now;
        // Logs the signed change after the rule for waste, not the number sent. The type is kept
        // for each line because the overview finds the losses by it.
        logs.push_back(Json{{"product_id", id}, {"change_amount", change}, {"type", member(item, "type")}});
    }
    // The two requests spell the reference differently, but it is stored as ref_no for both, so
    // the history reads one key.
    const char *refKey = adjusting ? "refNo" : "ref_no";
    inventory["transactions"].push_back(Json{{"id", stampedId("t")},
                                             {"type", adjusting ? "ADJUST" : "RECEIVE"},
                                             {"ref_no", member(body, refKey)},
                                             {"note", member(body, "note")},
                                             {"created_at", now},
                                             {"logs", logs}});
    return success(Json{{"data", Json{{"items", items.size()}}}});
}

// The details come from the menu as it is now, so an old entry shows a renamed product under its
// new name. For a product no longer on the menu the result is null, while the log line itself
// stays.
Json productMaster(const Json &products, const std::string &id)
{
    const Json *product = findById(products, id);
    if (!product)
        return Json();
    return Json{{"name", member(*product, "name")},
                {"barcode", member(*product, "barcode")},
                {"image_url", member(*product, "image_url")}};
}

} // namespace

// The handlers keep a reference to the server, which must outlive them. The POST handlers answer a
// null body with 400 before inventoryOf is called, so such a request does not create the store's
// inventory.
static RouteRegistrar inventoryRoutes([](DevServer &server) {
    // The store is the token's, never the body's.
    server.route(QStringLiteral("GET"), QStringLiteral("/ingredients"), Access::owner, [&server](Request &request) {
        const std::string &brandId = request.caller.storeId;
        return readIngredients(inventoryOf(server, brandId), request);
    });

    server.route(QStringLiteral("POST"), QStringLiteral("/ingredients"), Access::owner, [&server](Request &request) {
        const std::string &brandId = request.caller.storeId;
        const Json body = bodyOf(request);
        if (body.is_null())
            return Reply::error(400, "รูปแบบคำขอไม่ถูกต้อง");
        // The inventory is passed by reference, so what the action changes is kept in the store.
        return writeIngredients(inventoryOf(server, brandId), body);
    });

    server.route(QStringLiteral("POST"), QStringLiteral("/stock/receive"), Access::owner, [&server](Request &request) {
        const std::string &brandId = request.caller.storeId;
        const Json body = bodyOf(request);
        return body.is_null() ? Reply::error(400, "รูปแบบคำขอไม่ถูกต้อง") : applyStock(server, brandId, body, false);
    });

    server.route(QStringLiteral("POST"), QStringLiteral("/stock/adjust"), Access::owner, [&server](Request &request) {
        const std::string &brandId = request.caller.storeId;
        const Json body = bodyOf(request);
        return body.is_null() ? Reply::error(400, "รูปแบบคำขอไม่ถูกต้อง") : applyStock(server, brandId, body, true);
    });

    server.route(QStringLiteral("GET"), QStringLiteral("/stock/list"), Access::owner, [&server](Request &request) {
        const std::string &brandId = request.caller.storeId;
        const Json products = productsOf(server, brandId);
        const Json &stock = inventoryOf(server, brandId)["stock"];
        Json data = Json::array();
        // Runs over the menu and not over the stock entries, so each product has a row, with 0 and
        // a null date if nothing was recorded. Stock left from a deleted product is not shown.
        for (const Json &product : products) {
            const std::string id = text(member(product, "id"));
            const Json entry = stock.contains(id) ? stock[id] : Json::object();
            data.push_back(Json{{"product_id", id},
                                {"name", member(product, "name")},
                                {"barcode", member(product, "barcode")},
                                {"sku", member(product, "sku")},
                                {"price", member(product, "price")},
                                {"image_url", member(product, "image_url")},
                                {"quantity", entry.value("quantity", Json(0))},
                                {"updated_at", entry.value("updated_at", Json())}});
        }
        return Reply::ok(data);
    });

    server.route(QStringLiteral("GET"), QStringLiteral("/stock/history"), Access::owner, [&server](Request &request) {
        const std::string &brandId = request.caller.storeId;
        const Json products = productsOf(server, brandId);
        const Json &transactions = inventoryOf(server, brandId)["transactions"];
        Json data = Json::array();
        // Transactions are appended, so the reverse walk gives the newest first. Receipts and
        // adjustments come in one list, with no limit on its length.
        for (auto it = transactions.rbegin(); it != transactions.rend(); ++it) {
            Json logs = Json::array();
            for (const Json &log : (*it)["logs"])
                logs.push_back(Json{{"change_amount", log["change_amount"]},
                                    {"product_master", productMaster(products, text(log["product_id"]))}});
            data.push_back(Json{{"id", (*it)["id"]},
                                {"created_at", (*it)["created_at"]},
                                {"note", (*it)["note"]},
                                {"ref_no", (*it)["ref_no"]},
                                {"stock_logs", logs}});
        }
        return Reply::ok(data);
    });

    server.route(QStringLiteral("GET"), QStringLiteral("/stock/overview"), Access::owner, [&server](Request &request) {
        const std::string &brandId = request.caller.storeId;
        const Json products = productsOf(server, brandId);
        Json &inventory = inventoryOf(server, brandId);
        qint64 items = 0, low = 0, out = 0, lostItems = 0;
        double value = 0, lostValue = 0;
        for (const Json &product : products) {
            const std::string id = text(member(product, "id"));
            // The contains test keeps this read from creating stock entries for products without
            // any.
            const qint64 qty = inventory["stock"].contains(id) ? inventory["stock"][id]["quantity"].get<qint64>() : 0;
            // Each product falls into one group at most: 0 or less is out, 1 to 5 is low, and 6 or
            // more is neither.
            if (qty <= 0)
                ++out;
            else if (qty <= 5)
                ++low;
            // A negative balance counts as out of stock but takes nothing off the totals: balances
            // of 10 and -3 give 10 items, not 7.
            if (qty > 0) {
                items += qty;
                value += double(qty) * finiteNumber(member(product, "price"));
            }
        }
        Json recent = Json::array();
        const Json &transactions = inventory["transactions"];
        for (auto it = transactions.rbegin(); it != transactions.rend(); ++it) {
            // Losses are summed over the whole history, not over a period. Corrections are left
            // out even when they lower the stock.
            for (const Json &log : (*it)["logs"]) {
                const std::string type = text(member(log, "type"));
                if (type == "WASTE" || type == "DAMAGED") {
                    // Waste is logged as a negative change, so the absolute value gives the pieces
                    // lost.
                    const qint64 lost = std::llabs(log["change_amount"].get<qint64>());
                    lostItems += lost;
                    const Json *product = findById(products, text(log["product_id"]));
                    // Valued at today's menu price: 3 lost pieces at 40 add 120. A product no
                    // longer on the menu still adds its pieces, but no value.
                    lostValue += double(lost) * (product ? finiteNumber(member(*product, "price")) : 0);
                }
            }
            // Takes the five newest receipts. The loop does not stop once it has them, because
            // older transactions still count towards the losses.
            if ((*it)["type"] == "RECEIVE" && recent.size() < 5)
                recent.push_back(Json{{"ref_no", (*it)["ref_no"]}, {"note", (*it)["note"]}, {"created_at", (*it)["created_at"]}});
        }
        // The SKU total is the number of products on the menu, whether or not they have stock.
        Json stats{{"totalSKUs", products.size()}, {"totalItems", items},   {"lowStockCount", low},
                   {"outOfStockCount", out},       {"totalValue", value},   {"lostValue", lostValue},
                   {"lostItemsCount", lostItems}};
        return Reply::json(Json{{"success", true}, {"stats", stats}, {"recentTransactions", recent}});
    });
});

} // namespace devserver
