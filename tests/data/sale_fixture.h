/*
 * Builds the JSON of one paid sale for tests that save payments. makeSale takes an order id and a
 * line count and fills four records, which the caller passes on to the payment store. The order id
 * ties the order, its lines and the payment together, while the sync record carries no order id.
 * Amounts, brand and time are constants, so equal arguments give equal records.
 */
#pragma once

#include "engine/json.h"

#include <string>

namespace dbtest {

// A paid walk-in sale as the POS builds it: the four records the payment store takes.
struct Sale {
    Json items = Json::array();
    Json order;
    Json payment;
    Json sync;
};

// For "sale-1" and 2 lines the ids are "sale-1-item-0", "sale-1-item-1" and "pay-sale-1", so a
// second sale in one database needs another order id. A count of zero or less leaves the items an
// empty array. The totals do not follow the count.
inline Sale makeSale(const std::string &orderId, int itemCount)
{
    const std::string at = "2024-05-01T10:15:30.250Z";
    // The VAT is contained in the total: 145.00 * 7 / 107 is 9.49 rounded, and 145.00 - 9.49
    // leaves 135.51.
    Json vat = {{"subtotal_before_vat", 135.51}, {"vat_rate", 7.0},     {"vat_mode", "included"},
                {"vat_amount", 9.49},            {"total_with_vat", 145.0}, {"raw_total", 145.0},
                {"payable_amount", 145.0},       {"split_people", 1},     {"amount_per_person", 145.0}};
    Sale sale;
    sale.order = {{"id", orderId},      {"brand_id", "brand-1"}, {"table_label", "Walk-in"},
                  {"status", "paid"},   {"total_price", 145.0},  {"type", "pos"},
                  {"created_at", at},   {"updated_at", at}};
    for (int i = 0; i < itemCount; ++i) {
        sale.items.push_back({{"id", orderId + "-item-" + std::to_string(i)},
                              {"order_id", orderId},
                              {"product_id", "product-" + std::to_string(i)},
                              {"product_name", "ชาไทย"},
                              {"quantity", 1},
                              {"price", 45.0},
                              {"original_price", 50.0},
                              {"discount", 5.0},
                              {"variant", "normal"},
                              {"note", ""},
                              {"promotion_snapshot", nullptr},
                              {"toppings_snapshot", Json::array({{{"id", "t1"}, {"name", "ไข่มุก"}, {"price", 10.0}}})},
                              {"status", "active"},
                              {"created_at", at}});
    }
    // vat_snapshot is dumped to a string here, as its column is TEXT, but stays a nested object in
    // the sync record below. Change is 200 - 145 = 55.
    sale.payment = {{"id", "pay-" + orderId},    {"order_id", orderId},          {"brand_id", "brand-1"},
                    {"total_amount", 145.0},     {"subtotal_before_vat", 135.51}, {"vat_rate", 7.0},
                    {"vat_mode", "included"},    {"vat_amount", 9.49},           {"total_with_vat", 145.0},
                    {"vat_snapshot", vat.dump()}, {"received_amount", 200.0},     {"change_amount", 55.0},
                    {"payment_method", "CASH"},  {"cashier_id", "user-1"},       {"created_at", at}};
    sale.sync = {{"cartItems", Json::array()},
                 {"cancelledCartItems", Json::array()},
                 {"brandId", "brand-1"},
                 {"type", "pos"},
                 {"used_tokens", Json::array()},
                 {"next_tokens", Json::array()},
                 {"table_label", "Walk-in"},
                 {"source_order_ids", Json::array()},
                 {"table_id", nullptr},
                 {"subtotal_before_vat", 135.51},
                 {"vat_rate", 7.0},
                 {"vat_mode", "included"},
                 {"vat_amount", 9.49},
                 {"total_with_vat", 145.0},
                 {"vat_snapshot", vat},
                 {"split_people", 1},
                 {"amount_per_person", 145.0}};
    return sale;
}

} // namespace dbtest
