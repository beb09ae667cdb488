/*
 * Builds the list of a store's sales afresh at each call from what the document holds. storeSales
 * starts with the generated history when the store is the demo one, then turns each synced sale
 * into a record with the same main fields, so isCompletedSale can judge both alike. The result is
 * not sorted by time: the demo days run back from today, and synced sales follow in the order they
 * are stored.
 */
#include "devserver/sales_history.h"

#include "devserver/store_data.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace devserver::history {

// Text that is no ISO date gives an invalid QDateTime, which isValid() tells. A time without an
// offset is read as local time.
QDateTime parseTime(const std::string &value)
{
    return QDateTime::fromString(QString::fromStdString(value), Qt::ISODateWithMs);
}

namespace {

std::string isoUtc(const QDateTime &time)
{
    // The Z is plain text put on at the end, true only because the time is turned to UTC first:
    // 09:05 at UTC+7 becomes 02:05:00.000Z.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString() + "Z";
}

std::string cashierName(const Json &store, const std::string &userId)
{
    for (const Json &account : member(store, "accounts"))
        if (text(member(account, "id")) == userId)
            return text(member(account, "full_name"));
    return std::string();
}

Json saleBrand(const Json &store, const std::string &brandId)
{
    const Json &created = member(member(store, "brands"), brandId.c_str());
    const Json &brand = created.is_object() ? created : member(store, "brand");
    return Json{{"id", brandId}, {"name", member(brand, "name")}};
}

// A sale the app synced, as the back end lists it.
Json recordOfSync(const Json &store, const Json &payload, const std::string &brandId)
{
    const Json &order = member(payload, "newOrderData");
    const Json &payment = member(payload, "paiOrderData");
    Json record = Json::object();
    for (const char *key : {"total_amount", "subtotal_before_vat", "vat_rate", "vat_mode", "vat_amount",
                            "total_with_vat", "received_amount", "change_amount", "payment_method"})
        record[key] = member(payment, key);
    record["id"] = member(payment, "id");
    // storeSales matches cancellations against this id. The order's own id goes first; the
    // payment's "order_id" stands in when that is empty.
    record["order_id"] = text(member(order, "id")).empty() ? member(payment, "order_id") : member(order, "id");
    record["brand_id"] = brandId;
    record["brand"] = saleBrand(store, brandId);
    record["status"] = text(member(order, "status")).empty() ? Json("paid") : member(order, "status");
    record["table_label"] = member(order, "table_label");
    record["created_at"] = text(member(payment, "created_at")).empty() ? member(order, "created_at")
                                                                        : member(payment, "created_at");
    record["cashier"] = Json{{"full_name", cashierName(store, text(member(payment, "cashier_id")))}};
    record["order_items"] = member(payload, "itemsToSave").is_array() ? member(payload, "itemsToSave") : Json::array();
    return record;
}

// A steady demo history of the last 40 days: a few sales a day from the demo menu, one voided now and then.
Json demoHistory(const Json &store, const std::string &brandId, const QDateTime &now)
{
    Json records = Json::array();
    const Json &products = member(store, "products");
    const Json &accounts = member(store, "accounts");
    if (!products.is_array() || products.empty())
        return records;
    const QDate today = now.date();
    for (int daysAgo = 0; daysAgo < 40; ++daysAgo) {
        const QDate day = today.addDays(-daysAgo);
        // Counts and items follow from the day number, not from a random generator, so asking
        // twice gives the same sales. A day has 3 to 6 of them.
        const int perDay = 3 + int(day.toJulianDay() % 4);
        for (int n = 0; n < perDay; ++n) {
            // Hours fall between 9 and 19: today's sale with n = 2 gets hour 9 + 14 % 11 = 12 and
            // minute 34.
            const QDateTime at(day, QTime(9 + (n * 7 + daysAgo) % 11, (n * 17 + daysAgo * 5) % 60));
            // Sales still ahead of now are left out, so the current day fills up as it goes on.
            if (at > now)
                continue;
            // n stays below 6, well under the factor 31, so no two sales share a seed, and the
            // item ids built from it stay distinct.
            const qint64 seed = day.toJulianDay() * 31 + n;
            Json items = Json::array();
            double total = 0;
            // One to three lines, but 13 to 15 for the first sale of every fifth day (1, 6, 11
            // days ago and so on), which gives some long receipts.
            const int lines = 1 + int(seed % 3) + (n == 0 && daysAgo % 5 == 1 ? 12 : 0);
            for (int i = 0; i < lines; ++i) {
                // The remainder keeps the index inside the menu however short it is: with 10
                // products and a seed ending in 4, the lines take products 4, 7 and 0.
                const Json &product = products[size_t((seed + i * 3) % qint64(products.size()))];
                const int quantity = 1 + int((seed + i) % 2);
                const double price = member(product, "price").is_number() ? member(product, "price").get<double>() : 0;
                items.push_back({{"id", "demo-item-" + std::to_string(seed) + "-" + std::to_string(i)},
                                 {"product_name", member(product, "name")},
                                 {"quantity", quantity},
                                 {"price", price},
                                 {"discount", 0},
                                 {"status", "active"}});
                total += price * quantity;
            }
            const bool voided = seed % 13 == 0;
            const std::string id = "demo-" + day.toString(QStringLiteral("yyyyMMdd")).toStdString() + "-" + std::to_string(n);
            const Json &account = accounts[size_t(seed % qint64(accounts.size()))];
            // Prices include 7 % VAT, so the tax is 7/107 of the total, rounded to two decimals:
            // 100 holds 6.54, which leaves 93.46 before VAT.
            const double vat = std::round(total * 7 / 107 * 100) / 100;
            records.push_back({{"id", "pay-" + id},
                               {"order_id", id},
                               {"brand_id", brandId},
                               {"brand", saleBrand(store, brandId)},
                               {"status", voided ? "void" : "paid"},
                               {"payment_method", voided ? "VOID" : (seed % 3 == 0 ? "PROMPTPAY" : "CASH")},
                               {"total_amount", total},
                               {"subtotal", total},
                               {"subtotal_before_vat", total - vat},
                               {"vat_rate", 7},
                               {"vat_mode", "included"},
                               {"vat_amount", vat},
                               {"table_label", seed % 4 == 0 ? Json("Walk-in") : Json("โต๊ะ " + std::to_string(1 + seed % 6))},
                               {"cashier", {{"full_name", member(account, "full_name")}}},
                               {"created_at", isoUtc(at)},
                               {"order_items", items}});
        }
    }
    return records;
}

} // namespace

Json storeSales(DevServer &server, const std::string &brandId, const QDateTime &now)
{
    // This is the document's root, not a member of it, so it stays good when dataOf below adds a
    // key for a store seen for the first time.
    const Json &store = server.store();
    Json all = brandId == stores::demoStoreId(server) ? demoHistory(store, brandId, now) : Json::array();
    std::vector<std::string> cancelled;
    const Json &sales = member(member(stores::dataOf(server, brandId), "synced"), "sales");
    if (sales.is_array()) {
        // Cancellations are gathered in a pass of their own, so a sale is marked wherever its
        // cancellation stands in the list.
        for (const Json &payload : sales)
            if (text(member(payload, "action")) == "cancel_order")
                cancelled.push_back(text(member(payload, "orderId")));
        for (const Json &payload : sales) {
            // An entry with an action is an instruction about a sale, not a sale, and one without
            // payment data has no amounts to list.
            if (!text(member(payload, "action")).empty() || !member(payload, "paiOrderData").is_object())
                continue;
            Json record = recordOfSync(store, payload, brandId);
            if (std::find(cancelled.begin(), cancelled.end(), text(record["order_id"])) != cancelled.end())
                record["status"] = "cancelled";
            all.push_back(std::move(record));
        }
    }
    return all;
}

bool isCompletedSale(const Json &record)
{
    // Either field alone can rule a sale out, in any letter case. Any other status, an empty one
    // included, counts as sold unless the method says otherwise.
    std::string status = text(member(record, "status"));
    std::string method = text(member(record, "payment_method"));
    std::transform(status.begin(), status.end(), status.begin(), ::tolower);
    std::transform(method.begin(), method.end(), method.begin(), ::toupper);
    return status != "void" && status != "voided" && status != "cancelled" && method != "VOID" && method != "CANCELLED";
}

} // namespace devserver::history
