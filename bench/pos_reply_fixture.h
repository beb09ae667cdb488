/*
 * Builds a JSON catalogue reply in memory whose product list follows the requested count, while
 * the ten categories and twenty discounts stay fixed. Each value comes from a loop index, with no
 * clock or random source, so two calls with the same count give equal documents and timings can be
 * compared. replyText() is the same document as compact text.
 */
#pragma once

// A "/pos/init" reply for the benchmarks, scaled to a number of products.
#include "engine/json.h"

#include <string>

namespace benchfixture {

// A reply shaped like the demo café's, scaled: every third product has two option groups, every fifth a
// barcode-only record, ten categories, twenty discounts linked to a few products each.
inline Json replyJson(int products)
{
    Json reply = Json::object();
    Json categories = Json::array();
    for (int c = 0; c < 10; ++c)
        categories.push_back(Json{{"id", "cat-" + std::to_string(c)}, {"name", "หมวด " + std::to_string(c)}, {"sort_order", c}});
    const Json options = Json::array(
        {Json{{"id", "g1"}, {"name", "ระดับความหวาน"}, {"type", "single"}, {"required", true},
              {"choices", {{{"name", "หวานปกติ"}, {"price", 0}}, {{"name", "หวานน้อย"}, {"price", 0}}}}},
         Json{{"id", "g2"}, {"name", "ร้อน/เย็น"}, {"type", "single"}, {"required", true},
              {"choices", {{{"name", "ร้อน"}, {"price", 0}}, {{"name", "เย็น"}, {"price", 5}}}}}});
    Json list = Json::array();
    for (int i = 0; i < products; ++i) {
        Json product = Json::object();
        // The large base keeps the last group at twelve digits, as in a UUID: product 42 ends in
        // 100000000042.
        product["id"] = "00000000-0000-4000-8000-" + std::to_string(100000000000LL + i);
        product["category_id"] = "cat-" + std::to_string(i % 10);
        product["barcode"] = i % 5 == 0 ? Json(std::to_string(8850000000000LL + i)) : Json();
        product["sku"] = "SKU-" + std::to_string(i);
        product["name"] = "เมนูทดสอบ " + std::to_string(i);
        product["price"] = 20 + i % 80;
        product["price_special"] = i % 3 == 0 ? Json(30 + i % 80) : Json();
        // A string here, where the two prices above are numbers: product 3 costs 23, 33 special
        // and "43" jumbo, so a reader meets both forms. Products not divisible by three carry an
        // explicit null.
        product["price_jumbo"] = i % 3 == 0 ? Json(std::to_string(40 + i % 80)) : Json();
        product["image_url"] = "products/" + std::to_string(i) + ".png";
        product["options"] = i % 3 == 0 ? options : Json::array();
        product["is_available"] = i % 50 != 0;
        product["item_type"] = "drink";
        list.push_back(std::move(product));
    }
    reply["categories"] = std::move(categories);
    reply["products"] = std::move(list);
    Json discounts = Json::array();
    for (int d = 0; d < 20; ++d) {
        Json links = Json::array();
        // Discount d links products 7d to 7d + 4, so the last one reaches 133 to 137. With fewer
        // than 138 products some links name ids that are not in the list.
        for (int k = 0; k < 5; ++k)
            links.push_back(Json{{"product_id", "00000000-0000-4000-8000-" + std::to_string(100000000000LL + d * 7 + k)}});
        discounts.push_back(Json{{"id", "disc-" + std::to_string(d)}, {"type", d % 2 ? "fixed" : "percentage"},
                                 {"value", 5}, {"start_date", nullptr}, {"end_date", nullptr},
                                 {"apply_normal", true}, {"apply_special", true}, {"apply_jumbo", false},
                                 {"apply_to", "specific"}, {"discount_products", std::move(links)}});
    }
    reply["discounts"] = std::move(discounts);
    reply["topping_options"] = Json::array();
    reply["tables"] = Json::array();
    reply["unpaid_orders"] = Json::array();
    return reply;
}

inline std::string replyText(int products)
{
    return replyJson(products).dump();
}

} // namespace benchfixture
