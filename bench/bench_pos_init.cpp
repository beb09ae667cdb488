// The sales screen's catalogue round trip for a "/pos/init" reply of 5,000 and of 100,000 products:
// decoding the reply text, writing the local copy (picture bookkeeping and the one transaction that
// replaces categories, products, discounts and their links) and reading the copy back as the offline
// start does. Each phase is reported as a counter in seconds; the whole is the benchmark's time.
// Goals on the team machine: 5,000 products ≤ 0.5 s, 100,000 ≤ 10 s.
//
//   ./bench_pos_init --benchmark_counters_tabular=true
#include "app/data/database.h"
#include "app/data/database_helper.h"
#include "app/pos/pos_catalogue_store.h"
#include "engine/json_decode.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <chrono>

namespace {

const QString kBrand = QStringLiteral("051f56b0-cb81-5a02-97dc-544917d7faca");

// A reply shaped like the demo café's, scaled: every third product has two option groups, every fifth a
// barcode-only record, ten categories, twenty discounts linked to a few products each.
std::string replyText(int products)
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
        product["id"] = "00000000-0000-4000-8000-" + std::to_string(100000000000LL + i);
        product["category_id"] = "cat-" + std::to_string(i % 10);
        product["barcode"] = i % 5 == 0 ? Json(std::to_string(8850000000000LL + i)) : Json();
        product["sku"] = "SKU-" + std::to_string(i);
        product["name"] = "เมนูทดสอบ " + std::to_string(i);
        product["price"] = 20 + i % 80;
        product["price_special"] = i % 3 == 0 ? Json(30 + i % 80) : Json();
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
    return reply.dump();
}

double seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void BM_PosInitRoundTrip(benchmark::State &state)
{
    const int products = int(state.range(0));
    const std::string text = replyText(products);
    QTemporaryDir folder;
    app::DatabaseHelper::setDatabaseDirectory(folder.path());
    app::DatabaseHelper &helper = app::DatabaseHelper::instance();
    const std::shared_ptr<app::Database> db = QCoro::waitFor(helper.database());
    QCoro::waitFor(helper.ensureProductOptionsColumn());
    double parse = 0, store = 0, load = 0;
    std::size_t loaded = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto reply = std::make_shared<const Json>(jsondecode::decode(text));
        parse += seconds(start);

        start = std::chrono::steady_clock::now();
        QCoro::waitFor(app::pos::storeCatalogue(db, kBrand, reply, folder.filePath(QStringLiteral("pictures"))));
        store += seconds(start);

        start = std::chrono::steady_clock::now();
        const app::pos::CachedCatalogue catalogue = QCoro::waitFor(app::pos::loadCatalogue(db, kBrand));
        load += seconds(start);
        loaded = catalogue.products.size();
    }
    if (loaded != std::size_t(products))
        state.SkipWithError("the copy did not hold every product");
    state.counters["parse_s"] = benchmark::Counter(parse, benchmark::Counter::kAvgIterations);
    state.counters["store_s"] = benchmark::Counter(store, benchmark::Counter::kAvgIterations);
    state.counters["load_s"] = benchmark::Counter(load, benchmark::Counter::kAvgIterations);
    state.counters["reply_MB"] = double(text.size()) / 1e6;
    QCoro::waitFor(helper.closeDatabase());
    app::DatabaseHelper::setDatabaseDirectory(QString());
}

} // namespace

BENCHMARK(BM_PosInitRoundTrip)->Arg(5000)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PosInitRoundTrip)->Arg(100000)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
