// The sales screen's catalogue round trip for a "/pos/init" reply of 5,000 and of 100,000 products: the
// first reply written into an empty copy (first_store_s, once), then per iteration a reply with one price
// changed: decoding it, its digests, writing the copy (every row compared, one written), the same reply
// again (decoded and compared, nothing written) and reading the copy back as the offline start does.
// Each phase is reported as a counter in seconds. Goals on the team machine: 5,000 products ≤ 0.5 s,
// 100,000 ≤ 10 s.
//
//   ./bench_pos_init --benchmark_counters_tabular=true
#include "app/data/database.h"
#include "app/data/database_helper.h"
#include "app/pos/pos_catalogue_store.h"
#include "bench/pos_reply_fixture.h"
#include "engine/json_decode.h"
#include "tests/support/await.h"

#include "bench/bench_once.h"
#include "bench/run_benchmarks.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <chrono>

namespace {

const QString kBrand = QStringLiteral("051f56b0-cb81-5a02-97dc-544917d7faca");

double seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void BM_PosInitRoundTrip(benchmark::State &state)
{
    using namespace app::pos;
    const int products = int(state.range(0));
    Json replyJson = benchfixture::replyJson(products);
    const std::string text = replyJson.dump();
    QTemporaryDir folder;
    const QString pictures = folder.filePath(QStringLiteral("pictures"));
    app::DatabaseHelper::setDatabaseDirectory(folder.path());
    app::DatabaseHelper &helper = app::DatabaseHelper::instance();
    const std::shared_ptr<app::Database> db = testing::await(helper.database());
    testing::await(helper.ensureProductOptionsColumn());

    // The first reply fills an empty copy.
    auto start = std::chrono::steady_clock::now();
    Json first = jsondecode::decode(text);
    CatalogueDigests stored = replyDigests(first);
    testing::await(storeCatalogue(db, catalogueUpdate(first, kBrand, stored, CatalogueDigests()), pictures));
    const double firstStore = seconds(start);
    first = Json();

    double parse = 0, digest = 0, store = 0, unchanged = 0, load = 0;
    std::size_t loaded = 0;
    bool skipped = true;
    int round = 0;
    for (auto _ : state) {
        // One price changed on the back end.
        Json &price = replyJson["products"][std::size_t(round++ * 7919 % products)]["price"];
        price = price.get<int>() + 1;
        const std::string changed = replyJson.dump();

        start = std::chrono::steady_clock::now();
        Json reply = jsondecode::decode(changed);
        parse += seconds(start);

        start = std::chrono::steady_clock::now();
        const CatalogueDigests digests = replyDigests(reply);
        digest += seconds(start);

        start = std::chrono::steady_clock::now();
        testing::await(storeCatalogue(db, catalogueUpdate(reply, kBrand, digests, stored), pictures));
        store += seconds(start);
        stored = digests;

        // The same reply again: decoded and compared, nothing to write.
        start = std::chrono::steady_clock::now();
        const Json again = jsondecode::decode(changed);
        skipped = skipped && !catalogueUpdate(again, kBrand, replyDigests(again), stored);
        unchanged += seconds(start);

        start = std::chrono::steady_clock::now();
        const CachedCatalogue catalogue = testing::await(loadCatalogue(db, kBrand));
        load += seconds(start);
        loaded = catalogue.products.size();
    }
    if (loaded != std::size_t(products))
        state.SkipWithError("the copy did not hold every product");
    if (!skipped)
        state.SkipWithError("an unchanged reply was written again");
    state.counters["first_store_s"] = firstStore;
    state.counters["parse_s"] = benchmark::Counter(parse, benchmark::Counter::kAvgIterations);
    state.counters["digest_s"] = benchmark::Counter(digest, benchmark::Counter::kAvgIterations);
    state.counters["store_one_changed_s"] = benchmark::Counter(store, benchmark::Counter::kAvgIterations);
    state.counters["unchanged_s"] = benchmark::Counter(unchanged, benchmark::Counter::kAvgIterations);
    state.counters["load_s"] = benchmark::Counter(load, benchmark::Counter::kAvgIterations);
    state.counters["reply_MB"] = double(text.size()) / 1e6;
    testing::await(helper.closeDatabase());
    app::DatabaseHelper::setDatabaseDirectory(QString());
}

} // namespace

BENCHMARK(BM_PosInitRoundTrip)->Arg(5000)->Iterations(benchIterations(5))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PosInitRoundTrip)->Arg(100000)->Iterations(benchIterations(2))->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    return runBenchmarks(argc, argv);
}
