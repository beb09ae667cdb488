// Storing a paid 3-item sale: PaymentRepository::savePaymentToLocal (the database worker, awaited from the
// event loop) against the bare SQLite C API doing the same six inserts in one transaction on the calling
// thread. Both write to a WAL file with synchronous=FULL in the same folder, so both pay the same fsync
// per commit. The two sides run interleaved, one sale each per iteration, the order swapped every
// iteration, so that the disk's flush latency falls on both alike; CPU is the whole process's (the
// worker thread included). Reported: medians and the medians of the per-pair ratios.
//
// Run pinned, e.g.:  taskset -c 2,3 ./bench_payment_repository
// BM_SaleDuringCatalogueWrite: a sale while a 100,000-product catalogue copy is written (see below).
#include "app/data/database_helper.h"
#include "app/data/database_schema.h"
#include "app/data/payment_repository.h"
#include "app/pos/pos_catalogue_store.h"
#include "bench/pos_reply_fixture.h"
#include "tests/data/sale_fixture.h"
#include "tests/support/await.h"

#include "bench/bench_once.h"
#include "bench/run_benchmarks.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <vector>

namespace {

using app::DatabaseHelper;

// The same rows through prepared statements kept across sales.
class RawSaleWriter {
public:
    explicit RawSaleWriter(const QString &path)
    {
        sqlite3_open(QFile::encodeName(path).constData(), &_db);
        for (const char *sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", app::schema::kCreateOrders,
                                app::schema::kCreateOrderItems, app::schema::kCreatePaiOrders,
                                app::schema::kCreateSyncQueue})
            sqlite3_exec(_db, sql, nullptr, nullptr, nullptr);
    }
    ~RawSaleWriter()
    {
        for (auto &[sql, statement] : _statements)
            sqlite3_finalize(statement);
        sqlite3_close(_db);
    }

    bool write(const dbtest::Sale &sale)
    {
        sqlite3_exec(_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        bool ok = insert("orders", sale.order, true);
        for (Json item : sale.items) {
            item["toppings_snapshot"] = item["toppings_snapshot"].dump();
            ok = ok && insert("order_items", item, true);
        }
        ok = ok && insert("pai_orders", sale.payment, true);
        const Json payload = {{"newOrderData", sale.order},
                              {"itemsToSave", sale.items},
                              {"paiOrderData", sale.payment},
                              {"syncPayload", sale.sync}};
        const Json queueRow = {{"type", "PAYMENT"}, {"payload", payload.dump()}, {"status", "pending"}};
        ok = ok && insert("sync_queue", queueRow, false);
        sqlite3_exec(_db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
        return ok;
    }

private:
    bool insert(const std::string &table, const Json &row, bool replace)
    {
        std::string names;
        std::string marks;
        for (const auto &[key, value] : row.items()) {
            names += (names.empty() ? "" : ", ") + key;
            marks += marks.empty() ? "?" : ", ?";
        }
        const std::string sql =
            std::string(replace ? "INSERT OR REPLACE INTO " : "INSERT INTO ") + table + " (" + names + ") VALUES (" + marks + ")";
        sqlite3_stmt *&statement = _statements[sql];
        if (!statement && sqlite3_prepare_v2(_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            return false;
        int index = 0;
        for (const auto &[key, value] : row.items()) {
            ++index;
            if (value.is_string())
                sqlite3_bind_text(statement, index, value.get_ref<const std::string &>().c_str(), -1, SQLITE_STATIC);
            else if (value.is_number_integer())
                sqlite3_bind_int64(statement, index, value.get<sqlite3_int64>());
            else if (value.is_number())
                sqlite3_bind_double(statement, index, value.get<double>());
            else
                sqlite3_bind_null(statement, index);
        }
        const bool ok = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        return ok;
    }

    sqlite3 *_db = nullptr;
    std::map<std::string, sqlite3_stmt *> _statements;
};

struct Sample {
    double wallUs = 0;
    double cpuUs = 0;
};

double processCpuUs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

template <typename F>
Sample measure(F &&fn)
{
    const double cpu = processCpuUs();
    const auto start = std::chrono::steady_clock::now();
    fn();
    return {std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count(),
            processCpuUs() - cpu};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_AppSaleVsRawSqlite(benchmark::State &state)
{
    QTemporaryDir dir;
    DatabaseHelper::setDatabaseDirectory(dir.path());
    auto &helper = DatabaseHelper::instance();
    app::PaymentRepository repository(helper);
    RawSaleWriter writer(QDir(dir.path()).filePath(QStringLiteral("raw.db")));

    int sales = 0;
    bool rawFailed = false;
    auto appSale = [&] {
        dbtest::Sale sale = dbtest::makeSale("bench-" + std::to_string(sales), 3);
        testing::await(repository.savePaymentToLocal(std::move(sale.items), std::move(sale.order),
                                                     std::move(sale.payment), std::move(sale.sync)));
    };
    auto rawSale = [&] {
        const dbtest::Sale sale = dbtest::makeSale("bench-" + std::to_string(sales), 3);
        rawFailed = !writer.write(sale) || rawFailed;
    };
    // The first sale opens and creates the app's file; it is not counted.
    appSale();
    rawSale();
    ++sales;

    std::vector<double> appWall, rawWall, appCpu, rawCpu, wallRatio, cpuRatio;
    for (auto _ : state) {
        Sample app, raw;
        if (sales % 2) {
            app = measure(appSale);
            raw = measure(rawSale);
        } else {
            raw = measure(rawSale);
            app = measure(appSale);
        }
        ++sales;
        appWall.push_back(app.wallUs);
        rawWall.push_back(raw.wallUs);
        appCpu.push_back(app.cpuUs);
        rawCpu.push_back(raw.cpuUs);
        wallRatio.push_back(app.wallUs / raw.wallUs);
        cpuRatio.push_back(app.cpuUs / std::max(raw.cpuUs, 1.0));
    }
    // waitFor swallows a failure: count what was really stored.
    auto db = testing::await(helper.database());
    const auto rows = testing::await(db->rawQuery("SELECT COUNT(*) AS n FROM sync_queue"));
    if (rows.front()["n"].get<int>() != sales || rawFailed)
        state.SkipWithError("not every sale was stored");
    testing::await(helper.closeDatabase());
    DatabaseHelper::setDatabaseDirectory(QString());

    state.counters["app_us"] = median(appWall);
    state.counters["raw_us"] = median(rawWall);
    state.counters["wall_ratio"] = median(wallRatio);
    state.counters["app_cpu_us"] = median(appCpu);
    state.counters["raw_cpu_us"] = median(rawCpu);
    state.counters["cpu_ratio"] = median(cpuRatio);
}
BENCHMARK(BM_AppSaleVsRawSqlite)->Unit(benchmark::kMicrosecond)->Iterations(benchIterations(400));

// A sale while the catalogue copy of 100,000 products is written into an empty copy (the heaviest
// refresh): sales one after another from the event loop for as long as the write runs, against sales on
// an idle till. Mode 0 writes the catalogue as the screen does (chunks of at most kCatalogueChunkRows rows
// or kCatalogueChunkTime, each its own transaction, the next one posted after the last one finished);
// mode 1 writes all of it in one synchronous=FULL transaction, as the screen did before, for comparison.
// Reported: median and longest sale, idle and during, and their ratios.
void BM_SaleDuringCatalogueWrite(benchmark::State &state)
{
    const bool oneTransaction = state.range(0) == 1;
    QTemporaryDir dir;
    DatabaseHelper::setDatabaseDirectory(dir.path());
    auto &helper = DatabaseHelper::instance();
    app::PaymentRepository repository(helper);
    const std::shared_ptr<app::Database> db = testing::await(helper.database());
    testing::await(helper.ensureProductOptionsColumn());
    const QString brand = QStringLiteral("bench-brand");
    const int products = benchProducts(100000);
    const Json reply = benchfixture::replyJson(products);
    const auto update = app::pos::catalogueUpdate(reply, brand, app::pos::replyDigests(reply), {});

    int sales = 0;
    auto sale = [&] {
        dbtest::Sale made = dbtest::makeSale("during-" + std::to_string(sales++), 3);
        testing::await(repository.savePaymentToLocal(std::move(made.items), std::move(made.order),
                                                     std::move(made.payment), std::move(made.sync)));
    };
    sale();

    std::vector<double> idle, during;
    double writeSeconds = 0;
    for (auto _ : state) {
        for (int i = 0; i < 30; ++i)
            idle.push_back(measure(sale).wallUs);
        const auto clear = [](app::SqlExecutor &executor) {
            app::schema::ensureColumns(executor, app::schema::kProductPositionColumn);
            executor.execute("DELETE FROM products");
            executor.execute("PRAGMA wal_checkpoint(TRUNCATE)");
        };
        testing::await(db->run(clear));

        bool done = false;
        const auto start = std::chrono::steady_clock::now();
        if (oneTransaction) {
            const auto whole = [update, brand](app::SqlExecutor &executor) {
                executor.execute("DELETE FROM products WHERE brand_id = ?", {brand.toStdString()});
                for (const app::SqlArgs &row : *update->products)
                    executor.execute("INSERT OR REPLACE INTO products (id, category_id, brand_id, barcode, sku, name, "
                                     "price, price_special, price_jumbo, image_url, options, is_available, item_type, "
                                     "position) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                     row);
            };
            [](std::shared_ptr<app::Database> database, std::function<void(app::SqlExecutor &)> fn,
               bool *flag) -> QCoro::Task<> {
                try {
                    co_await database->transaction(fn);
                } catch (const std::exception &) {
                    // Counted below: the table is not whole.
                }
                *flag = true;
            }(db, whole, &done);
        } else {
            [](std::shared_ptr<app::Database> database, std::shared_ptr<const app::pos::CatalogueUpdate> u,
               QString folder, bool *flag) -> QCoro::Task<> {
                try {
                    co_await app::pos::storeCatalogue(database, u, folder);
                } catch (const std::exception &) {
                    // Counted below: the table is not whole.
                }
                *flag = true;
            }(db, update, dir.filePath(QStringLiteral("pictures")), &done);
        }
        // Sales as a cashier would ring them up, one after another, while the write runs.
        while (!done)
            during.push_back(measure(sale).wallUs);
        writeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    auto rows = testing::await(db->rawQuery("SELECT COUNT(*) AS n FROM products"));
    if (rows.front()["n"].get<int>() != products)
        state.SkipWithError("the catalogue was not written whole");
    rows = testing::await(db->rawQuery("SELECT COUNT(*) AS n FROM sync_queue"));
    if (rows.front()["n"].get<int>() != sales)
        state.SkipWithError("not every sale was stored");
    testing::await(helper.closeDatabase());
    DatabaseHelper::setDatabaseDirectory(QString());

    const double idleMedian = median(idle);
    state.counters["idle_us"] = idleMedian;
    state.counters["idle_max_us"] = *std::max_element(idle.begin(), idle.end());
    state.counters["during_us"] = median(during);
    state.counters["during_max_us"] = *std::max_element(during.begin(), during.end());
    state.counters["ratio"] = median(during) / idleMedian;
    state.counters["max_ratio"] = *std::max_element(during.begin(), during.end()) / idleMedian;
    state.counters["sales_during"] = double(during.size()) / double(state.iterations());
    state.counters["write_s"] = writeSeconds / double(state.iterations());
}
BENCHMARK(BM_SaleDuringCatalogueWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3))->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // Each save writes a debug line; printing it would be measured too.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    return runBenchmarks(argc, argv);
}
