/*
 * Holds a built-in template catalogue and turns an owner's choices from it into a store's starting
 * data. Reading goes through one lookup that prefers a catalogue placed in the server's store over
 * the built-in one, and both the public route and the key-protected table route use it. Completion
 * runs in a fixed order: the brand must be the caller's, the body must pass validation, then the
 * lists are built in memory and only then written to the store. The builder relies on that
 * validation and does not repeat it.
 */
#include "devserver/route_json.h"
#include "devserver/routes_pos.h"
#include "devserver/store_data.h"

#include <QSet>

// A new store's set-up: GET "/onboarding/templates" (the template catalogue), a stand-in of the template
// service's five read-only tables under "/template-service/rest/v1/<table>", and POST
// "/onboarding/complete", which gives the signed-in owner's store the chosen products, banners and tables
// (GET "/pos/init" then sells them). Template pictures are names under the demo picture storage.
//
// The template service answers only requests that carry its key twice ("apikey" and "Authorization:
// Bearer <key>"); the key is PLATTERA_TEMPLATE_SERVICE_KEY, the same setting the app reads. Without a key
// set, the stand-in refuses every request, as the hosted service would.

namespace devserver {

namespace {

using routejson::member;
using routejson::newId;
using routejson::text;

// The top-level names are looked up as text by the routes below, so renaming one means changing
// them too. Products and banners point to a store type through store_type_id, and sort_order
// starts again at 1 within each type's products. An image row carries its category's name nested
// beside category_id, so a reader needs no second lookup; keep the two in step, as in image 1,
// whose category_id 1 goes with the name of category 1.
const char *const kTemplates = R"({
  "store_types": [
    {"id": 1, "name": "คาเฟ่ & เครื่องดื่ม", "icon_url": "onboarding/type-cafe.png", "description": "กาแฟ ชา ขนม", "sort_order": 1, "is_active": true},
    {"id": 2, "name": "ร้านก๋วยเตี๋ยว", "icon_url": "onboarding/type-noodle.png", "description": "ก๋วยเตี๋ยวและเกาเหลา", "sort_order": 2, "is_active": true},
    {"id": 3, "name": "อาหารตามสั่ง", "icon_url": "onboarding/type-rice.png", "description": "ข้าวราดกะเพรา ผัด ทอด", "sort_order": 3, "is_active": true}
  ],
  "products": [
    {"id": 101, "store_type_id": 1, "name": "อเมริกาโน่เย็น", "category_name": "กาแฟ", "price": 50, "cost_price": 18, "image_url": "onboarding/americano.png", "is_recommended": true, "is_active": true, "sort_order": 1},
    {"id": 102, "store_type_id": 1, "name": "ลาเต้เย็น", "category_name": "กาแฟ", "price": 55, "cost_price": 20, "image_url": "onboarding/latte.png", "is_recommended": false, "is_active": true, "sort_order": 2},
    {"id": 103, "store_type_id": 1, "name": "ชาไทยเย็น", "category_name": "ชา", "price": 45, "cost_price": 15, "image_url": "onboarding/thai-tea.png", "is_recommended": true, "is_active": true, "sort_order": 3},
    {"id": 104, "store_type_id": 1, "name": "ชาเขียวมัทฉะ", "category_name": "ชา", "price": 60, "cost_price": 22, "image_url": "onboarding/matcha.png", "is_recommended": false, "is_active": true, "sort_order": 4},
    {"id": 105, "store_type_id": 1, "name": "บราวนี่", "category_name": "เบเกอรี่", "price": 65, "cost_price": 25, "image_url": "onboarding/brownie.png", "is_recommended": false, "is_active": true, "sort_order": 5},
    {"id": 106, "store_type_id": 1, "name": "ครัวซองต์เนยสด", "category_name": "เบเกอรี่", "price": 59.5, "cost_price": 24, "image_url": "onboarding/croissant.png", "is_recommended": false, "is_active": true, "sort_order": 6},
    {"id": 201, "store_type_id": 2, "name": "เส้นเล็กต้มยำ", "category_name": "ก๋วยเตี๋ยว", "price": 50, "cost_price": 20, "image_url": "onboarding/tomyum.png", "is_recommended": true, "is_active": true, "sort_order": 1},
    {"id": 202, "store_type_id": 2, "name": "เกาเหลาหมูตุ๋น", "category_name": "เกาเหลา", "price": 60, "cost_price": 25, "image_url": "onboarding/kaolao.png", "is_recommended": false, "is_active": true, "sort_order": 2},
    {"id": 203, "store_type_id": 2, "name": "น้ำกระเจี๊ยบ", "category_name": null, "price": 20, "cost_price": 5, "image_url": "onboarding/roselle.png", "is_recommended": false, "is_active": true, "sort_order": 3},
    {"id": 301, "store_type_id": 3, "name": "ข้าวกะเพราหมูสับไข่ดาว", "category_name": "จานเดียว", "price": 60, "cost_price": 25, "image_url": "onboarding/krapao.png", "is_recommended": true, "is_active": true, "sort_order": 1},
    {"id": 302, "store_type_id": 3, "name": "ข้าวผัดกุ้ง", "category_name": "จานเดียว", "price": 65, "cost_price": 28, "image_url": "onboarding/fried-rice.png", "is_recommended": false, "is_active": true, "sort_order": 2}
  ],
  "banners": [
    {"id": 1, "store_type_id": 1, "title": "กาแฟหอมกรุ่นทุกเช้า", "image_url": "onboarding/banner-cafe.png", "sort_order": 1, "is_active": true},
    {"id": 2, "store_type_id": 2, "title": "ก๋วยเตี๋ยวน้ำใส เส้นเหนียวนุ่ม", "image_url": "onboarding/banner-noodle.png", "sort_order": 2, "is_active": true},
    {"id": 3, "store_type_id": 3, "title": "อาหารตามสั่ง ทำสดใหม่ทุกจาน", "image_url": "onboarding/banner-rice.png", "sort_order": 3, "is_active": true}
  ],
  "categoriesphotoadmin": [{"id": 1, "name": "ของทานเล่น"}, {"id": 2, "name": "เครื่องดื่ม"}],
  "images": [
    {"id": 1, "name": "เฟรนช์ฟรายส์", "price": 49, "url": "onboarding/library-fries.png", "category_id": 1, "categoriesphotoadmin": {"name": "ของทานเล่น"}},
    {"id": 2, "name": "น้ำมะนาวโซดา", "price": null, "url": "onboarding/library-lime-soda.png", "category_id": 2, "categoriesphotoadmin": {"name": "เครื่องดื่ม"}}
  ]
})";

const Json &templates()
{
    // Parsed once, on the first call; the reference handed out stays valid for the life of the
    // program. Malformed JSON in the literal would throw here, not at start-up.
    static const Json parsed = Json::parse(kTemplates);
    return parsed;
}

// The template catalogue of the stand-in; a test may replace it under the store's "templates".
const Json &templatesOf(DevServer &server)
{
    // Indexing adds a null "templates" when there is none, and null is not an object, so the
    // built-in catalogue is used. A replacement counts as a whole: a list it lacks is not filled
    // in from the built-in one.
    const Json &own = server.store()["templates"];
    return own.is_object() ? own : templates();
}

bool templateKeyAccepted(const Request &request)
{
    // Read anew on each request, so a changed setting takes effect without a restart. Only the
    // setting is trimmed; the headers must match exactly. With the key "abc", apikey must be "abc"
    // and authorization "Bearer abc".
    const QByteArray key = qgetenv("PLATTERA_TEMPLATE_SERVICE_KEY").trimmed();
    return !key.isEmpty() && request.header("apikey") == key && request.header("authorization") == "Bearer " + key;
}

// The store the completion gives the owner: categories by name in the order first met, products, banners
// and the tables "T-1" … "T-n".
Json seededStore(const std::string &brandId, const Json &body)
{
    // The body must already have passed invalidCompletion: the loops and the tableCount conversion
    // below count on its types and range. Nothing is stored here; the caller writes the result.
    Json categories = Json::array();
    Json products = Json::array();
    // Maps a category name to the id made for it, so later products of that name join the same
    // category.
    QHash<QString, std::string> categoryIds;
    for (const Json &entry : member(body, "selectedProducts")) {
        // Trimmed before it serves as the key, so names that differ only in outer spaces share one
        // category. A blank name falls into a general category, which is created only when a
        // product needs it.
        const QString categoryName = QString::fromStdString(text(member(entry, "category_name"))).trimmed();
        const QString key = categoryName.isEmpty() ? QStringLiteral("ทั่วไป") : categoryName;
        // Products named "กาแฟ", "ชา", "กาแฟ" give two categories with sort_order 1 and 2, and the
        // third product takes the first one's id. The size is read before the push, hence the + 1.
        if (!categoryIds.contains(key)) {
            categoryIds.insert(key, newId());
            categories.push_back(Json{{"id", categoryIds.value(key)},
                                      {"name", key.toStdString()},
                                      {"sort_order", int(categories.size()) + 1}});
        }
        // A price that is not a number becomes 0, so the stored price is always numeric, as the
        // order total in POST /dev/orders needs. The cost price is copied as it came.
        const Json &price = member(entry, "price");
        // Each entry gets a new id, not the template's, so choosing the same template twice makes
        // two separate products.
        products.push_back(Json{{"id", newId()},
                                {"category_id", categoryIds.value(key)},
                                {"barcode", ""},
                                {"sku", ""},
                                {"name", text(member(entry, "name"))},
                                {"price", price.is_number() ? price : Json(0)},
                                {"price_special", nullptr},
                                {"price_jumbo", nullptr},
                                {"cost_price", member(entry, "cost_price")},
                                {"image_url", text(member(entry, "image_url"))},
                                {"is_recommended", member(entry, "is_recommended") == Json(true)},
                                {"options", Json::array()},
                                {"is_available", true},
                                {"item_type", "food"}});
    }
    Json banners = Json::array();
    int order = 0;
    // An empty list is allowed and gives no banners. Here sort_order counts from 0, while the
    // categories above count from 1.
    for (const Json &url : member(body, "selectedBannerUrls"))
        banners.push_back(Json{{"id", newId()}, {"brand_id", brandId}, {"image_name", text(url)},
                               {"title", ""}, {"link_url", ""}, {"sort_order", order++}, {"is_active", true}});
    Json tables = Json::array();
    // The conversion throws on a value that is not a number, which validation has already ruled
    // out.
    const int count = member(body, "tableCount").get<int>();
    for (int number = 1; number <= count; ++number) {
        const std::string id = newId();
        // Table 3 becomes "T-3" with passcode and access_token "1003"; its access_tokens entry is
        // the first six characters of its id. That last list is the one findTable searches when an
        // order is placed. As label, access_token and access_tokens are filled here, posTables
        // leaves them as they are.
        tables.push_back(Json{{"id", id},
                              {"brand_id", brandId},
                              {"name", "T-" + std::to_string(number)},
                              {"label", "T-" + std::to_string(number)},
                              {"table_number", number},
                              {"zone", "ในร้าน"},
                              {"seats", 4},
                              {"status", "available"},
                              {"passcode", QString::number(1000 + number).toStdString()},
                              {"access_token", QString::number(1000 + number).toStdString()},
                              {"access_tokens", Json::array({id.substr(0, 6)})}});
    }
    return Json{{"categories", std::move(categories)},
                {"products", std::move(products)},
                {"banners", std::move(banners)},
                {"tables", std::move(tables)}};
}

// Returns the message for the first rule broken, or nothing when the body can be used. Any new
// field that seededStore reads with a fixed type needs its check here.
std::optional<std::string> invalidCompletion(const Json &body)
{
    if (!body.is_object())
        return "a JSON object is required";
    const Json &products = member(body, "selectedProducts");
    // At least one product is required, whereas the banner list below may be empty but must be
    // present as a list.
    if (!products.is_array() || products.empty())
        return "selectedProducts must hold at least one product";
    for (const Json &entry : products)
        if (!entry.is_object())
            return "selectedProducts must hold objects";
    const Json &urls = member(body, "selectedBannerUrls");
    if (!urls.is_array())
        return "selectedBannerUrls must be a list";
    const Json &count = member(body, "tableCount");
    // The integer test has to stand first, since it keeps the conversions after it from running on
    // null or text. Both ends count: 1 and 100 pass, 0 and 101 do not, and 12.5 or "12" fail the
    // first test.
    if (!count.is_number_integer() || count.get<int>() < 1 || count.get<int>() > 100)
        return "tableCount must be a whole number from 1 to 100";
    return std::nullopt;
}

} // namespace

static RouteRegistrar onboardingRoutes([](DevServer &server) {
    server.route(QStringLiteral("GET"), QStringLiteral("/onboarding/templates"), Access::anyone, [&server](Request &) {
        // Rows go out as they stand; nothing is filtered by store type or is_active, so that
        // choice is left to the client.
        const Json &catalogue = templatesOf(server);
        return Reply::json(Json{{"success", true},
                                {"store_types", member(catalogue, "store_types")},
                                {"products", member(catalogue, "products")},
                                {"banners", member(catalogue, "banners")}});
    });

    // The template service's own key is the credential here.
    server.route(QStringLiteral("GET"), QStringLiteral("/template-service/rest/v1/:table"), Access::anyone,
                 [&server](Request &request) {
        // Tested before the table name, so a request without the key gets 401 for known and
        // unknown tables alike.
        if (!templateKeyAccepted(request))
            return Reply::json(Json{{"message", "Invalid API key"}}, 401);
        // Maps the table name in the path to the catalogue's own list name; the first three
        // differ, the last two are the same. A table not listed here answers 404 even if the
        // catalogue holds it.
        static const QHash<QString, const char *> tables{{QStringLiteral("master_store_types"), "store_types"},
                                                         {QStringLiteral("master_products"), "products"},
                                                         {QStringLiteral("master_banners"), "banners"},
                                                         {QStringLiteral("categoriesphotoadmin"), "categoriesphotoadmin"},
                                                         {QStringLiteral("images"), "images"}};
        const QString table = request.params.value(QStringLiteral("table"));
        if (!tables.contains(table))
            return Reply::json(Json{{"message", "relation does not exist"}}, 404);
        const Json &rows = member(templatesOf(server), tables.value(table));
        // A known table whose list is absent from a replaced catalogue answers with an empty list,
        // not an error.
        return Reply::json(rows.is_array() ? rows : Json::array());
    });

    server.route(QStringLiteral("POST"), QStringLiteral("/onboarding/complete"), Access::owner, [&server](Request &request) {
        const std::string &brandId = request.caller.storeId;
        const Json body = request.json();
        // The store written to is always the caller's own; the body's brandId only has to agree
        // with it. This test precedes validation, so a mismatch gives 403 whatever else is wrong
        // in the body.
        if (text(member(body, "brandId")) != brandId)
            return Reply::error(403, "ร้านค้านี้ไม่ใช่ของบัญชีที่เข้าสู่ระบบ");
        if (const std::optional<std::string> problem = invalidCompletion(body))
            return Reply::error(400, *problem);
        // The store starts selling what it chose.
        const Json seeded = seededStore(brandId, body);
        // Each list replaces the old one outright, so completing twice leaves only the second
        // choice, with new ids. Other data of the store, such as its discounts, is not touched.
        // The seeded object is const, and indexing it demands that the key exists, so a name added
        // here must also be returned by seededStore.
        for (const char *key : {"categories", "products", "banners", "tables"})
            stores::dataOf(server, brandId)[key] = seeded[key];
        // The lookup can give null; then the lists are still kept and only the completion mark is
        // skipped.
        if (Json *brand = stores::brandOf(server, brandId))
            (*brand)["onboarding_completed"] = true;
        // The counts come from what was built, so the products figure includes repeated choices.
        return Reply::json(Json{{"success", true},
                                {"data", Json{{"products", seeded["products"].size()},
                                              {"tables", seeded["tables"].size()}}}});
    });
});

} // namespace devserver
