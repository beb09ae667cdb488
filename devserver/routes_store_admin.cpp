// The owner's store administration: POST "/settings" (store data or checkout options), "/staff", "/tables",
// "/discounts" and "/banners". Every change lands in the data of the token's store, so its next
// GET "/settings" and "/pos/init" show it. Management calls are the owner's; the one call a cashier makes
// from the till (new order tokens for a table's QR) is any member's.
#include "devserver/access.h"
#include "devserver/route_json.h"
#include "devserver/routes_pos.h"
#include "devserver/store_data.h"

#include <QRandomGenerator>

#include <cmath>

namespace devserver {

namespace {

using routejson::member;
using routejson::newId;
using routejson::text;

// Gives the named list of the server's document, creating it when absent. The reference points
// into the live document, so callers change accounts in place and must not hold it while a key is
// added to the document.
Json &topLevelList(DevServer &server, const char *key)
{
    Json &list = server.store()[key];
    // A missing key reads as null here, and a value of another type is replaced too, so callers
    // can loop without checking.
    if (!list.is_array())
        list = Json::array();
    return list;
}

// ---- /settings ----

const char *const kStoreDataKeys[] = {"name", "phone", "promptpay_number", "address", "company_name", "tax_id",
                                      "branch_type", "branch_number"};
// These go only into "config", apart from the two that saveSettings also copies to the top level.
// They keep the JSON type they arrive with.
const char *const kOptionKeys[] = {"pos_show_product_images", "pos_show_product_names", "pos_show_barcode_products",
                                   "auto_print_new_order", "show_receipt_logo", "notification_voice_enabled",
                                   "notification_sound_enabled", "notification_sound", "pos_product_size",
                                   "table_qr_mode", "vat", "vat_mode"};

// A partial update: keys absent from the body keep their saved value. Store data is written at the
// top level of `saved` and in its "config", and some of it again in the brand record, so a new
// setting has to be added in each place its readers look.
Reply saveSettings(DevServer &server, Request &request)
{
    const std::string &brandId = request.caller.storeId;
    const Json body = request.json();
    if (!body.is_object())
        return Reply::error(400, "a JSON object is required");
    Json &saved = stores::dataOf(server, brandId)["saved_settings"];
    // The first save of a store starts from an empty config. An existing object is kept, so
    // earlier settings survive.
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
        // config() is looked up again after the line above, which may have inserted a key and
        // moved "config".
        config()[key] = body[key];
    }
    for (const char *key : kOptionKeys) {
        if (!body.contains(key))
            continue;
        // The type is tested before get<double>(), which throws on text or null. Both ends are
        // allowed: 0 and 100 pass, 100.5 and -1 are refused.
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
    // The brand record mirrors part of the settings. A store without a record skips this step and
    // the save still succeeds.
    if (Json *record = stores::brandOf(server, brandId)) {
        Json &brand = *record;
        for (const char *key : {"name", "phone", "address", "tax_id"})
            if (body.contains(key))
                brand[key] = body[key];
        // The brand record uses other names for two of the values: promptpay_number is kept as
        // promptpay_id, and vat as vat_rate.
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
    // A member shows the role held now, an invited account the role offered. Both kinds share the
    // fields above, so the client can list them together and tell them apart by "status" or
    // has_store_access.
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

// The result points into the accounts list and is good only until that list grows or shrinks. Null
// means no match.
Json *accountByEmailAnyCase(DevServer &server, const std::string &email)
{
    const QString wanted = QString::fromStdString(email).trimmed().toLower();
    // The empty check keeps a request without an email from matching an account that has none.
    for (Json &account : topLevelList(server, "accounts"))
        if (!wanted.isEmpty() && QString::fromStdString(text(member(account, "email"))).toLower() == wanted)
            return &account;
    return nullptr;
}

// Builds one list of members and pending invitations from the accounts of the whole server, so
// each account is matched to the token's store by its ids.
Reply listStaff(DevServer &server, Request &request)
{
    const std::string &brandId = request.caller.storeId;
    Json data = Json::array();
    for (const Json &account : topLevelList(server, "accounts")) {
        if (text(member(account, "role")) == "owner")
            continue;
        // Membership is tested first, so an account holding both ids for this store is listed
        // once, as active. An account working at another store but invited here appears as
        // pending.
        if (text(member(account, "brand_id")) == brandId)
            data.push_back(staffEntry(account, true, brandId));
        else if (text(member(account, "invited_brand_id")) == brandId)
            data.push_back(staffEntry(account, false, brandId));
    }
    return Reply::json(Json{{"success", true}, {"data", data}});
}

// Both actions work on an account that already exists. No account is created for an unknown email.
Reply staffAction(DevServer &server, Request &request)
{
    const std::string &brandId = request.caller.storeId;
    const Json body = request.json();
    const std::string action = text(member(body, "action"));
    // Looked up before the action is examined, so an unknown email gives 404 even when the action
    // is unknown as well.
    Json *account = accountByEmailAnyCase(server, text(member(body, "email")));
    if (!account)
        return Reply::error(404, "ไม่พบบัญชีผู้ใช้นี้");
    // Only the name, email and picture are returned, not the account's id, role or store, since
    // the account may belong to another store.
    if (action == "search") {
        const Json profile{{"full_name", member(*account, "full_name")},
                           {"email", member(*account, "email")},
                           {"avatar_url", member(*account, "avatar_url")}};
        return Reply::json(Json{{"success", true}, {"profile", profile}});
    }
    // An invitation only sets the two invited_ fields; the account's present brand_id and role
    // stay as they are. There is one pair per account, so a later invitation replaces an earlier
    // one, even from another store.
    if (action == "invite") {
        const std::string role = text(member(body, "role"));
        if (role != "staff" && role != "cashier" && role != "chef")
            return Reply::error(400, "ตำแหน่งไม่ถูกต้อง");
        // Refusing a current member keeps this store from being both the employer and the inviter
        // of one account.
        if (text(member(*account, "brand_id")) == brandId)
            return Reply::error(409, "บัญชีนี้อยู่ในร้านแล้ว");
        (*account)["invited_brand_id"] = brandId;
        (*account)["invited_role"] = role;
        return Reply::json(Json{{"success", true}});
    }
    return Reply::error(400, "Unknown action");
}

// Withdraws an invitation or ends a membership, whichever ties the account to this store. The
// account itself stays in the list.
Reply removeStaff(DevServer &server, Request &request)
{
    const std::string &brandId = request.caller.storeId;
    const std::string id = text(member(request.json(), "employeeId"));
    for (Json &account : topLevelList(server, "accounts")) {
        // An empty id matches nobody, and an owner's account is passed over, so an owner's id ends
        // in the 404 below.
        if (id.empty() || text(member(account, "id")) != id || text(member(account, "role")) == "owner")
            continue;
        // The invitation is looked at before the membership. Only this store's invitation counts:
        // one from another store is left alone and the membership test below still runs.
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
    // The array holds 36 characters plus a closing zero byte. bounded(36) yields 0 to 35, so the
    // zero is not picked; a changed alphabet needs a changed bound.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string token;
    // Six characters out of 36 give 36^6, about 2.18 billion combinations. The operating system's
    // generator is used, so tokens do not follow from a seed.
    for (int i = 0; i < 6; ++i)
        token.push_back(alphabet[QRandomGenerator::system()->bounded(36)]);
    return token;
}

// Callers edit the table through this pointer, which a push to the store's tables would
// invalidate. It does not compare the table's brand_id; the callers do that themselves.
Json *tableById(DevServer &server, const std::string &brandId, const std::string &id)
{
    for (Json &table : posTables(server, brandId))
        if (!id.empty() && text(member(table, "id")) == id)
            return &table;
    return nullptr;
}

// Reached from saveTable before its owner check, so it must change nothing but the token list.
Reply generateTokens(DevServer &server, Request &request, const Json &body)
{
    const std::string &brandId = request.caller.storeId;
    Json *table = tableById(server, brandId, text(member(body, "id")));
    if (!table || text(member(*table, "brand_id")) != brandId)
        return Reply::error(404, "ไม่พบโต๊ะ");
    const Json &count = member(body, "count");
    // Whole numbers only: 5 passes, while 5.0 is a floating-point value in JSON and is refused.
    // The type is tested first because get<int>() throws on text.
    if (!count.is_number_integer() || count.get<int>() < 1 || count.get<int>() > 50)
        return Reply::error(400, "count must be 1 to 50");
    Json tokens = Json::array();
    for (int i = 0; i < count.get<int>(); ++i) {
        const std::string token = orderToken();
        // The reply carries only the tokens made now. The table keeps its earlier ones as well, so
        // codes already handed out stay listed; a table without a list gets one from the push.
        tokens.push_back(token);
        (*table)["access_tokens"].push_back(token);
    }
    return Reply::json(Json{{"success", true}, {"tokens", tokens}});
}

// Two tables that read the same ("โต๊ะ 1", "1", "โต๊ะ  1") are one table to the people ordering at it.
QString tableKey(const std::string &label)
{
    // simplified() trims the ends and turns each run of spaces into one, so "โต๊ะ  A1" becomes
    // "โต๊ะ A1" and, after the steps below, "a1".
    QString key = QString::fromStdString(label).simplified();
    // The prefix is four UTF-16 units long, vowel and tone marks included, which is why mid(4)
    // removes it whole. The second simplified() drops the space left behind.
    if (key.startsWith(QStringLiteral("โต๊ะ")))
        key = key.mid(4).simplified();
    return key.toCaseFolded();
}

// One route serves three requests: new tokens, an edit when the body has an "id", and a new table
// otherwise. Members may call the route, so the order of the first checks decides who can do what.
Reply saveTable(DevServer &server, Request &request)
{
    const Json body = request.json();
    if (!body.is_object())
        return Reply::error(400, "a JSON object is required");
    if (text(member(body, "action")) == "generate_tokens")
        return generateTokens(server, request, body);
    // Everything past this point is for the owner. A step placed above it would be open to
    // cashiers too.
    if (std::optional<Reply> refusal = ownerOnly(request))
        return *refusal;
    const std::string &brandId = request.caller.storeId;
    const std::string label = QString::fromStdString(text(member(body, "label"))).trimmed().toStdString();
    if (label.empty())
        return Reply::error(400, "กรุณาระบุชื่อโต๊ะ");
    // Both branches below write this value, so an edit sets the passcode along with the label.
    const Json &passcode = member(body, "access_token");
    // Empty for a new table, which is then compared with the whole list. On an edit the table
    // skips itself, so "โต๊ะ 1" can be renamed to "1" without clashing with its own old label.
    const std::string editedId = body.contains("id") ? text(member(body, "id")) : std::string();
    for (const Json &other : posTables(server, brandId))
        if (text(member(other, "id")) != editedId && tableKey(text(member(other, "label"))) == tableKey(label))
            return Reply::json(Json{{"success", false}, {"error", "มีโต๊ะชื่อนี้อยู่แล้ว"}, {"code", "DUPLICATE_TABLE"}}, 409);
    if (body.contains("id")) {
        // An id that is present but unknown gives 404 and does not create a table.
        Json *table = tableById(server, brandId, text(member(body, "id")));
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
    // A new table starts with one token, so a QR code can be made for it at once, and the table
    // action has a first token to give to orders moved there.
    table["access_tokens"] = Json::array({orderToken()});
    // The list gets a copy, so `table` can still be used for the reply.
    posTables(server, brandId).push_back(table);
    return Reply::json(Json{{"success", true}, {"data", table}}, 201);
}

// Declared early because deleteFrom chooses between lists and the definition stands with the other
// banner code.
Json &banners(DevServer &server, const std::string &brandId);

// Only the store's own list is searched: another store's record is not found.
Reply deleteFrom(DevServer &server, Request &request, const char *listKey)
{
    const std::string &brandId = request.caller.storeId;
    // DELETE takes its id from the query string, decoded, and not from a body.
    const std::string id = request.query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded).toStdString();
    const std::string key = listKey;
    // Tables and banners go through their own accessors, so a delete sees the same list as the
    // matching GET, with the demo banners already filled in.
    Json &list = key == "tables"    ? posTables(server, brandId)
                 : key == "banners" ? banners(server, brandId)
                                    : stores::listOf(server, brandId, listKey);
    for (auto it = list.begin(); it != list.end(); ++it) {
        const std::string owner = text(member(*it, "brand_id"));
        // A record without a brand_id counts as the store's own, since it lies in the store's
        // list. One naming another store is skipped.
        if (!id.empty() && text(member(*it, "id")) == id && (owner.empty() || owner == brandId)) {
            // Erasing invalidates `it`, so the loop must end here.
            list.erase(it);
            return Reply::json(Json{{"success", true}});
        }
    }
    return Reply::error(404, "ไม่พบรายการที่จะลบ");
}

// ---- /discounts ----

Reply listDiscounts(DevServer &server, Request &request)
{
    const std::string &brandId = request.caller.storeId;
    // A copy, so the later listOf call for the discounts cannot disturb it while the reply is
    // built.
    const Json products = stores::listOf(server, brandId, "products");
    // The products that have a barcode, as a subset of the full list sent beside it.
    Json master = Json::array();
    for (const Json &product : products)
        if (!text(member(product, "barcode")).empty())
            master.push_back(product);
    return Reply::json(Json{{"success", true},
                            {"discounts", stores::listOf(server, brandId, "discounts")},
                            {"products", products},
                            {"product_master", master}});
}

Reply createDiscount(DevServer &server, Request &request)
{
    const std::string &brandId = request.caller.storeId;
    const Json body = request.json();
    if (!body.is_object())
        return Reply::error(400, "a JSON object is required");
    const std::string type = text(member(body, "type"));
    const Json &value = member(body, "value");
    if (text(member(body, "name")).empty())
        return Reply::error(400, "กรุณาระบุชื่อโปรโมชัน");
    // The type must be settled before the amount, because the upper limit depends on it: 150 is
    // accepted as fixed but refused as a percentage.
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
    // Any value other than "all", a missing one included, is narrowed to "specific", so a mistyped
    // scope does not discount the whole menu.
    rule["apply_to"] = text(member(body, "apply_to")) == "all" ? "all" : "specific";
    Json links = Json::array();
    const Json &ids = member(body, "product_ids");
    // Each id becomes an object: ["a", "b"] is stored as [{"product_id": "a"}, {"product_id":
    // "b"}]. Without a list the rule is saved with no links.
    if (ids.is_array())
        for (const Json &id : ids)
            links.push_back(Json{{"product_id", id}});
    rule["discount_products"] = links;
    stores::listOf(server, brandId, "discounts").push_back(rule);
    return Reply::json(Json{{"success", true}, {"data", rule}});
}

// ---- /banners ----

// The store's banners; the demo café starts with three.
Json &banners(DevServer &server, const std::string &brandId)
{
    Json &data = stores::dataOf(server, brandId);
    // Filled on first use and then kept, so the generated ids stay the same between calls. An
    // emptied list is still an array, so deleting the last banner does not bring the demo ones
    // back.
    if (!member(data, "banners").is_array()) {
        Json list = Json::array();
        const char *names[] = {"โปรโมชันหน้าร้าน", "เมนูใหม่ประจำเดือน", "ส่วนลดสมาชิก"};
        // The store test is part of the loop condition: other stores run no round and get an empty
        // list. For the demo, i = 0 gives banner-1.png with sort_order 0, and i = 2 gives the one
        // inactive banner.
        for (int i = 0; brandId == stores::demoStoreId(server) && i < 3; ++i)
            list.push_back(Json{{"id", newId()},
                                {"brand_id", brandId},
                                {"image_name", "banners/banner-" + std::to_string(i + 1) + ".png"},
                                {"title", names[i]},
                                {"link_url", ""},
                                {"sort_order", i},
                                {"is_active", i != 2}});
        data["banners"] = std::move(list);
    }
    return data["banners"];
}

Reply listBanners(DevServer &server, Request &request)
{
    const std::string &brandId = request.caller.storeId;
    // Inactive banners are included, so the owner can switch them on again.
    return Reply::json(Json{{"success", true}, {"banners", banners(server, brandId)}});
}

Reply saveBanner(DevServer &server, Request &request)
{
    const std::string &brandId = request.caller.storeId;
    const Json body = request.json();
    // The image name is required on an edit as well, even when only the title changes.
    if (!body.is_object() || text(member(body, "image_name")).empty())
        return Reply::error(400, "กรุณาเลือกรูปภาพ");
    Json *banner = nullptr;
    if (body.contains("id")) {
        for (Json &candidate : banners(server, brandId))
            if (text(member(candidate, "id")) == text(body["id"]) && text(member(candidate, "brand_id")) == brandId)
                banner = &candidate;
        if (!banner)
            return Reply::error(404, "ไม่พบแบนเนอร์");
    } else {
        // The pointer is taken after the push, because growing the list may move its elements.
        // Only the id and store are set here; the loop below fills in the rest.
        banners(server, brandId).push_back(Json{{"id", newId()}, {"brand_id", brandId}});
        banner = &banners(server, brandId).back();
    }
    // Only keys that were sent are written. "id" and "brand_id" are not in the list, so a request
    // cannot give a banner another id or store.
    for (const char *key : {"image_name", "title", "link_url", "sort_order", "is_active"})
        if (body.contains(key))
            (*banner)[key] = body[key];
    return Reply::json(Json{{"success", true}, {"data", *banner}});
}

} // namespace

static RouteRegistrar storeAdminRoutes([](DevServer &server) {
    // Handlers are plain function pointers, so the lambdas passed below must capture nothing and
    // take the server as an argument.
    const auto add = [&server](const char *method, const char *path, Access access, Reply (*handle)(DevServer &, Request &)) {
        // The handler is captured by value but the server by reference, so the server has to
        // outlive its routes.
        server.route(QString::fromLatin1(method), QString::fromLatin1(path), access,
                     [&server, handle](Request &request) { return handle(server, request); });
    };
    add("POST", "/settings", Access::owner, saveSettings);

    add("GET", "/staff", Access::owner, listStaff);
    add("POST", "/staff", Access::owner, staffAction);
    add("DELETE", "/staff", Access::owner, removeStaff);

    add("GET", "/tables", Access::owner, [](DevServer &server, Request &request) {
        return Reply::json(Json{{"success", true}, {"data", posTables(server, request.caller.storeId)}});
    });
    // Any member asks for a table's new order tokens from the till; the rest is the owner's.
    add("POST", "/tables", Access::member, saveTable);
    add("DELETE", "/tables", Access::owner, [](DevServer &server, Request &request) {
        return deleteFrom(server, request, "tables");
    });

    add("GET", "/discounts", Access::owner, listDiscounts);
    add("POST", "/discounts", Access::owner, createDiscount);
    add("DELETE", "/discounts", Access::owner, [](DevServer &server, Request &request) {
        return deleteFrom(server, request, "discounts");
    });

    add("GET", "/banners", Access::owner, listBanners);
    add("POST", "/banners", Access::owner, saveBanner);
    add("DELETE", "/banners", Access::owner, [](DevServer &server, Request &request) {
        return deleteFrom(server, request, "banners");
    });
});

} // namespace devserver
