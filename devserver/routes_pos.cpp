#include "devserver/routes_pos.h"
#include "devserver/route_json.h"

#include "devserver/realtime_server.h"
#include "devserver/store_data.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QtEndian>

#include <optional>

// The sales screen's calls: GET "/pos/init" (the demo café's catalogue, tables, discounts and open
// orders), GET "/settings" (its store settings), the product pictures under the storage path, and a
// developer call that places a customer's table order and announces it on the realtime stand-in:
//   curl -X POST 127.0.0.1:8787/dev/orders -d '{"table_access_token": "T1A2B3"}'
//   curl -X POST 127.0.0.1:8787/dev/orders -H 'Authorization: Bearer …' \
//        -d '{"table_label": "โต๊ะ 3", "items": [{"product_id": "…", "quantity": 2, "note": "หวานน้อย"}]}'
// A customer's order is placed with the table's order token (its credential); a developer signed in as
// staff may name a table of their store instead. Either way the store is the table's, never one named in
// the body.
// PLATTERA_DEMO_EXTRA_PRODUCTS=5000 adds that many generated products to the catalogue (load tests).

namespace devserver {

namespace {

using routejson::member;
using routejson::newId;
using routejson::text;

QHash<DevServer *, QPointer<RealtimeServer>> &realtimeOf()
{
    static QHash<DevServer *, QPointer<RealtimeServer>> attached;
    return attached;
}

std::string demoBrandId(DevServer &server)
{
    return stores::demoStoreId(server);
}

std::string tokenFor(const std::string &seed)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(seed), QCryptographicHash::Sha256);
    std::string token;
    for (int i = 0; i < 6; ++i)
        token.push_back(alphabet[quint8(digest[i]) % 36]);
    return token;
}

} // namespace

Json &posTables(DevServer &server, const std::string &storeId)
{
    Json &tables = stores::listOf(server, storeId, "tables");
    for (Json &table : tables) {
        if (!table.contains("label"))
            table["label"] = member(table, "name");
        if (!table.contains("access_token"))
            table["access_token"] = member(table, "passcode");
        Json &tokens = table["access_tokens"];
        if (!tokens.is_array() || tokens.empty()) {
            const Json &old = member(table, "order_tokens");
            tokens = old.is_array() && !old.empty() ? old : Json::array({tokenFor(text(member(table, "id")))});
        }
    }
    return tables;
}

namespace {

Json optionGroups(const Json &options)
{
    Json groups = Json::array();
    if (!options.is_array())
        return groups;
    for (Json group : options) {
        if (!group.is_object())
            continue;
        if (!group.contains("type"))
            group["type"] = member(group, "multiple") == Json(true) ? "multiple" : "single";
        groups.push_back(std::move(group));
    }
    return groups;
}

// Generated products for load tests (PLATTERA_DEMO_EXTRA_PRODUCTS), kept as text.
struct GeneratedProducts {
    std::string madeFor;
    std::string text; // the products as the reply writes them, without the list's brackets
};

// Made once for a count and a category list, text and all: a load test asks for the reply every 5 s, and
// naming and writing out 100,000 products anew each time made the stand-in, not the till, what the
// figures measured.
const GeneratedProducts &generatedProducts(const Json &categories, int count)
{
    static GeneratedProducts made;
    std::string key = std::to_string(count);
    if (categories.is_array())
        for (const Json &category : categories)
            key += '|' + text(member(category, "id"));
    if (key == made.madeFor)
        return made;
    Json list = Json::array();
    for (int i = 1; i <= count && categories.is_array() && !categories.empty(); ++i) {
        const std::string id = QUuid::createUuidV5(QUuid(), QStringLiteral("demo-product-%1").arg(i))
                                   .toString(QUuid::WithoutBraces)
                                   .toStdString();
        Json product = Json::object();
        product["id"] = id;
        product["category_id"] = member(categories[size_t(i) % categories.size()], "id");
        product["barcode"] = QStringLiteral("99%1").arg(i, 11, 10, QLatin1Char('0')).toStdString();
        product["sku"] = QStringLiteral("GEN-%1").arg(i).toStdString();
        product["name"] = QStringLiteral("สินค้าทดสอบ %1").arg(i).toStdString();
        product["price"] = 20 + i % 80;
        product["price_special"] = nullptr;
        product["price_jumbo"] = nullptr;
        product["image_url"] = "products/" + id + ".png";
        product["options"] = Json::array();
        product["is_available"] = true;
        product["item_type"] = "food";
        list.push_back(std::move(product));
    }
    const std::string written = list.dump(-1, ' ', false, Json::error_handler_t::replace);
    made.text = written.substr(1, written.size() - 2);
    made.madeFor = std::move(key);
    return made;
}

const GeneratedProducts &demoGenerated(DevServer &server)
{
    return generatedProducts(server.store()["categories"], qEnvironmentVariableIntValue("PLATTERA_DEMO_EXTRA_PRODUCTS"));
}

// The demo café's own products (the generated ones join them as text, in posInitBody).
Json demoProducts(DevServer &server)
{
    Json products = Json::array();
    for (Json product : stores::listOf(server, demoBrandId(server), "products")) {
        if (text(member(product, "image_url")).empty())
            product["image_url"] = "products/" + text(member(product, "id")) + ".png";
        product["options"] = optionGroups(member(product, "options"));
        products.push_back(std::move(product));
    }
    return products;
}

// Each store topping is a topping group of its own: the toppings dialog lists its one choice, and the
// screen also sells it as a tile.
Json toppingOptions(DevServer &server, const std::string &brandId)
{
    Json options = Json::array();
    const Json &data = stores::dataOf(server, brandId);
    // Once the menu screen has touched the store's topping groups, those are what the till sells.
    if (data.contains("topping_groups_seeded") && member(data, "topping_groups").is_array()) {
        for (Json group : data["topping_groups"]) {
            group["image_url"] = "toppings/" + text(member(group, "id")) + ".png";
            options.push_back(std::move(group));
        }
        return options;
    }
    const Json &toppings = member(data, "topping_options");
    for (const Json &topping : toppings.is_array() ? toppings : Json::array()) {
        Json group = topping;
        group["image_url"] = "toppings/" + text(member(topping, "id")) + ".png";
        group["choices"] = Json::array(
            {Json{{"id", member(topping, "id")}, {"name", member(topping, "name")}, {"price", member(topping, "price")}}});
        options.push_back(std::move(group));
    }
    return options;
}

Json openOrders(DevServer &server, const std::string &brandId)
{
    Json orders = Json::array();
    const Json &open = member(server.store(), "unpaid_orders");
    for (const Json &order : open.is_array() ? open : Json::array()) {
        if (text(member(order, "brand_id")) == brandId)
            orders.push_back(order);
    }
    return orders;
}

// The store's own catalogue, tables and discounts (a store made at set-up starts with what its
// onboarding chose), and its open orders.
Json posInit(DevServer &server, const std::string &brandId)
{
    Json reply = Json::object();
    reply["categories"] = stores::listOf(server, brandId, "categories");
    reply["products"] =
        brandId == demoBrandId(server) ? demoProducts(server) : stores::listOf(server, brandId, "products");
    reply["topping_options"] = toppingOptions(server, brandId);
    reply["tables"] = posTables(server, brandId);
    reply["discounts"] = stores::listOf(server, brandId, "discounts");
    reply["unpaid_orders"] = openOrders(server, brandId);
    return reply;
}

// The reply as text, the generated products spliced in as the text made with them.
QByteArray posInitBody(DevServer &server, const std::string &brandId)
{
    static const std::string none;
    const std::string &generated = brandId == demoBrandId(server) ? demoGenerated(server).text : none;
    const Json reply = posInit(server, brandId);
    std::string body = "{";
    body.reserve(generated.size() + 64 * 1024);
    for (const auto &item : reply.items()) {
        if (body.size() > 1)
            body += ',';
        body += Json(item.key()).dump() + ':';
        std::string part = item.value().dump(-1, ' ', false, Json::error_handler_t::replace);
        if (item.key() == "products" && !generated.empty()) {
            part.pop_back(); // the list's closing bracket
            if (part.size() > 1)
                part += ',';
            part += generated;
            part += ']';
        }
        body += part;
    }
    body += '}';
    return QByteArray::fromStdString(body);
}

Json brandSettings(DevServer &server, const std::string &brandId)
{
    const Json *record = stores::brandOf(server, brandId);
    const Json brand = record ? *record : Json{{"id", brandId}};
    Json settings = Json::object();
    for (const char *key : {"id", "name", "phone", "address", "tax_id"})
        settings[key] = member(brand, key);
    settings["promptpay_number"] = member(brand, "promptpay_id");
    settings["company_name"] = member(brand, "name");
    settings["branch_type"] = "head_office";
    settings["branch_number"] = "00000";
    settings["table_qr_mode"] = "rotating";
    settings["show_receipt_logo"] = true;
    Json config = Json::object();
    config["tax_id"] = member(brand, "tax_id");
    config["vat"] = member(brand, "vat_rate");
    config["vat_mode"] = member(brand, "vat_mode");
    config["pos_product_size"] = "normal";
    config["pos_show_product_images"] = true;
    config["pos_show_product_names"] = true;
    config["pos_show_barcode_products"] = true;
    config["auto_print_new_order"] = true;
    // What the owner saved through POST "/settings" lies over the store's record.
    const Json saved = member(stores::dataOf(server, brandId), "saved_settings");
    if (saved.is_object()) {
        for (auto it = saved.begin(); it != saved.end(); ++it)
            if (it.key() != "config")
                settings[it.key()] = it.value();
        const Json &savedConfig = member(saved, "config");
        if (savedConfig.is_object())
            for (auto it = savedConfig.begin(); it != savedConfig.end(); ++it)
                config[it.key()] = it.value();
    }
    settings["config"] = std::move(config);
    return settings;
}

struct FoundTable {
    Json table;
    std::string storeId;
};

// The table an order token names, in whichever store; a signed-in staff member may also name a table of
// their own store by id or label.
std::optional<FoundTable> findTable(DevServer &server, const Json &body, const std::string &staffStore)
{
    const std::string token = text(member(body, "table_access_token"));
    const std::string tableId = text(member(body, "table_id"));
    const std::string label = text(member(body, "table_label"));
    for (const std::string &storeId : stores::storeIds(server)) {
        for (const Json &table : posTables(server, storeId)) {
            const Json &tokens = member(table, "access_tokens");
            if (!token.empty() && tokens.is_array() && std::find(tokens.begin(), tokens.end(), Json(token)) != tokens.end())
                return FoundTable{table, storeId};
            if (storeId != staffStore)
                continue; // without a signed-in member of this store only the order token counts
            if ((!tableId.empty() && text(member(table, "id")) == tableId) ||
                (!label.empty() && text(member(table, "label")) == label))
                return FoundTable{table, storeId};
        }
    }
    return std::nullopt;
}

Json orderItems(DevServer &server, const std::string &storeId, const Json &body, const std::string &orderId,
                const std::string &now)
{
    const Json products = stores::listOf(server, storeId, "products");
    Json wanted = member(body, "items");
    if (!wanted.is_array() || wanted.empty()) {
        // Two demo drinks when the call names none.
        wanted = Json::array();
        for (size_t i = 0; i < 2 && i < products.size(); ++i)
            wanted.push_back(Json{{"product_id", member(products[i], "id")}, {"quantity", int(i) + 1}});
    }
    Json items = Json::array();
    for (const Json &entry : wanted) {
        const std::string productId = text(member(entry, "product_id"));
        const Json *product = nullptr;
        for (const Json &candidate : products) {
            if (text(member(candidate, "id")) == productId)
                product = &candidate;
        }
        if (!product)
            continue;
        const Json &quantity = member(entry, "quantity");
        Json item = Json::object();
        item["id"] = newId();
        item["order_id"] = orderId;
        item["product_id"] = productId;
        item["product_name"] = member(*product, "name");
        item["quantity"] = quantity.is_number() && quantity.get<double>() >= 1 ? quantity : Json(1);
        item["price"] = member(*product, "price");
        item["original_price"] = member(*product, "price");
        item["discount"] = 0;
        item["variant"] = "normal";
        item["note"] = member(entry, "note").is_string() ? member(entry, "note") : Json();
        item["promotion_snapshot"] = nullptr;
        item["toppings_snapshot"] = Json::array();
        item["status"] = "active";
        item["created_at"] = now;
        items.push_back(std::move(item));
    }
    return items;
}

QByteArray pngChunk(const char *type, const QByteArray &data)
{
    static quint32 table[256];
    static const bool ready = [] {
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        return true;
    }();
    Q_UNUSED(ready);
    QByteArray chunk;
    quint32 length = qToBigEndian(quint32(data.size()));
    chunk.append(reinterpret_cast<const char *>(&length), 4);
    const QByteArray body = QByteArray(type, 4) + data;
    chunk.append(body);
    quint32 crc = 0xFFFFFFFFu;
    for (char byte : body)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    const quint32 sum = qToBigEndian(crc ^ 0xFFFFFFFFu);
    chunk.append(reinterpret_cast<const char *>(&sum), 4);
    return chunk;
}

} // namespace

void attachRealtime(DevServer &server, RealtimeServer *realtime)
{
    if (realtime)
        realtimeOf().insert(&server, realtime);
    else
        realtimeOf().remove(&server);
}

QByteArray rgbPng(int width, int height, const QByteArray &rows)
{
    QByteArray header;
    const quint32 w = qToBigEndian(quint32(width)), h = qToBigEndian(quint32(height));
    header.append(reinterpret_cast<const char *>(&w), 4);
    header.append(reinterpret_cast<const char *>(&h), 4);
    header.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
    // qCompress gives a zlib stream after a 4-byte length of its own.
    const QByteArray zlib = qCompress(rows, 6).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", zlib) +
           pngChunk("IEND", QByteArray());
}

QByteArray demoPicturePng(const QString &seed, int size)
{
    const QByteArray digest = QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Md5);
    // Soft café colours: every channel kept in the upper half.
    const quint8 r = 128 + quint8(digest[0]) / 2, g = 128 + quint8(digest[1]) / 2, b = 128 + quint8(digest[2]) / 2;
    QByteArray raw;
    raw.reserve((size * 3 + 1) * size);
    for (int y = 0; y < size; ++y) {
        raw.append(char(0)); // no filter
        for (int x = 0; x < size; ++x) {
            const bool band = std::abs(x - y) < size / 8;
            raw.append(char(band ? 255 - (255 - r) / 3 : r));
            raw.append(char(band ? 255 - (255 - g) / 3 : g));
            raw.append(char(band ? 255 - (255 - b) / 3 : b));
        }
    }
    return rgbPng(size, size, raw);
}

static RouteRegistrar posRoutes([](DevServer &server) {
    // A load test's products are made before the first request, as a real back end has them stored.
    if (qEnvironmentVariableIntValue("PLATTERA_DEMO_EXTRA_PRODUCTS") > 0)
        demoGenerated(server);
    server.route(QStringLiteral("GET"), QStringLiteral("/pos/init"), Access::member, [&server](Request &request) {
        // The reply's digest is its ETag: a client that names it again gets 304 and no body.
        QByteArray body = posInitBody(server, request.caller.storeId);
        const QByteArray tag = '"' + QCryptographicHash::hash(body, QCryptographicHash::Sha1).toHex() + '"';
        const bool unchanged = request.header("if-none-match") == tag;
        Reply reply = Reply::text(unchanged ? QByteArray("") : std::move(body), unchanged ? 304 : 200);
        reply.headers = {{"Content-Type", "application/json"}, {"ETag", tag}};
        return reply;
    });

    server.route(QStringLiteral("GET"), QStringLiteral("/settings"), Access::member, [&server](Request &request) {
        return Reply::json(Json{{"success", true},
                                {"brand", brandSettings(server, request.caller.storeId)},
                                {"isOwner", request.caller.owner}});
    });

    // Pictures are public, as in the hosted storage bucket.
    const auto picture = [](Request &request) {
        const QString name = request.params.value(QStringLiteral("name"));
        if (!name.endsWith(QLatin1String(".png")))
            return Reply::error(404, "Not found");
        Reply reply = Reply::text(demoPicturePng(request.params.value(QStringLiteral("folder")) + name));
        return reply;
    };
    server.route(QStringLiteral("GET"), QStringLiteral("/storage/v1/object/public/images/:folder/:name"), Access::anyone,
                 picture);

    // The table's order token is the credential here; a signed-in member of another store is refused.
    server.route(QStringLiteral("POST"), QStringLiteral("/dev/orders"), Access::anyone, [&server](Request &request) {
        const Json body = request.json();
        if (!body.is_object())
            return Reply::error(400, "a JSON object is required");
        const std::string staffBrand = request.caller.storeId;
        const std::optional<FoundTable> found = findTable(server, body, staffBrand);
        if (!found)
            return Reply::error(404, "Table not found");
        const Json *table = &found->table;
        const std::string brandId = found->storeId;
        if (!staffBrand.empty() && staffBrand != brandId)
            return Reply::error(403, "Forbidden");
        const std::string orderId = newId();
        const std::string now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
        Json items = orderItems(server, brandId, body, orderId, now);
        if (items.empty())
            return Reply::error(400, "no known product in items");
        const std::string token = text(member(body, "table_access_token"));
        const Json &tokens = member(*table, "access_tokens");
        Json order = Json::object();
        order["id"] = orderId;
        order["brand_id"] = brandId;
        order["status"] = "pending";
        order["table_id"] = member(*table, "id");
        order["table_label"] = member(*table, "label");
        order["table_access_token"] = !token.empty() ? Json(token) : tokens.empty() ? Json() : tokens.front();
        double total = 0;
        for (const Json &item : items)
            total += item["price"].get<double>() * item["quantity"].get<double>();
        order["total_price"] = total;
        order["created_at"] = now;
        order["order_items"] = std::move(items);
        server.store()["unpaid_orders"].push_back(order);

        if (QPointer<RealtimeServer> realtime = realtimeOf().value(&server)) {
            Json record = order;
            record.erase("order_items");
            realtime->postgresChange(QStringLiteral("orders"), QStringLiteral("INSERT"), record);
        }
        return Reply::json(Json{{"success", true}, {"order", order}});
    });
});

} // namespace devserver
