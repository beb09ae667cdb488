// The owner's store administration over the demo store: POST "/settings" (store data or checkout options),
// "/staff", "/tables", "/discounts" and "/banners". Every change lands in the demo store, so the next
// GET "/settings" and "/pos/init" show it. Management calls need the owner's token; the one call a cashier
// makes from the till (new order tokens for a table's QR) needs a signed-in member of the store.
#include "devserver/routes_account.h"
#include "devserver/route_json.h"
#include "devserver/routes_auth.h"
#include "devserver/routes_pos.h"

#include <QRandomGenerator>

#include <cmath>

namespace devserver {

namespace {

using routejson::member;
using routejson::newId;
using routejson::text;

bool isDemoBrandId(DevServer &server, const std::string &brandId)
{
    return !brandId.empty() && brandId == text(member(server.store()["brand"], "id"));
}

// The owner's store, or "" with `refusal` set.
std::string ownerBrand(DevServer &server, const Request &request, Reply &refusal)
{
    if (authorizedAccount(server, request).is_null()) {
        refusal = Reply::error(401, "Unauthorized");
        return {};
    }
    const Json owner = authorizedOwner(server, request);
    if (owner.is_null()) {
        refusal = Reply::error(403, "เฉพาะเจ้าของร้านเท่านั้น");
        return {};
    }
    return text(member(owner, "brand_id"));
}

Json &topLevelList(DevServer &server, const char *key)
{
    Json &list = server.store()[key];
    if (!list.is_array())
        list = Json::array();
    return list;
}

// ---- /settings ----

const char *const kStoreDataKeys[] = {"name", "phone", "promptpay_number", "address", "company_name", "tax_id",
                                      "branch_type", "branch_number"};
const char *const kOptionKeys[] = {"pos_show_product_images", "pos_show_product_names", "pos_show_barcode_products",
                                   "auto_print_new_order", "show_receipt_logo", "notification_voice_enabled",
                                   "notification_sound_enabled", "notification_sound", "pos_product_size",
                                   "table_qr_mode", "vat", "vat_mode"};

Reply saveSettings(DevServer &server, Request &request)
{
    Reply refusal;
    const std::string brandId = ownerBrand(server, request, refusal);
    if (brandId.empty())
        return refusal;
    const Json body = request.json();
    if (!body.is_object())
        return Reply::error(400, "a JSON object is required");
    Json &saved = server.store()["saved_settings"];
    if (!saved.is_object())
        saved = Json{{"config", Json::object()}};
    // No reference into `saved` is kept: inserting a key into an ordered object moves its members.
    auto config = [&saved]() -> Json & { return saved["config"]; };
    for (const char *key : kStoreDataKeys) {
        if (!body.contains(key))
            continue;
        if (!body[key].is_string())
            return Reply::error(400, std::string(key) + " must be text");
        saved[key] = body[key];
        config()[key] = body[key];
    }
    for (const char *key : kOptionKeys) {
        if (!body.contains(key))
            continue;
        if (std::string(key) == "vat") {
            const Json &vat = body[key];
            if (!vat.is_number() || !std::isfinite(vat.get<double>()) || vat.get<double>() < 0 ||
                vat.get<double>() > 100)
                return Reply::error(400, "vat must be a number from 0 to 100");
        }
        config()[key] = body[key];
    }
    // Readers look at the top level first for these two.
    for (const char *key : {"table_qr_mode", "show_receipt_logo"})
        if (body.contains(key))
            saved[key] = body[key];
    if (isDemoBrandId(server, brandId)) {
        Json &brand = server.store()["brand"];
        for (const char *key : {"name", "phone", "address", "tax_id"})
            if (body.contains(key))
                brand[key] = body[key];
        if (body.contains("promptpay_number"))
            brand["promptpay_id"] = body["promptpay_number"];
        if (body.contains("vat"))
            brand["vat_rate"] = body["vat"];
        if (body.contains("vat_mode"))
            brand["vat_mode"] = body["vat_mode"];
    }
    return Reply::json(Json{{"success", true}});
}

// ---- /staff ----

Json staffEntry(const Json &account, bool active, const std::string &brandId)
{
    Json entry = Json::object();
    entry["id"] = member(account, "id");
    entry["full_name"] = member(account, "full_name");
    entry["email"] = member(account, "email");
    entry["avatar_url"] = member(account, "avatar_url");
    if (active) {
        entry["role"] = member(account, "role");
        entry["status"] = "active";
        entry["has_store_access"] = true;
        entry["brand_id"] = brandId;
    } else {
        entry["role"] = member(account, "invited_role");
        entry["invitation"] = Json{{"role", member(account, "invited_role")}};
        entry["status"] = "pending";
        entry["has_store_access"] = false;
        entry["invited_brand_id"] = brandId;
    }
    return entry;
}

Json *accountByEmailAnyCase(DevServer &server, const std::string &email)
{
    const QString wanted = QString::fromStdString(email).trimmed().toLower();
    for (Json &account : topLevelList(server, "accounts"))
        if (!wanted.isEmpty() && QString::fromStdString(text(member(account, "email"))).toLower() == wanted)
            return &account;
    return nullptr;
}

Reply listStaff(DevServer &server, Request &request)
{
    Reply refusal;
    const std::string brandId = ownerBrand(server, request, refusal);
    if (brandId.empty())
        return refusal;
    Json data = Json::array();
    for (const Json &account : topLevelList(server, "accounts")) {
        if (text(member(account, "role")) == "owner")
            continue;
        if (text(member(account, "brand_id")) == brandId)
            data.push_back(staffEntry(account, true, brandId));
        else if (text(member(account, "invited_brand_id")) == brandId)
            data.push_back(staffEntry(account, false, brandId));
    }
    return Reply::json(Json{{"success", true}, {"data", data}});
}

Reply staffAction(DevServer &server, Request &request)
{
    Reply refusal;
    const std::string brandId = ownerBrand(server, request, refusal);
    if (brandId.empty())
        return refusal;
    const Json body = request.json();
    const std::string action = text(member(body, "action"));
    Json *account = accountByEmailAnyCase(server, text(member(body, "email")));
    if (!account)
        return Reply::error(404, "ไม่พบบัญชีผู้ใช้นี้");
    if (action == "search") {
        const Json profile{{"full_name", member(*account, "full_name")},
                           {"email", member(*account, "email")},
                           {"avatar_url", member(*account, "avatar_url")}};
        return Reply::json(Json{{"success", true}, {"profile", profile}});
    }
    if (action == "invite") {
        const std::string role = text(member(body, "role"));
        if (role != "staff" && role != "cashier" && role != "chef")
            return Reply::error(400, "ตำแหน่งไม่ถูกต้อง");
        if (text(member(*account, "brand_id")) == brandId)
            return Reply::error(409, "บัญชีนี้อยู่ในร้านแล้ว");
        (*account)["invited_brand_id"] = brandId;
        (*account)["invited_role"] = role;
        return Reply::json(Json{{"success", true}});
    }
    return Reply::error(400, "Unknown action");
}

Reply removeStaff(DevServer &server, Request &request)
{
    Reply refusal;
    const std::string brandId = ownerBrand(server, request, refusal);
    if (brandId.empty())
        return refusal;
    const std::string id = text(member(request.json(), "employeeId"));
    for (Json &account : topLevelList(server, "accounts")) {
        if (id.empty() || text(member(account, "id")) != id || text(member(account, "role")) == "owner")
            continue;
        if (text(member(account, "invited_brand_id")) == brandId) {
            account.erase("invited_brand_id");
            account.erase("invited_role");
            return Reply::json(Json{{"success", true}});
        }
        if (text(member(account, "brand_id")) == brandId) {
            account.erase("brand_id");
            return Reply::json(Json{{"success", true}});
        }
    }
    return Reply::error(404, "ไม่พบพนักงาน");
}

// ---- /tables ----

std::string orderToken()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string token;
    for (int i = 0; i < 6; ++i)
        token.push_back(alphabet[QRandomGenerator::system()->bounded(36)]);
    return token;
}

Json *tableById(DevServer &server, const std::string &id)
{
    for (Json &table : posTables(server))
        if (!id.empty() && text(member(table, "id")) == id)
            return &table;
    return nullptr;
}

Reply generateTokens(DevServer &server, Request &request, const Json &body)
{
    const Json account = authorizedAccount(server, request);
    if (account.is_null())
        return Reply::error(401, "Unauthorized");
    Json *table = tableById(server, text(member(body, "id")));
    if (!table || text(member(*table, "brand_id")) != text(member(account, "brand_id")))
        return Reply::error(404, "ไม่พบโต๊ะ");
    const Json &count = member(body, "count");
    if (!count.is_number_integer() || count.get<int>() < 1 || count.get<int>() > 50)
        return Reply::error(400, "count must be 1 to 50");
    Json tokens = Json::array();
    for (int i = 0; i < count.get<int>(); ++i) {
        const std::string token = orderToken();
        tokens.push_back(token);
        (*table)["access_tokens"].push_back(token);
    }
    return Reply::json(Json{{"success", true}, {"tokens", tokens}});
}

Reply saveTable(DevServer &server, Request &request)
{
    const Json body = request.json();
    if (!body.is_object())
        return Reply::error(400, "a JSON object is required");
    if (text(member(body, "action")) == "generate_tokens")
        return generateTokens(server, request, body);
    Reply refusal;
    const std::string brandId = ownerBrand(server, request, refusal);
    if (brandId.empty())
        return refusal;
    const std::string label = QString::fromStdString(text(member(body, "label"))).trimmed().toStdString();
    if (label.empty())
        return Reply::error(400, "กรุณาระบุชื่อโต๊ะ");
    const Json &passcode = member(body, "access_token");
    if (body.contains("id")) {
        Json *table = tableById(server, text(member(body, "id")));
        if (!table || text(member(*table, "brand_id")) != brandId)
            return Reply::error(404, "ไม่พบโต๊ะ");
        (*table)["label"] = label;
        (*table)["name"] = label;
        (*table)["access_token"] = passcode;
        return Reply::json(Json{{"success", true}, {"data", *table}});
    }
    Json table = Json::object();
    table["id"] = newId();
    table["brand_id"] = brandId;
    table["label"] = label;
    table["name"] = label;
    table["status"] = "available";
    table["access_token"] = passcode;
    table["access_tokens"] = Json::array({orderToken()});
    posTables(server).push_back(table);
    return Reply::json(Json{{"success", true}, {"data", table}}, 201);
}

Reply deleteFrom(DevServer &server, Request &request, const char *listKey)
{
    Reply refusal;
    const std::string brandId = ownerBrand(server, request, refusal);
    if (brandId.empty())
        return refusal;
    const std::string id = request.query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded).toStdString();
    Json &list = std::string(listKey) == "tables" ? posTables(server) : topLevelList(server, listKey);
    for (auto it = list.begin(); it != list.end(); ++it) {
        const std::string owner = text(member(*it, "brand_id"));
        if (!id.empty() && text(member(*it, "id")) == id && (owner.empty() || owner == brandId)) {
            list.erase(it);
            return Reply::json(Json{{"success", true}});
        }
    }
    return Reply::error(404, "ไม่พบรายการที่จะลบ");
}

// ---- /discounts ----

Reply listDiscounts(DevServer &server, Request &request)
{
    Reply refusal;
    const std::string brandId = ownerBrand(server, request, refusal);
    if (brandId.empty())
        return refusal;
    if (!isDemoBrandId(server, brandId))
        return Reply::json(Json{{"success", true}, {"discounts", Json::array()}, {"products", Json::array()},
                                {"product_master", Json::array()}});
    Json master = Json::array();
    for (const Json &product : topLevelList(server, "products"))
        if (!text(member(product, "barcode")).empty())
            master.push_back(product);
    return Reply::json(Json{{"success", true},
                            {"discounts", topLevelList(server, "discounts")},
                            {"products", topLevelList(server, "products")},
                            {"product_master", master}});
}

Reply createDiscount(DevServer &server, Request &request)
{
    Reply refusal;
    const std::string brandId = ownerBrand(server, request, refusal);
    if (brandId.empty())
        return refusal;
    const Json body = request.json();
    if (!body.is_object())
        return Reply::error(400, "a JSON object is required");
    const std::string type = text(member(body, "type"));
    const Json &value = member(body, "value");
    if (text(member(body, "name")).empty())
        return Reply::error(400, "กรุณาระบุชื่อโปรโมชัน");
    if (type != "percentage" && type != "fixed")
        return Reply::error(400, "ประเภทส่วนลดไม่ถูกต้อง");
    // The till would raise prices with a negative amount or a percentage beyond 100.
    if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0 ||
        (type == "percentage" && value.get<double>() > 100))
        return Reply::error(400, "มูลค่าส่วนลดไม่ถูกต้อง");
    Json rule = Json::object();
    rule["id"] = newId();
    rule["brand_id"] = brandId;
    for (const char *key : {"name", "type", "value", "start_date", "end_date", "apply_normal", "apply_special",
                            "apply_jumbo"})
        rule[key] = member(body, key);
    rule["apply_to"] = text(member(body, "apply_to")) == "all" ? "all" : "specific";
    Json links = Json::array();
    const Json &ids = member(body, "product_ids");
    if (ids.is_array())
        for (const Json &id : ids)
            links.push_back(Json{{"product_id", id}});
    rule["discount_products"] = links;
    if (isDemoBrandId(server, brandId))
        topLevelList(server, "discounts").push_back(rule);
    return Reply::json(Json{{"success", true}, {"data", rule}});
}

// ---- /banners ----

Json &banners(DevServer &server)
{
    Json &list = server.store()["banners"];
    if (!list.is_array()) {
        list = Json::array();
        const std::string brandId = text(member(server.store()["brand"], "id"));
        const char *names[] = {"โปรโมชันหน้าร้าน", "เมนูใหม่ประจำเดือน", "ส่วนลดสมาชิก"};
        for (int i = 0; i < 3; ++i)
            list.push_back(Json{{"id", newId()},
                                {"brand_id", brandId},
                                {"image_name", "banners/banner-" + std::to_string(i + 1) + ".png"},
                                {"title", names[i]},
                                {"link_url", ""},
                                {"sort_order", i},
                                {"is_active", i != 2}});
    }
    return list;
}

// A store made at set-up starts with the banners its onboarding chose, taken over once.
void adoptSeededBanners(DevServer &server, const std::string &brandId)
{
    // Copies, not references: adding a key to the store moves its members.
    Json &list = banners(server);
    const Json seeded = member(member(member(server.store(), "seeded_stores"), brandId.c_str()), "banners");
    if (isDemoBrandId(server, brandId) || !seeded.is_array() ||
        member(member(server.store(), "seeded_banners_adopted"), brandId.c_str()) == Json(true))
        return;
    for (const Json &banner : seeded)
        list.push_back(banner);
    server.store()["seeded_banners_adopted"][brandId] = true;
}

Reply listBanners(DevServer &server, Request &request)
{
    Reply refusal;
    const std::string brandId = ownerBrand(server, request, refusal);
    if (brandId.empty())
        return refusal;
    adoptSeededBanners(server, brandId);
    Json mine = Json::array();
    for (const Json &banner : banners(server))
        if (text(member(banner, "brand_id")) == brandId)
            mine.push_back(banner);
    return Reply::json(Json{{"success", true}, {"banners", mine}});
}

Reply saveBanner(DevServer &server, Request &request)
{
    Reply refusal;
    const std::string brandId = ownerBrand(server, request, refusal);
    if (brandId.empty())
        return refusal;
    adoptSeededBanners(server, brandId);
    const Json body = request.json();
    if (!body.is_object() || text(member(body, "image_name")).empty())
        return Reply::error(400, "กรุณาเลือกรูปภาพ");
    Json *banner = nullptr;
    if (body.contains("id")) {
        for (Json &candidate : banners(server))
            if (text(member(candidate, "id")) == text(body["id"]) && text(member(candidate, "brand_id")) == brandId)
                banner = &candidate;
        if (!banner)
            return Reply::error(404, "ไม่พบแบนเนอร์");
    } else {
        banners(server).push_back(Json{{"id", newId()}, {"brand_id", brandId}});
        banner = &banners(server).back();
    }
    for (const char *key : {"image_name", "title", "link_url", "sort_order", "is_active"})
        if (body.contains(key))
            (*banner)[key] = body[key];
    return Reply::json(Json{{"success", true}, {"data", *banner}});
}

} // namespace

static RouteRegistrar storeAdminRoutes([](DevServer &server) {
    server.route(QStringLiteral("POST"), QStringLiteral("/settings"),
                 [&server](Request &request) { return saveSettings(server, request); });

    server.route(QStringLiteral("GET"), QStringLiteral("/staff"),
                 [&server](Request &request) { return listStaff(server, request); });
    server.route(QStringLiteral("POST"), QStringLiteral("/staff"),
                 [&server](Request &request) { return staffAction(server, request); });
    server.route(QStringLiteral("DELETE"), QStringLiteral("/staff"),
                 [&server](Request &request) { return removeStaff(server, request); });

    server.route(QStringLiteral("GET"), QStringLiteral("/tables"), [&server](Request &request) {
        Reply refusal;
        const std::string brandId = ownerBrand(server, request, refusal);
        if (brandId.empty())
            return refusal;
        Json mine = Json::array();
        for (const Json &table : posTables(server))
            if (text(member(table, "brand_id")) == brandId)
                mine.push_back(table);
        return Reply::json(Json{{"success", true}, {"data", mine}});
    });
    server.route(QStringLiteral("POST"), QStringLiteral("/tables"),
                 [&server](Request &request) { return saveTable(server, request); });
    server.route(QStringLiteral("DELETE"), QStringLiteral("/tables"),
                 [&server](Request &request) { return deleteFrom(server, request, "tables"); });

    server.route(QStringLiteral("GET"), QStringLiteral("/discounts"),
                 [&server](Request &request) { return listDiscounts(server, request); });
    server.route(QStringLiteral("POST"), QStringLiteral("/discounts"),
                 [&server](Request &request) { return createDiscount(server, request); });
    server.route(QStringLiteral("DELETE"), QStringLiteral("/discounts"),
                 [&server](Request &request) { return deleteFrom(server, request, "discounts"); });

    server.route(QStringLiteral("GET"), QStringLiteral("/banners"),
                 [&server](Request &request) { return listBanners(server, request); });
    server.route(QStringLiteral("POST"), QStringLiteral("/banners"),
                 [&server](Request &request) { return saveBanner(server, request); });
    server.route(QStringLiteral("DELETE"), QStringLiteral("/banners"),
                 [&server](Request &request) { return deleteFrom(server, request, "banners"); });
});

} // namespace devserver
