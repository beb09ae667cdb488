/*
 * Checks who may call what on the dev server and that one store's calls leave another store's data
 * alone. A table of requests gives the status that four kinds of caller should meet, and a
 * data-driven test plays it against fresh servers. Two further tests compare the server's own list
 * of routes with that table and with ARCHITECTURE.md, so the three have to change together. The
 * remaining tests follow longer stories: two stores working side by side, a bill settled by two
 * calls, and a bill naming orders from other tables. They send requests through a World and, where
 * a reply does not show enough, read or edit the server's store directly.
 */
#include "tests/devserver/devserver_world.h"
#include "tests/support/test_main.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <array>

using testing::devserverworld::Answer;
using testing::devserverworld::World;

namespace {

// Demo records of store A.
constexpr const char *kOwnerA = "d37cdcf8-3296-5c2e-8b22-9831cb4d597c";
// These ids are constants here, so a case can name a record without looking it up first. If the
// demo data gets other ids, the cases that use them meet 404 or a similar refusal.
constexpr const char *kCashierA = "f27e6f25-601f-5e7c-a5b4-301b1cb624d0";
constexpr const char *kTableOne = "e3b381d5-4b49-5f7d-8a9d-665a89d60bf4";
constexpr const char *kTableTwo = "fe567112-6b4c-5127-98d2-465b9ba2727c";
// The demo's open order, which sits at table two. The bill tests rely on that: it must stay open
// when a bill for that table does not name it, and when a bill for table one does.
constexpr const char *kOrder = "7c9e2a41-5f3b-4e8a-b1d2-6a0c9e8f4d11";
constexpr const char *kOrderItem = "7c9e2a41-5f3b-4e8a-b1d2-6a0c9e8f4d12";
constexpr const char *kDiscount = "5b0f3c9e-2d1a-4c55-9a51-3f1f0a6b7c01";
constexpr const char *kProduct = "d677b3a2-de46-5516-ae55-5e1d9844a3fc";

// The values are indexes into Case::status and kCallerNames, so the three must keep the same
// order. For example {200, 403, 404, 401} means 200 for A's owner, 403 for the cashier, 404 for
// B's owner and 401 without a token.
enum Caller { ownerA, cashierA, ownerB, nobody };
const char *const kCallerNames[] = {"A's owner", "A's cashier", "B's owner", "no token"};

// One call of a route and what each caller meets. Texts may hold {storeA}, {ownerA}, {cashierA},
// {tableOne}, {tableTwo}, {order}, {item}, {discount}, {product} and {banner} (A's first banner).
struct Case {
    const char *method;
    // Compared as text with the server's list, parameter names included, so it must be spelled as
    // in the registration. The request itself uses path, where a parameter such as :id is already
    // replaced by a value.
    const char *route; // as registered
    const char *path;  // as called
    const char *body;  // JSON, or nullptr
    // B's owner shows the different kinds of answer: 404 for deleting A's table by id, 403 for
    // uploading a sale that names store A, and 200 for changing settings, a call that must then
    // touch B's own store and not A's.
    std::array<int, 4> status;
    // Read as A's owner before and after every call that must leave store A as it was: any call of B's
    // owner or without a token, and the cashier's refused calls. nullptr: nothing of A's to read.
    const char *readBack = nullptr;
    // Data every store shares (the central catalogue): B's calls may change it.
    bool shared = false;
};

// The date lies in a range where neither store has another sale, so a receipts query for that day
// finds this one or nothing. The two-store test reuses the text with the store and the total
// replaced.
const char *const kSale = R"({"newOrderData": {"id": "o-side", "brand_id": "{storeA}", "status": "paid",
  "table_label": "Walk-in", "created_at": "2020-01-01T03:00:00.000Z"},
  "paiOrderData": {"id": "p-side", "order_id": "o-side", "brand_id": "{storeA}", "total_amount": 100000,
  "payment_method": "CASH", "created_at": "2020-01-01T03:00:00.000Z"},
  "itemsToSave": [{"product_name": "x", "quantity": 1, "price": 100000}],
  "syncPayload": {"brandId": "{storeA}"}})";
// Runs from midnight to midnight UTC around the sale's 03:00. As a read-back it would show a sale
// that was booked in store A although its upload was refused.
const char *const kReceipts2020 = "/receipts?start_date=2020-01-01T00:00:00.000Z&end_date=2020-01-02T00:00:00.000Z&page=1";
// The body names store A whoever sends it, which is why B's owner is expected to meet 403 here and
// not a success in their own store.
const char *const kOnboarding = R"({"brandId": "{storeA}", "selectedProducts": [{"name": "ชาไทย", "price": 40}],
  "selectedBannerUrls": [], "tableCount": 2})";

// Every registered route has at least one case; the walk over the server's routes fails on one without.
const Case kCases[] = {
    // anyone
    {"POST", "/login", "/login", R"({"email": "owner@plattera.test", "password": "plattera1234"})", {200, 200, 200, 200}},
    {"POST", "/auth/refresh", "/auth/refresh", R"({"refreshToken": "none"})", {401, 401, 401, 401}},
    {"POST", "/auth/logout", "/auth/logout", nullptr, {200, 200, 200, 200}, "/profile"},
    {"POST", "/register", "/register", R"({"email": "new@plattera.test", "password": "secret1"})", {200, 200, 200, 200}},
    {"POST", "/auth/resend-otp", "/auth/resend-otp", R"({"email": "new@plattera.test"})", {200, 200, 200, 200}},
    {"POST", "/auth/recovery", "/auth/recovery", R"({"email": "new@plattera.test"})", {200, 200, 200, 200}},
    {"POST", "/auth/verify-otp", "/auth/verify-otp", R"({"email": "new@plattera.test", "token": "0", "type": "signup"})",
     {400, 400, 400, 400}},
    {"POST", "/auth/password", "/auth/password", R"({"password": "plattera1234"})", {200, 200, 200, 401}, "/profile"},
    {"GET", "/health", "/health", nullptr, {200, 200, 200, 200}},
    {"GET", "/app-version", "/app-version", nullptr, {200, 200, 200, 200}},
    // Developer calls: refused to every caller while the server is not in demo mode (tst_devserver_sessions).
    {"POST", "/dev/app-version", "/dev/app-version", R"({"latest_version": "9.9.9"})", {403, 403, 403, 403},
     "/app-version"},
    {"POST", "/dev/app-version/reset", "/dev/app-version/reset", nullptr, {403, 403, 403, 403}, "/app-version"},
    {"GET", "/uploads/:brand/:name", "/uploads/{storeA}/none.png", nullptr, {404, 404, 404, 404}},
    {"GET", "/storage/v1/object/public/images/:folder/:name", "/storage/v1/object/public/images/products/a.png", nullptr,
     {200, 200, 200, 200}},
    {"GET", "/demo-themes/:name", "/demo-themes/classic-1.png", nullptr, {200, 200, 200, 200}},
    {"GET", "/onboarding/templates", "/onboarding/templates", nullptr, {200, 200, 200, 200}},
    {"GET", "/template-service/rest/v1/:table", "/template-service/rest/v1/master_products", nullptr, {401, 401, 401, 401}},
    // A table's order token or a signed-in member of the table's store.
    {"POST", "/dev/orders", "/dev/orders", R"({"table_label": "โต๊ะ 1"})", {200, 200, 404, 404}, "/kitchen/orders"},

    // any signed-in account
    {"GET", "/profile", "/profile", nullptr, {200, 200, 200, 401}},
    {"PATCH", "/profile", "/profile", R"({"action": "update", "full_name": "ชื่อใหม่"})", {200, 200, 200, 401}, "/profile"},
    {"POST", "/account-deletion", "/account-deletion", R"({"reason": "-"})", {200, 200, 200, 401}},
    {"POST", "/update-fcm", "/update-fcm", R"({"fcm_token": "t"})", {200, 200, 200, 401}},
    {"POST", "/setup/profile", "/setup/profile", R"({"userId": "{ownerA}", "fullName": "สมชาย ใจดี"})",
     {200, 401, 401, 401}, "/profile"},
    {"POST", "/setup/brand", "/setup/brand", R"({"userId": "{ownerA}", "shopName": "อีกร้าน"})", {200, 401, 401, 401},
     "/profile"},

    // any member of a store
    {"GET", "/pos/init", "/pos/init", nullptr, {200, 200, 200, 401}},
    {"GET", "/settings", "/settings", nullptr, {200, 200, 200, 401}},
    {"POST", "/pos/sync", "/pos/sync", kSale, {200, 200, 403, 401}, kReceipts2020},
    {"POST", "/pos/checkout", "/pos/checkout", R"({"order_ids": ["{order}"], "table_id": "{tableTwo}"})",
     {200, 200, 403, 401}, "/pos/init"},
    {"POST", "/pos/table-action", "/pos/table-action",
     R"({"action": "move", "source_order_ids": ["{order}"], "target_table_id": "{tableOne}"})", {200, 200, 404, 401},
     "/pos/init"},
    {"POST", "/send-notification", "/send-notification", R"({"brandId": "{storeA}", "message": "จ่ายแล้ว"})",
     {200, 200, 403, 401}},
    {"GET", "/kitchen/orders", "/kitchen/orders", nullptr, {200, 200, 200, 401}},
    {"POST", "/kitchen/update-status", "/kitchen/update-status", R"({"orderId": "{order}", "status": "done"})",
     {200, 200, 404, 401}, "/kitchen/orders"},
    {"POST", "/kitchen/update-item-status", "/kitchen/update-item-status",
     R"({"itemId": "{item}", "status": "cancelled"})", {200, 200, 404, 401}, "/kitchen/orders"},
    {"POST", "/kitchen/cancel-order", "/kitchen/cancel-order", R"({"orderId": "{order}"})", {200, 200, 404, 401},
     "/kitchen/orders"},
    {"GET", "/receipts", "/receipts?start_date=2020-01-01T00:00:00Z&end_date=2030-01-01T00:00:00Z&page=1", nullptr,
     {200, 200, 200, 401}},
    {"POST", "/tables", "/tables", R"({"action": "generate_tokens", "id": "{tableOne}", "count": 1})",
     {200, 200, 404, 401}, "/tables"},
    {"POST", "/tables", "/tables", R"({"label": "โต๊ะใหม่", "access_token": "1234"})", {201, 403, 201, 401}, "/pos/init"},
    {"POST", "/tables", "/tables", R"({"id": "{tableOne}", "label": "ของบี", "access_token": "9999"})",
     {200, 403, 404, 401}, "/tables"},
    {"GET", "/marketplace", "/marketplace", nullptr, {200, 200, 200, 401}},
    {"GET", "/themes", "/themes", nullptr, {200, 200, 200, 401}},
    {"POST", "/upload", "/upload", nullptr, {400, 400, 400, 401}},

    // the store's owner
    {"GET", "/dashboard", "/dashboard?start_date=2020-01-01&end_date=2020-01-02", nullptr, {200, 403, 200, 401}},
    {"POST", "/settings", "/settings", R"({"name": "ร้านบี", "promptpay_number": "0999999999"})", {200, 403, 200, 401},
     "/settings"},
    {"GET", "/staff", "/staff", nullptr, {200, 403, 200, 401}},
    {"POST", "/staff", "/staff", R"({"action": "invite", "email": "cashier@plattera.test", "role": "chef"})",
     {409, 403, 200, 401}, "/staff"},
    {"DELETE", "/staff", "/staff", R"({"employeeId": "{cashierA}"})", {200, 403, 404, 401}, "/staff"},
    {"GET", "/tables", "/tables", nullptr, {200, 403, 200, 401}},
    {"DELETE", "/tables", "/tables?id={tableOne}", nullptr, {200, 403, 404, 401}, "/tables"},
    {"GET", "/discounts", "/discounts", nullptr, {200, 403, 200, 401}},
    {"POST", "/discounts", "/discounts", R"({"name": "ลด", "type": "fixed", "value": 5})", {200, 403, 200, 401},
     "/discounts"},
    {"DELETE", "/discounts", "/discounts?id={discount}", nullptr, {200, 403, 404, 401}, "/discounts"},
    {"GET", "/banners", "/banners", nullptr, {200, 403, 200, 401}},
    {"POST", "/banners", "/banners", R"({"image_name": "banners/new.png"})", {200, 403, 200, 401}, "/banners"},
    {"POST", "/banners", "/banners", R"({"id": "{banner}", "image_name": "banners/b.png"})", {200, 403, 404, 401},
     "/banners"},
    {"DELETE", "/banners", "/banners?id={banner}", nullptr, {200, 403, 404, 401}, "/banners"},
    {"GET", "/products", "/products", nullptr, {200, 403, 200, 401}},
    {"POST", "/products", "/products", R"({"name": "เมนูใหม่", "price": 10})", {200, 403, 200, 401}, "/products"},
    {"POST", "/products", "/products", R"({"id": "{product}", "name": "ของบี", "price": 1})", {200, 403, 404, 401},
     "/products"},
    {"DELETE", "/products/:id", "/products/{product}", nullptr, {200, 403, 404, 401}, "/products"},
    {"POST", "/categories", "/categories", R"({"name": "หมวดใหม่"})", {200, 403, 200, 401}, "/products"},
    {"GET", "/toppings", "/toppings", nullptr, {200, 403, 200, 401}},
    {"POST", "/toppings", "/toppings", R"({"action": "upsert_group", "group": {"name": "กลุ่ม", "choices": []}})",
     {200, 403, 200, 401}, "/toppings"},
    {"GET", "/master-products", "/master-products", nullptr, {200, 403, 200, 401}},
    {"POST", "/master-products", "/master-products", R"({"name": "สินค้า", "price": 1})", {200, 403, 200, 401},
     "/master-products"},
    {"DELETE", "/master-products/:id", "/master-products/mp-water", nullptr, {200, 403, 404, 401}, "/master-products"},
    {"POST", "/master-categories", "/master-categories", R"({"name": "หมวด"})", {200, 403, 200, 401}, "/master-products"},
    {"GET", "/admin/products", "/admin/products", nullptr, {200, 403, 200, 401}},
    {"PATCH", "/admin/products", "/admin/products", R"({"action": "increment_import", "product_ids": ["ap-1"]})",
     {200, 403, 200, 401}, "/admin/products", true},
    {"GET", "/recipes", "/recipes?product_id={product}", nullptr, {200, 403, 200, 401}},
    {"POST", "/recipes", "/recipes",
     R"({"product_id": "{product}", "variant_key": "normal", "items": [{"ingredient_id": "i-egg", "quantity": 1}]})",
     {200, 403, 200, 401}, "/recipes?product_id={product}"},
    {"GET", "/ingredients", "/ingredients", nullptr, {200, 403, 200, 401}},
    {"POST", "/ingredients", "/ingredients", R"({"action": "create_category", "name": "หมวด"})", {200, 403, 200, 401},
     "/ingredients?view=metadata"},
    {"POST", "/ingredients", "/ingredients",
     R"({"action": "adjust", "ingredient_id": "i-egg", "movement_type": "WASTE", "quantity_delta": 1})",
     {200, 403, 404, 401}, "/ingredients"},
    {"POST", "/stock/receive", "/stock/receive", R"({"items": [{"product_id": "{product}", "qty": 2}]})",
     {200, 403, 404, 401}, "/stock/list"},
    {"POST", "/stock/adjust", "/stock/adjust", R"({"items": [{"product_id": "{product}", "qty": 1, "type": "WASTE"}]})",
     {200, 403, 404, 401}, "/stock/list"},
    {"GET", "/stock/list", "/stock/list", nullptr, {200, 403, 200, 401}},
    {"GET", "/stock/history", "/stock/history", nullptr, {200, 403, 200, 401}},
    {"GET", "/stock/overview", "/stock/overview", nullptr, {200, 403, 200, 401}},
    {"POST", "/themes/apply", "/themes/apply", R"({"slug": "matcha", "themeMode": "matcha"})", {200, 403, 200, 401},
     "/themes"},
    {"POST", "/onboarding/complete", "/onboarding/complete", kOnboarding, {200, 403, 403, 401}, "/pos/init"},
};

// Turns a path, body or read-back from the table into text that can be sent; text without a
// placeholder comes back unchanged. It needs the World because the banner's id is read from that
// World's server, while the other values are constants.
QString filled(QString text, const World &world)
{
    const std::pair<const char *, QString> values[] = {
        {"{storeA}", testing::kDemoStore}, {"{ownerA}", QString::fromLatin1(kOwnerA)},
        {"{cashierA}", QString::fromLatin1(kCashierA)}, {"{tableOne}", QString::fromLatin1(kTableOne)},
        {"{tableTwo}", QString::fromLatin1(kTableTwo)}, {"{order}", QString::fromLatin1(kOrder)},
        {"{item}", QString::fromLatin1(kOrderItem)}, {"{discount}", QString::fromLatin1(kDiscount)},
        {"{product}", QString::fromLatin1(kProduct)}};
    for (const auto &[key, value] : values)
        text.replace(QLatin1String(key), value);
    // Looked up only when the text asks for it, so the other cases cause no extra request. The
    // lookup happens before the call under test, so a DELETE case names a banner that still
    // exists. An empty list makes at(0) throw, which stops the case before a blank id is sent.
    if (text.contains(QLatin1String("{banner}"))) {
        const Answer banners = world.asOwnerA(QStringLiteral("GET"), QStringLiteral("/banners"));
        text.replace(QLatin1String("{banner}"),
                     QString::fromStdString(banners.body.value("banners", Json::array()).at(0).value("id", std::string())));
    }
    return text;
}

// For nobody the result is an empty string, which the call helper takes as a request without an
// Authorization header.
std::string tokenOf(const World &world, Caller caller)
{
    switch (caller) {
    case ownerA: return world.ownerA;
    case cashierA: return world.cashierA;
    case ownerB: return world.ownerB;
    case nobody: return {};
    }
    // Reached only with a value outside the enum; without it the function could end without
    // returning a string.
    return {};
}

// Gives one key per method and path, so GET /tables and DELETE /tables count as two routes. The
// cases, the server's list and the rows of the document are matched through this one format.
QString routeKey(const QString &method, const QString &route)
{
    return method + QLatin1Char(' ') + route;
}

// A table's bill as a till of store A sends it: the upload of its sale (`route` "/pos/sync") or its checkout
// ("/pos/checkout"). Its first order is the sale's own; with no `tableId` it names its table by label alone.
Json tableBill(const QString &route, const std::vector<std::string> &orderIds, const std::string &tableId,
               const std::string &label, const Json &tokens)
{
    const std::string store = testing::kDemoStore.toStdString();
    // The list must hold at least one id, since front() on an empty vector is undefined.
    const std::string orderId = orderIds.front();
    // The same fixed time is used for the order, the payment and the checkout, so two bills built
    // from the same arguments are equal.
    const std::string at = "2020-01-01T03:00:00.000Z";
    // An empty id becomes JSON null and not an empty string, so a bill by label carries no table
    // id to match against.
    const Json table = tableId.empty() ? Json() : Json(tableId);
    // A checkout is one flat object, with the orders in order_ids. Any other route falls through
    // to the nested upload below, so a further route with a body of its own needs its own branch
    // here.
    if (route == QLatin1String("/pos/checkout"))
        return Json{{"order_id", orderId},  {"order_ids", orderIds}, {"table_id", table},
                    {"table_label", label}, {"used_tokens", tokens}, {"now_iso", at}};
    // The part of an upload that concerns the table: source_order_ids names the orders that the
    // bill covers and used_tokens the table tokens it spends. next_tokens is empty, so the upload
    // offers the table no new token.
    const Json syncPayload{{"brandId", store},
                           {"type", "tables"},
                           {"table_id", table},
                           {"table_label", label},
                           {"source_order_ids", orderIds},
                           {"used_tokens", tokens},
                           {"next_tokens", Json::array()}};
    // The sale is recorded under the first order id, and the payment's id is built from it: order
    // "o-1" gets payment "p-o-1". The total of 40 agrees with the single item of quantity 1 at
    // price 40. Further orders appear in the sync payload alone.
    return Json{{"newOrderData",
                 {{"id", orderId},
                  {"brand_id", store},
                  {"status", "paid"},
                  {"type", "table"},
                  {"table_id", table},
                  {"table_label", label},
                  {"created_at", at}}},
                {"paiOrderData",
                 {{"id", "p-" + orderId},
                  {"order_id", orderId},
                  {"brand_id", store},
                  {"total_amount", 40},
                  {"payment_method", "CASH"},
                  {"created_at", at}}},
                {"itemsToSave",
                 Json::array({Json{{"order_id", orderId}, {"product_name", "x"}, {"quantity", 1}, {"price", 40}}})},
                {"syncPayload", syncPayload}};
}

// The ids of a list the server keeps ("unpaid_orders", "paid_table_orders"), in its order.
QStringList idsIn(const World &world, const char *list)
{
    QStringList ids;
    // Refers to the server's live store, so it shows the state at the moment of the call. A list
    // that is not there reads as null and gives no ids, instead of failing in the loop.
    const Json &orders = world.server->store()[list];
    if (orders.is_array())
        for (const Json &order : orders)
            ids << QString::fromStdString(order.value("id", std::string()));
    return ids;
}

} // namespace

// A slot whose name ends in _data fills the rows for the test of the same name; Qt Test runs that
// test once per row, and QFETCH reads the row's columns by their names.
class TestDevServerRules : public QObject {
    Q_OBJECT

private slots:
    // Each registered route, called by each of the four callers on a fresh server: the status each
    // meets, and that whatever B's owner, the cashier's refused calls or a call without a token did left
    // store A as it was.
    void everyRouteKeepsItsRule_data()
    {
        QTest::addColumn<int>("index"); // into kCases; -1 when the route has no case
        QTest::addColumn<QString>("route");
        // The server is not told to listen: its routes are registered when it is built, and that
        // is enough to list them.
        devserver::DevServer server;
        // Starts from the server's routes and not from the cases, so that a route without a case
        // still gets a row, with index -1, and the test then fails under that route's name.
        for (const devserver::DevServer::RouteInfo &route : server.routes()) {
            const QString key = routeKey(route.method, route.path);
            int found = 0;
            for (int i = 0; i < int(std::size(kCases)); ++i) {
                if (routeKey(QString::fromLatin1(kCases[i].method), QString::fromUtf8(kCases[i].route)) != key)
                    continue;
                // Numbers the cases of one route from 1. POST /tables has three, so its rows are
                // called "POST /tables #1" to "POST /tables #3".
                QTest::addRow("%s #%d", qPrintable(key), ++found) << i << key;
            }
            if (!found)
                QTest::addRow("%s", qPrintable(key)) << -1 << key;
        }
    }
    void everyRouteKeepsItsRule()
    {
        QFETCH(int, index);
        QFETCH(QString, route);
        // Has to come before the lookup below, because -1 is no valid index into the table. QFAIL
        // also returns from the test.
        if (index < 0)
            QFAIL(qPrintable(QStringLiteral("%1 has no case here (and no line in ARCHITECTURE.md)").arg(route)));
        const Case &c = kCases[index];
        for (const Caller caller : {cashierA, ownerB, nobody, ownerA}) {
            // A new server per caller keeps the calls independent. When A's owner deletes table
            // one, the table is there whatever the three callers before did, so the expected 200
            // does not hang on the order of the loop.
            const World world = testing::devserverworld::makeWorld();
            // A failed set-up leaves tokens empty, and an empty token turns a signed-in caller
            // into one without a token. The 401 that follows would look like a broken rule of the
            // route.
            QVERIFY(!world.ownerA.empty() && !world.cashierA.empty() && !world.ownerB.empty() && !world.storeB.empty());
            const QString path = filled(QString::fromUtf8(c.path), world);
            // The placeholders are filled in before parsing, while the body is still text. A case
            // without a body gives a null Json, which is sent as no body at all.
            const Json body = c.body ? Json::parse(filled(QString::fromUtf8(c.body), world).toStdString()) : Json();
            const int expected = c.status[caller];
            // Decides whether store A is compared. For adding a table, with {201, 403, 201, 401},
            // the cashier, B's owner and the call without a token are compared, while A's owner,
            // whose call is meant to change the store, is not. For cancelling an order the cashier
            // is expected to succeed with 200, so that call is not compared either.
            const bool leavesA = c.readBack && (caller == nobody || (caller == ownerB && !c.shared) ||
                                                (caller == cashierA && (expected == 401 || expected == 403)));
            const QString readBack = c.readBack ? filled(QString::fromUtf8(c.readBack), world) : QString();
            const Answer before = leavesA ? world.asOwnerA(QStringLiteral("GET"), readBack) : Answer();
            // Without a comparison the Answer is a default one with status 0. With one, the
            // read-back must succeed first: two equal error bodies would otherwise pass for
            // unchanged data.
            QCOMPARE(before.status, leavesA ? 200 : 0);

            const Answer answer = testing::devserverworld::call(world.base(), QString::fromLatin1(c.method), path,
                                                                tokenOf(world, caller), body);
            QVERIFY2(answer.status == expected, qPrintable(QStringLiteral("%1 as %2: %3, expected %4: %5")
                                                               .arg(route, QLatin1String(kCallerNames[caller]))
                                                               .arg(answer.status)
                                                               .arg(expected)
                                                               .arg(QString::fromStdString(answer.body.dump()))));
            // Whole bodies are compared, so a read-back route has to give the same reply twice
            // when nothing has changed. A reply holding the current time, for example, would fail
            // here without any change to the store.
            if (leavesA)
                QVERIFY2(world.asOwnerA(QStringLiteral("GET"), readBack).body == before.body,
                         qPrintable(QStringLiteral("%1 as %2 changed %3 of store A")
                                        .arg(route, QLatin1String(kCallerNames[caller]), readBack)));
        }
    }

    // Two stores sell, set themselves up and add tables side by side: each reads back only its own sales,
    // figures, settings and tables, and B starts with no history of A's.
    void twoStoresSyncedSideBySide()
    {
        const World world = testing::devserverworld::makeWorld();
        QVERIFY(!world.ownerB.empty() && !world.storeB.empty());
        const QString storeA = testing::kDemoStore;
        const QString storeB = QString::fromStdString(world.storeB);
        // What one store sells and sets. The values differ between the two stores, so one that
        // turns up on the wrong side can be recognised.
        struct Side {
            QString store;
            std::string token;
            double sold;
            const char *name;
            const char *promptPay;
            const char *table;
            const char *passcode;
        };
        // The sums are chosen apart as well: if the stores' sales were added together, the revenue
        // would read 105000 and match neither 100000 nor 5000.
        const Side sides[] = {{storeA, world.ownerA, 100000, "ร้านเอ", "0812345678", "โต๊ะของร้านเอ", "1111"},
                              {storeB, world.ownerB, 5000, "ร้านบี", "0999999999", "โต๊ะของร้านบี", "2222"}};
        // Both stores write before either of them reads. B's writes come last, so if they replaced
        // A's data under the same order id or in shared settings, A's readings below would show
        // it.
        for (const Side &side : sides) {
            // Both stores use the same order id: two stores' orders are two sales.
            Json sale = Json::parse(QString::fromLatin1(kSale).replace(QLatin1String("{storeA}"), side.store).toStdString());
            // Changes the payment's total and leaves the item's price at 100000. For store B the
            // checks below expect 5000, so the figures read back have to follow the payment and
            // not the items.
            sale["paiOrderData"]["total_amount"] = side.sold;
            const auto post = [&](const char *path, const Json &body) {
                return testing::devserverworld::call(world.base(), QStringLiteral("POST"), QString::fromLatin1(path),
                                                     side.token, body)
                    .status;
            };
            QCOMPARE(post("/pos/sync", sale), 200);
            QCOMPARE(post("/settings", Json{{"name", side.name}, {"promptpay_number", side.promptPay}}), 200);
            // Adding a table answers 201, unlike the upload and the settings, which answer 200.
            QCOMPARE(post("/tables", Json{{"label", side.table}, {"access_token", side.passcode}}), 201);
        }

        const QDate today = QDate::currentDate();
        // The last thirty days up to today, as ISO dates. The 2020 sales lie outside this window,
        // so it shows what a store had sold apart from this test.
        const QString recent = QStringLiteral("/dashboard?start_date=%1&end_date=%2")
                                   .arg(today.addDays(-30).toString(Qt::ISODate), today.toString(Qt::ISODate));
        // Index 1 - mine is the other store, so the same checks run in both directions, once with
        // A reading and once with B.
        for (int mine = 0; mine < 2; ++mine) {
            const Side &own = sides[mine];
            const Side &other = sides[1 - mine];
            const auto get = [&](const QString &path) {
                return testing::devserverworld::call(world.base(), QStringLiteral("GET"), path, own.token);
            };
            const Answer receipts = get(QString::fromLatin1(kReceipts2020));
            QCOMPARE(receipts.status, 200);
            // Exactly one receipt for each store, although the two uploads share an order id.
            // Matching sales by id without the store would lose one of them, and a list not
            // limited to the store would show two.
            QCOMPARE(receipts.body["data"].size(), size_t(1));
            QCOMPARE(receipts.body["data"][0]["total_amount"], Json(own.sold));
            QCOMPARE(receipts.body["data"][0]["brand_id"], Json(own.store.toStdString()));
            // Begins a day before the sale's date because 03:00 UTC on 1 January is still 31
            // December in time zones well to the west. The sale falls inside the range whichever
            // local day it is counted on.
            const Answer dashboard = get(QStringLiteral("/dashboard?start_date=2019-12-31&end_date=2020-01-02"));
            QCOMPARE(dashboard.status, 200);
            QCOMPARE(dashboard.body["data"]["summary"]["totalRevenue"].get<double>(), own.sold);

            const Answer settings = get(QStringLiteral("/settings"));
            QCOMPARE(settings.body["brand"]["name"], Json(own.name));
            QCOMPARE(settings.body["brand"]["promptpay_number"], Json(own.promptPay));

            // Searching the reply as text finds the other store's label under whatever key it
            // might appear. By default dump() writes Thai letters as they are and not as escapes,
            // so the label can be found unchanged.
            const std::string init = get(QStringLiteral("/pos/init")).body["tables"].dump();
            QVERIFY(init.find(own.table) != std::string::npos);
            QVERIFY2(init.find(other.table) == std::string::npos, init.c_str());
            const std::string managed = get(QStringLiteral("/tables")).body["data"].dump();
            QVERIFY(managed.find(own.table) != std::string::npos);
            // The list for managing tables is searched for the other store's passcode too, not
            // just for its label.
            QVERIFY(managed.find(other.table) == std::string::npos && managed.find(other.passcode) == std::string::npos);
        }
        // The demo café's history is the café's: B, new, has sold nothing lately.
        QVERIFY(world.asOwnerA(QStringLiteral("GET"), recent).body["data"]["summary"]["totalRevenue"].get<double>() > 0);
        QCOMPARE(world.asOwnerB(QStringLiteral("GET"), recent).body["data"]["summary"]["totalRevenue"].get<double>(), 0.0);
        const Json bTables = world.asOwnerB(QStringLiteral("GET"), QStringLiteral("/pos/init")).body["tables"];
        // The one table is the one that B added above, so a new store starts without tables and
        // inherits none of the café's.
        QCOMPARE(bTables.size(), size_t(1));
    }

    // A paid table is closed by the table's checkout and by the upload of its sale, whichever comes first:
    // the order leaves the open ones once, the token it was placed with is spent once, and the second call
    // (or the same upload again) changes nothing, not even a new order placed at the table in between.
    // Another store's upload naming the order is refused and closes nothing.
    void aPaidTableIsClosedOnceWhicheverCallComesFirst_data()
    {
        // The first entry settles the bill; the second is sent after a new guest has ordered at
        // the same table.
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("upload, then checkout") << QStringList{"/pos/sync", "/pos/checkout"};
        QTest::newRow("checkout, then upload") << QStringList{"/pos/checkout", "/pos/sync"};
        QTest::newRow("upload twice") << QStringList{"/pos/sync", "/pos/sync"};
    }
    void aPaidTableIsClosedOnceWhicheverCallComesFirst()
    {
        QFETCH(QStringList, calls);
        const World world = testing::devserverworld::makeWorld();
        QVERIFY(!world.ownerA.empty() && !world.ownerB.empty());
        // Asks the server again at each call, so the result is the table as a till would see it at
        // that moment. A null Json means that the table was not in the reply.
        const auto tableTwo = [&world] {
            const Answer init = world.asOwnerA(QStringLiteral("GET"), QStringLiteral("/pos/init"));
            for (const Json &table : init.body["tables"])
                if (table["id"] == Json(kTableTwo))
                    return table;
            return Json();
        };
        const auto openIds = [&world] {
            const Answer init = world.asOwnerA(QStringLiteral("GET"), QStringLiteral("/pos/init"));
            QStringList ids;
            for (const Json &order : init.body["unpaid_orders"])
                ids << QString::fromStdString(order["id"].get<std::string>());
            return ids;
        };
        // Counts equal entries in a list of the server's own store. A list that is not there yet
        // counts as 0, so a token that was not recorded fails the later check for 1.
        const auto count = [&world](const char *list, const Json &value) {
            const Json &values = world.server->store()[list];
            return qsizetype(values.is_array() ? std::count(values.begin(), values.end(), value) : 0);
        };
        const Json before = tableTwo();
        QVERIFY(before["access_tokens"].is_array() && !before["access_tokens"].empty());
        // A copy taken before the bill is settled. The guest orders with this token and both calls
        // name it as used, so it is the one that must disappear from the table.
        const Json token = before["access_tokens"][0];
        // A customer orders at table two; the till settles that order (the demo's own stays open).
        const Answer placed =
            testing::devserverworld::call(world.base(), QStringLiteral("POST"), QStringLiteral("/dev/orders"), {},
                                          Json{{"table_access_token", token}});
        QCOMPARE(placed.status, 200);
        const std::string orderId = placed.body["order"]["id"].get<std::string>();
        // The upload and the checkout describe the same bill, with the same order, table and
        // token. Either of them can therefore be the one that closes it.
        const Json sale = tableBill(QStringLiteral("/pos/sync"), {orderId}, kTableTwo, "โต๊ะ 2", Json::array({token}));
        const Json checkout =
            tableBill(QStringLiteral("/pos/checkout"), {orderId}, kTableTwo, "โต๊ะ 2", Json::array({token}));
        const auto call = [&](const QString &path) {
            return world.asOwnerA(QStringLiteral("POST"), path, path == QLatin1String("/pos/sync") ? sale : checkout);
        };

        // Another store's upload of the same bill closes nothing.
        Json foreign = Json::parse(sale.dump());
        // The store id stands in three places, and together with the line after the loop all three
        // become B's. The body then agrees with its sender, so what the server has to refuse is
        // the order, table and token that still belong to A.
        for (const char *part : {"newOrderData", "paiOrderData"})
            foreign[part]["brand_id"] = world.storeB;
        foreign["syncPayload"]["brandId"] = world.storeB;
        QCOMPARE(world.asOwnerB(QStringLiteral("POST"), QStringLiteral("/pos/sync"), foreign).status, 403);
        // Looks at the effect as well as the status: a refusal sent after the order had been
        // closed would still answer 403.
        QVERIFY(openIds().contains(QString::fromStdString(orderId)));

        const Answer first = call(calls[0]);
        QCOMPARE(first.status, 200);
        QVERIFY(!openIds().contains(QString::fromStdString(orderId)));
        // The demo's order is at the same table, but the bill does not name it. Settling a bill
        // must close the orders it names and not clear the whole table.
        QVERIFY(openIds().contains(QLatin1String(kOrder)));
        // Kept as the reference for the second call. The table read after that call has to equal
        // this one in full, tokens and status included.
        const Json after = tableTwo();
        // Neither call brings a new token, yet the table must have one left after payment, or the
        // next guest below could not order with it.
        QVERIFY(!after["access_tokens"].empty());
        QVERIFY(std::find(after["access_tokens"].begin(), after["access_tokens"].end(), token) ==
                after["access_tokens"].end());
        QCOMPARE(after["status"], Json("available"));

        // A new guest orders with the table's token before the second call arrives.
        const Answer next =
            testing::devserverworld::call(world.base(), QStringLiteral("POST"), QStringLiteral("/dev/orders"), {},
                                          Json{{"table_access_token", after["access_tokens"][0]}});
        QCOMPARE(next.status, 200);
        // This call still names the old order and the spent token. If it were carried out again,
        // it could close the new guest's order or take away the token that the guest has just
        // used.
        const Answer second = call(calls[1]);
        QCOMPARE(second.status, 200);
        // True for the row with two uploads. In the other two rows the second call is of a
        // different kind, and the status together with the unchanged state is what counts.
        if (calls[0] == calls[1])
            QCOMPARE(second.body["data"]["duplicate"], Json(true));
        QCOMPARE(tableTwo(), after);
        QVERIFY(openIds().contains(QString::fromStdString(next.body["order"]["id"].get<std::string>())));
        // Recording the token again on the second call would make this 2; not recording it at all
        // would leave 0.
        QCOMPARE(count("used_table_tokens", token), qsizetype(1));
        qsizetype closed = 0;
        // The comparison adds 1 for a match and 0 otherwise, so an order moved to the paid list by
        // both calls would give 2.
        for (const Json &order : world.server->store()["paid_table_orders"])
            closed += order["id"] == Json(orderId);
        QCOMPARE(closed, qsizetype(1));
        // The sale itself is kept once.
        const Json &sales = world.server->store()["synced"]["sales"];
        // Holds for the three rows alike, since each of them includes at least one upload: one
        // upload stores the sale, and a repeated one must not add a second.
        QCOMPARE(
            qsizetype(std::count_if(sales.begin(), sales.end(),
                                    [&orderId](const Json &s) { return s["newOrderData"]["id"] == Json(orderId); })),
            qsizetype(1));
    }

    // A bill closes only the orders at its own table, whether it names the table by id or by label alone: an
    // order it names at another table stays open with no money taken for it, and so does one at no table.
    void aBillClosesOnlyTheOrdersAtItsOwnTable_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("byId");
        // Two routes, each with the table named by id and by label, give four rows. The same rule
        // is thus checked on both ways of settling a bill.
        for (const char *route : {"/pos/sync", "/pos/checkout"}) {
            QTest::addRow("%s, table by id", route) << QString::fromLatin1(route) << true;
            QTest::addRow("%s, table by label", route) << QString::fromLatin1(route) << false;
        }
    }
    void aBillClosesOnlyTheOrdersAtItsOwnTable()
    {
        QFETCH(QString, route);
        QFETCH(bool, byId);
        const World world = testing::devserverworld::makeWorld();
        QVERIFY(!world.ownerA.empty());
        // A guest orders at table one; the demo's open order is table two's.
        const Answer placed =
            world.asOwnerA(QStringLiteral("POST"), QStringLiteral("/dev/orders"), Json{{"table_label", "โต๊ะ 1"}});
        QCOMPARE(placed.status, 200);
        const std::string own = placed.body["order"]["id"].get<std::string>();
        // Orders of the store that name their table only by label, or no table at all.
        Json byLabel = placed.body["order"];
        // Both extra orders are copies of the placed one, so they differ from it just in their id
        // and in how they name the table. This one keeps the label. The next is copied after
        // table_id was erased, so removing its label too leaves it with neither.
        byLabel["id"] = "o-by-label";
        byLabel.erase("table_id");
        Json atNoTable = byLabel;
        atNoTable["id"] = "o-no-table";
        atNoTable.erase("table_label");
        // Added straight to the server's store, past the call that places orders, so the server
        // has no chance to fill in a table id.
        world.server->store()["unpaid_orders"].push_back(byLabel);
        world.server->store()["unpaid_orders"].push_back(atNoTable);

        // Names four orders: the guest's at table one, the demo's at table two, one at no table
        // and one by label. The guest's comes first because the bill is recorded under the first
        // id. With byId false the table id is empty, and the label has to find the table.
        const Json bill =
            tableBill(route, {own, kOrder, "o-no-table", "o-by-label"}, byId ? kTableOne : "", "โต๊ะ 1", Json::array());
        QCOMPARE(world.asOwnerA(QStringLiteral("POST"), route, bill).status, 200);
        // Two of the four named orders must still be open, the demo's and the one at no table. The
        // lists are compared by position, so the open orders must also keep their sequence.
        QCOMPARE(idsIn(world, "unpaid_orders"), (QStringList{QLatin1String(kOrder), QStringLiteral("o-no-table")}));
        // The order that carries just a label is closed in both variants, so a bill that gives the
        // table's id still has to recognise an order that names the table by label.
        QCOMPARE(idsIn(world, "paid_table_orders"),
                 (QStringList{QString::fromStdString(own), QStringLiteral("o-by-label")}));
    }

    // Cases name only routes the server has: a removed route takes its case with it.
    void casesNameOnlyRegisteredRoutes()
    {
        // The counterpart of the walk that builds the rows: that one finds routes without a case,
        // this one finds cases without a route. Such a case would get no row there and would be
        // skipped without notice.
        devserver::DevServer server;
        QSet<QString> registered;
        for (const devserver::DevServer::RouteInfo &route : server.routes())
            registered.insert(routeKey(route.method, route.path));
        for (const Case &c : kCases)
            QVERIFY2(registered.contains(routeKey(QString::fromLatin1(c.method), QString::fromUtf8(c.route))), c.route);
    }

    // The table in ARCHITECTURE.md lists every route with the access the server gives it.
    void architectureTableMatchesTheRoutes()
    {
        // The macro must be a string literal, because it is joined to the file name when the code
        // is compiled. The test reads the document from the source tree, so the tree has to be
        // there at run time.
        QFile file(QStringLiteral(PLATTERA_SOURCE_DIR "/ARCHITECTURE.md"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // Translates the server's access names into the words that the document uses. A name
        // without an entry gives an empty text, which does not match the word in the row, so a new
        // kind of access needs a line here.
        const QHash<QString, QString> words{{QStringLiteral("anyone"), QStringLiteral("anyone")},
                                            {QStringLiteral("account"), QStringLiteral("signed in")},
                                            {QStringLiteral("member"), QStringLiteral("any member")},
                                            {QStringLiteral("owner"), QStringLiteral("owner")},
                                            {QStringLiteral("developer"), QStringLiteral("demo mode")}};
        QHash<QString, QString> documented;
        // Matches a table row whose first cell holds a method and a path in backquotes and whose
        // second cell holds the access in lower-case letters. The multiline option lets the
        // pattern start at every line and not just at the beginning of the file. A row written
        // differently is passed over, and its route is then reported as not listed.
        static const QRegularExpression row(QStringLiteral("^\\| `([A-Z]+) ([^`]+)` \\| ([a-z ]+) \\|"),
                                            QRegularExpression::MultilineOption);
        for (auto it = row.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            // If the document lists a route twice, the later row replaces the earlier one.
            documented.insert(routeKey(match.captured(1), match.captured(2)), match.captured(3).trimmed());
        }
        devserver::DevServer server;
        for (const devserver::DevServer::RouteInfo &route : server.routes()) {
            const QString key = routeKey(route.method, route.path);
            QVERIFY2(documented.contains(key), qPrintable(key + QStringLiteral(" is not in ARCHITECTURE.md")));
            // Takes the row out as it compares it. What is left after the loop are rows for routes
            // that the server does not have, and the last check prints them.
            QCOMPARE(documented.take(key), words.value(QString::fromLatin1(devserver::accessName(route.access))));
        }
        QVERIFY2(documented.isEmpty(), qPrintable(QStringList(documented.keys()).join(QStringLiteral(", "))));
    }
};

// The include that follows brings in the meta-object code generated for the class above. Q_OBJECT
// needs it when the class is defined in a source file, and without it the test does not link.
PLATTERA_TEST_MAIN(TestDevServerRules)
#include "tst_devserver_rules.moc"
