/*
 * Answers the owner's menu editing straight from the JSON lists held in the dev server's store.
 * The helpers hand out references into those lists, so changing an entry is the save itself and no
 * write step follows. Bodies are checked before an entry is changed, so a refused request edits
 * nothing. Products are merged field by field on update, while topping groups are replaced whole.
 * Code that needs the groups must go through toppingGroups, because its first call for a store
 * builds them.
 */
#include "devserver/dev_server.h"
#include "devserver/route_json.h"
#include "devserver/store_data.h"

#include <QUrl>


// The menu screen's calls: GET "/products" (the store's items and categories), POST "/products" (create,
// or update when the body names an id), DELETE "/products/:id", POST "/categories", and the store's
// topping groups on "/toppings" (GET, and POST with "upsert_group" or "delete_group"). All the owner's; the
// store is the token's; what they change shows in the next GET "/pos/init".

namespace devserver {

namespace {

using routejson::member;
using routejson::newId;
using routejson::text;

// Gives a reference into the store, not a copy: what a caller pushes, assigns or erases is kept. A
// caller that only dresses the list up for a reply must copy it first, as GET "/products" does.
Json &catalogueList(DevServer &server, const std::string &brandId, const char *key)
{
    return stores::listOf(server, brandId, key);
}

// The store's topping groups; they start from the store's toppings, one group per group name.
Json &toppingGroups(DevServer &server, const std::string &brandId)
{
    Json &data = stores::dataOf(server, brandId);
    // The flag, not the list, tells whether seeding is done. An owner who deletes the last group
    // leaves an empty list, and without the flag the next call would bring the deleted groups
    // back.
    if (!data.contains("topping_groups_seeded")) {
        // Groups already in the data are kept, and the toppings are sorted into them by name.
        Json groups = member(data, "topping_groups").is_array() ? data["topping_groups"] : Json::array();
        const Json &toppings = member(data, "topping_options");
        for (const Json &topping : toppings.is_array() ? toppings : Json::array()) {
            const std::string name = text(member(topping, "group_name"));
            // Looked up afresh for each topping, because push_back may move the groups and leave
            // an older pointer dangling. Toppings with the group names Sweet, Sweet and Spicy give
            // two new groups, with two choices and one.
            Json *group = nullptr;
            for (Json &existing : groups)
                if (text(member(existing, "name")) == name)
                    group = &existing;
            if (!group) {
                groups.push_back(Json{{"id", newId()}, {"name", name}, {"type", "single"}, {"required", false},
                                      {"choices", Json::array()}});
                group = &groups.back();
            }
            (*group)["choices"].push_back(Json{
                {"id", member(topping, "id")}, {"name", member(topping, "name")}, {"price", member(topping, "price")}});
        }
        data["topping_groups"] = std::move(groups);
        data["topping_groups_seeded"] = true;
    }
    return catalogueList(server, brandId, "topping_groups");
}

Reply saveProduct(DevServer &server, Request &request, const std::string &brandId)
{
    const Json body = request.json();
    if (!body.is_object())
        return Reply::error(400, "a JSON object is required");
    if (text(member(body, "name")).empty())
        return Reply::error(400, "กรุณาระบุชื่อเมนู");
    if (!member(body, "price").is_number())
        return Reply::error(400, "ราคาไม่ถูกต้อง");
    Json &products = catalogueList(server, brandId, "products");
    const std::string id = text(member(body, "id"));
    for (Json &product : products) {
        // Without an id in the body this skips each product, and the code goes on to create one.
        if (id.empty() || text(member(product, "id")) != id)
            continue;
        // Only the keys in the body are written, so a field the form leaves out keeps its value. A
        // body with just id, name and price leaves the product's other fields as they were; a key
        // sent as null does overwrite.
        for (auto it = body.begin(); it != body.end(); ++it)
            product[it.key()] = it.value();
        return Reply::json(Json{{"success", true}, {"data", product}});
    }
    // An unknown id is an error and not a new product, so saving a form for a deleted item does
    // not bring it back.
    if (!id.empty())
        return Reply::error(404, "ไม่พบเมนูนี้");
    Json product = body;
    // Set after the body is copied, so they win over whatever the body held under these keys.
    product["id"] = newId();
    product["brand_id"] = brandId;
    if (!product.contains("item_type"))
        product["item_type"] = "food";
    products.push_back(product);
    return Reply::json(Json{{"success", true}, {"data", product}});
}

Reply saveToppingGroup(DevServer &server, const Json &group, const std::string &brandId)
{
    if (!group.is_object() || text(member(group, "name")).empty())
        return Reply::error(400, "กรุณาระบุชื่อกลุ่ม");
    const std::string id = text(member(group, "id"));
    // rfind from position 0 tests the prefix alone: "temp_7" is refused, "my_temp_7" is not.
    if (id.rfind("temp_", 0) == 0)
        return Reply::error(400, "รหัสกลุ่มไม่ถูกต้อง");
    Json &groups = toppingGroups(server, brandId);
    Json stored = group;
    Json choices = Json::array();
    // Each choice is taken by value so it can be given an id without touching the request. Choices
    // that arrive with an id keep it.
    for (Json choice : member(group, "choices")) {
        if (!choice.contains("id"))
            choice["id"] = newId();
        choices.push_back(std::move(choice));
    }
    stored["choices"] = std::move(choices);
    for (Json &existing : groups)
        if (!id.empty() && text(member(existing, "id")) == id) {
            // The group is replaced, not merged as a product is: a field or choice missing from
            // the request is gone afterwards.
            existing = stored;
            return Reply::json(Json{{"success", true}, {"group", existing}});
        }
    if (!id.empty())
        return Reply::error(404, "ไม่พบกลุ่มท็อปปิ้งนี้");
    stored["id"] = newId();
    groups.push_back(stored);
    return Reply::json(Json{{"success", true}, {"group", stored}});
}

} // namespace

static RouteRegistrar catalogueMenuRoutes([](DevServer &server) {
    server.route(QStringLiteral("GET"), QStringLiteral("/products"), Access::owner, [&server](Request &request) {
        const std::string &brandId = request.caller.storeId;
        // A copy, so the types and pictures filled in below go into the reply and not into the
        // store.
        Json products = catalogueList(server, brandId, "products");
        // Demo items carry no picture name; they show the demo pictures the till shows.
        for (Json &product : products) {
            // Demo groups say `multiple`; the form reads `type`.
            if (member(product, "options").is_array())
                for (Json &group : product["options"])
                    if (group.is_object() && !group.contains("type"))
                        group["type"] = member(group, "multiple") == Json(true) ? "multiple" : "single";
            if (!product.contains("image_name") && text(member(product, "image_url")).empty())
                product["image_name"] = server.baseUrl().toString().toStdString() +
                                        "/storage/v1/object/public/images/products/" + text(member(product, "id")) + ".png";
        }
        return Reply::json(Json{{"success", true},
                                {"products", products},
                                {"categories", catalogueList(server, brandId, "categories")}});
    });

    server.route(QStringLiteral("POST"), QStringLiteral("/products"), Access::owner, [&server](Request &request) {
        const std::string &brandId = request.caller.storeId;
        return saveProduct(server, request, brandId);
    });

    server.route(QStringLiteral("DELETE"), QStringLiteral("/products/:id"), Access::owner, [&server](Request &request) {
        const std::string &brandId = request.caller.storeId;
        // The id is decoded before it is compared, so "a%20b" in the path finds the stored id "a
        // b".
        const std::string id = QUrl::fromPercentEncoding(request.params.value(QStringLiteral("id")).toUtf8()).toStdString();
        Json &products = catalogueList(server, brandId, "products");
        for (auto it = products.begin(); it != products.end(); ++it)
            if (text(member(*it, "id")) == id) {
                // Erasing makes the iterator invalid, so the loop must not go on after it; the
                // return ends it.
                products.erase(it);
                return Reply::json(Json{{"success", true}});
            }
        return Reply::error(404, "ไม่พบเมนูนี้");
    });

    server.route(QStringLiteral("POST"), QStringLiteral("/categories"), Access::owner, [&server](Request &request) {
        const std::string &brandId = request.caller.storeId;
        const Json body = request.json();
        const std::string name = text(member(body, "name"));
        if (name.empty())
            return Reply::error(400, "กรุณาระบุชื่อหมวดหมู่");
        // A sort_order that is not a JSON number becomes 0, so the string "3" is stored as 0.
        Json category{{"id", newId()}, {"brand_id", brandId}, {"name", name},
                      {"sort_order", member(body, "sort_order").is_number() ? member(body, "sort_order") : Json(0)}};
        catalogueList(server, brandId, "categories").push_back(category);
        return Reply::json(Json{{"success", true}, {"data", category}});
    });

    server.route(QStringLiteral("GET"), QStringLiteral("/toppings"), Access::owner, [&server](Request &request) {
        const std::string &brandId = request.caller.storeId;
        return Reply::json(Json{{"success", true}, {"groups", toppingGroups(server, brandId)}});
    });

    server.route(QStringLiteral("POST"), QStringLiteral("/toppings"), Access::owner, [&server](Request &request) {
        const std::string &brandId = request.caller.storeId;
        const Json body = request.json();
        const std::string action = text(member(body, "action"));
        if (action == "upsert_group")
            return saveToppingGroup(server, member(body, "group"), brandId);
        // Tested before toppingGroups is called, so an unknown action does not start the seeding.
        if (action != "delete_group")
            return Reply::error(400, "unknown action");
        const std::string id = text(member(body, "id"));
        Json &groups = toppingGroups(server, brandId);
        for (auto it = groups.begin(); it != groups.end(); ++it)
            if (text(member(*it, "id")) == id) {
                groups.erase(it);
                return Reply::json(Json{{"success", true}});
            }
        return Reply::error(404, "ไม่พบกลุ่มท็อปปิ้งนี้");
    });
});

} // namespace devserver
