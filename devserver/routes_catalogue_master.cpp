// The brand's master catalogue ("/master-products", "/master-categories"), the central catalogue that stores
// import from ("/admin/products") and the recipes of menu items ("/recipes"). Every call is the owner's; the
// store is the token's, never the body's.
#include "devserver/dev_server.h"
#include "devserver/route_json.h"
#include "engine/json_decode.h"

#include <QUuid>

namespace devserver {

namespace {

using routejson::bodyOf;
using routejson::member;
using routejson::text;

// Starting data for the demo store, parsed when masterOf first needs it; a change here shows only
// after the stored copy is gone. Value shapes vary: `cost_price` is null on mp-chips and `stock`
// is 5.0 on mp-cola.
const char *const kDemoMaster = R"({
  "categories": [
    {"id": "mc-drinks", "name": "เครื่องดื่ม", "sort_order": 1},
    {"id": "mc-snacks", "name": "ขนมขบเคี้ยว", "sort_order": 2}
  ],
  "products": [
    {"id": "mp-water", "category_id": "mc-drinks", "barcode": "8851952350017", "sku": "DRINK-001",
     "name": "น้ำดื่ม 600 มล.", "description": "", "price": 10, "cost_price": 6.5, "stock": 48,
     "image_url": null, "is_active": true},
    {"id": "mp-cola", "category_id": "mc-drinks", "barcode": "8851959132012", "sku": "DRINK-002",
     "name": "โคล่า 325 มล.", "description": "กระป๋อง", "price": 17, "cost_price": 12, "stock": 5.0,
     "image_url": null, "is_active": true},
    {"id": "mp-chips", "category_id": "mc-snacks", "barcode": "8850718801213", "sku": "SNACK-001",
     "name": "มันฝรั่งทอด รสออริจินัล", "description": "", "price": 20, "cost_price": null, "stock": 12,
     "image_url": null, "is_active": true}
  ]
})";

// Entries differ in shape, so a reader can't assume one type per field: ap-4 has a numeric
// barcode, ap-7 has `is_pack` as the text "false", ap-5 has no `is_pack` and ap-6 has no
// `cost_price`. ap-3 is named as a pack of 12 while its `is_pack` is false.
const char *const kCentralCatalogue = R"([
  {"id": "ap-1", "name": "น้ำดื่ม 600 มล.", "barcode": "8851952350017", "sku": "W-600", "price": 10, "cost_price": 6, "is_pack": false, "import_count": 12},
  {"id": "ap-2", "name": "น้ำดื่ม 1.5 ลิตร", "barcode": "8851952350024", "sku": "W-1500", "price": 15, "cost_price": 9, "is_pack": false, "import_count": 4},
  {"id": "ap-3", "name": "น้ำดื่ม 600 มล. แพ็ค 12 ขวด", "barcode": "8851952351014", "sku": "W-600-12", "price": 99, "cost_price": 70, "is_pack": false, "import_count": 2},
  {"id": "ap-4", "name": "ชาเขียว 420 มล.", "barcode": 8850999320014, "sku": "TEA-420", "price": 20, "cost_price": 14, "import_count": 0},
  {"id": "ap-5", "name": "กาแฟกระป๋อง x 24", "barcode": "8850999220017", "sku": "COF-24", "price": 360, "cost_price": 280, "import_count": 1},
  {"id": "ap-6", "name": "ขนมปังกรอบ เนยสด", "barcode": "8850250011019", "sku": "BIS-01", "price": 12, "description": "ห่อเล็ก", "import_count": 0},
  {"id": "ap-7", "name": "นมจืด UHT 225 มล.", "barcode": "8851717010012", "sku": "MILK-225", "price": 13, "cost_price": 10, "is_pack": "false", "import_count": 7},
  {"id": "ap-8", "name": "นมจืด UHT ยกลัง", "barcode": "8851717010050", "sku": "MILK-225-36", "price": 420, "cost_price": 350, "is_pack": true, "import_count": 0},
  {"id": "ap-9", "name": "โซดา 325 มล.", "barcode": "8851123210018", "sku": "SODA-325", "price": 12, "cost_price": 8, "import_count": 3}
])";

bool isDemoBrand(DevServer &server, const std::string &brandId)
{
    return brandId == text(member(member(server.store(), "brand"), "id"));
}

// The store's master catalogue, made on first use (the demo store starts with a few products).
Json &masterOf(DevServer &server, const std::string &brandId)
{
    Json &all = server.store()["master_catalogue"];
    if (!all.is_object())
        all = Json::object();
    // Testing for the key, not for content, means a store whose products were all deleted stays
    // empty instead of getting the demo products back.
    if (!all.contains(brandId))
        all[brandId] = isDemoBrand(server, brandId) ? jsondecode::decode(kDemoMaster)
                                                    : Json{{"categories", Json::array()}, {"products", Json::array()}};
    // Callers get a reference into the store, so what they change is kept without writing it back.
    return all[brandId];
}

// One list serves all brands, so an import count raised by one owner shows for the others. It is
// filled on first use and again whenever the stored value is not an array.
Json &centralCatalogue(DevServer &server)
{
    Json &central = server.store()["admin_products"];
    if (!central.is_array())
        central = jsondecode::decode(kCentralCatalogue);
    return central;
}

Json &recipesOf(DevServer &server, const std::string &brandId)
{
    Json &all = server.store()["recipes"];
    if (!all.is_object())
        all = Json::object();
    // operator[] adds a null for a brand not seen before, which this turns into an empty list;
    // even a read therefore creates the brand's entry.
    if (!all[brandId].is_array())
        all[brandId] = Json::array();
    return all[brandId];
}

// Joins the prefix and the first eight hex digits of a new UUID, as in "mp-1b9d6bcd".
std::string shortId(const char *prefix)
{
    return prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toStdString();
}

// Creates a product when the body has no id and edits the one with that id otherwise. All checks
// come before the first write, so a refused request leaves the catalogue as it was.
Reply saveMasterProduct(Json &master, const Json &body)
{
    const std::string name = QString::fromStdString(text(member(body, "name"))).trimmed().toStdString();
    if (name.empty())
        return Reply::error(400, "กรุณาระบุชื่อสินค้า");
    const Json &price = member(body, "price");
    // Numbers and null pass as they are. Text must convert: "12.50" passes, while "abc" converts
    // to 0 and is refused.
    if (!price.is_number() && !price.is_null() && !QString::fromStdString(text(price)).toDouble())
        return Reply::error(400, "ราคาไม่ถูกต้อง");
    const std::string id = text(member(body, "id"));
    const std::string barcode = text(member(body, "barcode"));
    Json &products = master["products"];
    // A product may keep its own barcode, and products without one don't clash. Sending
    // 8851952350017 with id mp-water passes; sending it without an id gets 409, since mp-water
    // already holds it.
    for (const Json &product : products)
        if (!barcode.empty() && text(member(product, "barcode")) == barcode && text(member(product, "id")) != id)
            return Reply::error(409, "บาร์โค้ดนี้มีอยู่ในคลังสินค้าแล้ว");
    // Points into the array, so it must not be used after an append; the append below happens only
    // when it is null.
    Json *existing = nullptr;
    if (!id.empty()) {
        for (Json &product : products)
            if (text(member(product, "id")) == id)
                existing = &product;
        // An id that isn't in this brand's catalogue is an error, not a request to create it; ids
        // of new products are made here.
        if (!existing)
            return Reply::error(404, "ไม่พบสินค้า");
    }
    // Edits start from a copy of the stored product and new ones from defaults that the body may
    // override. Sending {"id": "mp-water", "price": 12} turns the price from 10 to 12 and keeps
    // the barcode and the stock of 48.
    Json record = existing ? *existing : Json{{"id", shortId("mp-")}, {"stock", 0}, {"is_active", true}};
    for (auto it = body.begin(); it != body.end(); ++it)
        if (it.key() != "id")
            record[it.key()] = it.value(); // an edit without `stock` keeps the stock held here
    // Replacing in place keeps the product's position in the list; a new one goes last.
    if (existing)
        *existing = record;
    else
        products.push_back(record);
    return Reply::json(Json{{"success", true}, {"data", record}});
}

} // namespace

static RouteRegistrar catalogueMasterRoutes([](DevServer &server) {
    server.route(QStringLiteral("GET"), QStringLiteral("/master-products"), Access::owner, [&server](Request &request) {
        const std::string &brandId = request.caller.storeId;
        // A first GET also creates the brand's catalogue in the store.
        const Json &master = masterOf(server, brandId);
        return Reply::json(
            Json{{"success", true}, {"products", master["products"]}, {"categories", master["categories"]}});
    });

    server.route(QStringLiteral("POST"), QStringLiteral("/master-products"), Access::owner, [&server](Request &request) {
        const std::string &brandId = request.caller.storeId;
        const Json body = bodyOf(request);
        if (body.is_null())
            return Reply::error(400, "รูปแบบคำขอไม่ถูกต้อง");
        return saveMasterProduct(masterOf(server, brandId), body);
    });

    server.route(QStringLiteral("DELETE"), QStringLiteral("/master-products/:id"), Access::owner, [&server](Request &request) {
        const std::string &brandId = request.caller.storeId;
        Json &products = masterOf(server, brandId)["products"];
        const std::string id = request.params.value(QStringLiteral("id")).toStdString();
        for (auto it = products.begin(); it != products.end(); ++it) {
            if (text(member(*it, "id")) == id) {
                // The erase invalidates the iterator, so the handler must return here instead of
                // continuing the loop.
                products.erase(it);
                return Reply::json(Json{{"success", true}});
            }
        }
        return Reply::error(404, "ไม่พบสินค้า");
    });

    server.route(QStringLiteral("POST"), QStringLiteral("/master-categories"), Access::owner, [&server](Request &request) {
        const std::string &brandId = request.caller.storeId;
        const Json body = bodyOf(request);
        const std::string name = QString::fromStdString(text(member(body, "name"))).trimmed().toStdString();
        if (name.empty())
            return Reply::error(400, "กรุณาระบุชื่อหมวดหมู่");
        // Only a JSON integer is kept: 2 stays 2, while 2.5, "2" or no value becomes 0.
        const Json &order = member(body, "sort_order");
        Json category{{"id", shortId("mc-")},
                      {"brand_id", brandId},
                      {"name", name},
                      {"sort_order", order.is_number_integer() ? order : Json(0)}};
        masterOf(server, brandId)["categories"].push_back(category);
        return Reply::json(Json{{"success", true}, {"data", category}});
    });

    server.route(QStringLiteral("GET"), QStringLiteral("/admin/products"), Access::owner, [&server](Request &) {
        return Reply::json(Json{{"success", true}, {"products", centralCatalogue(server)}});
    });

    server.route(QStringLiteral("PATCH"), QStringLiteral("/admin/products"), Access::owner, [&server](Request &request) {
        const Json body = bodyOf(request);
        // Refers into `body`, which therefore has to outlive the loops below.
        const Json &ids = member(body, "product_ids");
        if (text(member(body, "action")) != "increment_import" || !ids.is_array())
            return Reply::error(400, "Unknown action");
        // Ids that match nothing are passed over and the answer is still a success. An id listed
        // twice counts twice: ap-1 at 12 goes to 14. A product without a numeric count starts at
        // 1.
        for (Json &product : centralCatalogue(server))
            for (const Json &id : ids)
                if (text(id) == text(member(product, "id")))
                    product["import_count"] = member(product, "import_count").is_number()
                                                  ? product["import_count"].get<int>() + 1
                                                  : 1;
        return Reply::json(Json{{"success", true}});
    });

    server.route(QStringLiteral("GET"), QStringLiteral("/recipes"), Access::owner, [&server](Request &request) {
        const std::string &brandId = request.caller.storeId;
        // Full decoding turns percent escapes back into characters, so the id compares equal to
        // the stored text.
        const std::string productId =
            request.query.queryItemValue(QStringLiteral("product_id"), QUrl::FullyDecoded).toStdString();
        // A product without recipes gets an empty list and a success, not a 404. So does a request
        // without `product_id`, because saving a recipe requires one.
        Json list = Json::array();
        for (const Json &recipe : recipesOf(server, brandId))
            if (text(member(recipe, "product_id")) == productId)
                list.push_back(recipe);
        return Reply::json(Json{{"success", true}, {"recipes", list}});
    });

    // Saves one recipe per product and variant: a second save for the same pair replaces the
    // first, so "normal" and "jumbo" of one product can stand side by side.
    server.route(QStringLiteral("POST"), QStringLiteral("/recipes"), Access::owner, [&server](Request &request) {
        const std::string &brandId = request.caller.storeId;
        const Json body = bodyOf(request);
        const std::string productId = text(member(body, "product_id"));
        const std::string variant = text(member(body, "variant_key"));
        const Json &items = member(body, "items");
        if (productId.empty() || (variant != "normal" && variant != "special" && variant != "jumbo"))
            return Reply::error(400, "ข้อมูลสูตรไม่ถูกต้อง");
        if (!items.is_array() || items.empty())
            return Reply::error(400, "สูตรต้องมีวัตถุดิบอย่างน้อย 1 รายการ");
        // The request's `items` are stored and answered as `product_recipe_items`.
        // `yield_quantity` is taken as sent, without a check.
        Json recipe{{"id", shortId("r-")},
                    {"product_id", productId},
                    {"variant_key", variant},
                    {"yield_quantity", member(body, "yield_quantity")},
                    {"product_recipe_items", items}};
        Json &recipes = recipesOf(server, brandId);
        for (auto it = recipes.begin(); it != recipes.end(); ++it) {
            if (text(member(*it, "product_id")) == productId && text(member(*it, "variant_key")) == variant) {
                // The replacement takes over the old id, so a client holding that id still names
                // the same recipe. Everything else comes from the new request; old items are not
                // merged in.
                recipe["id"] = (*it)["id"];
                *it = recipe;
                return Reply::json(Json{{"success", true}, {"data", recipe}});
            }
        }
        recipes.push_back(recipe);
        return Reply::json(Json{{"success", true}, {"data", recipe}});
    });
});

} // namespace devserver
