// Receipt JSON to ESC/POS job bytes: layout, drawing at 5 pixels per dot, sampling down, dithering
// and the bit-image bytes, for a receipt of about 40 lines on 58 mm and 80 mm paper. Warm: the same job
// again and again in one process. Cold: the first job of a fresh process, fonts and all, measured in
// child processes of this program (its own --cold-once mode) and reported as the median.
//
// Also: how long a document over a limit takes to be refused, and the longest the UI thread is held
// while a 200-item receipt prints (its ticks every 5 ms), fonts warmed up as the app does at start.
//
// Run pinned, e.g.:  taskset -c 2,3 ./bench_receipt_print
#include "app/core/preferences_store.h"
#include "app/printing/printer_service.h"
#include "tests/support/await.h"

#include "bench/bench_once.h"
#include "bench/run_benchmarks.h"

#include <benchmark/benchmark.h>

#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using app::PrinterService;

namespace {

Json fortyLineReceipt()
{
    Json receipt = Json::parse(R"({
        "receipt_type": "sale", "payment_method": "CASH", "brand_name": "ร้านกาแฟบ้านสวน",
        "tax_id": "0105561234567", "address": "99/9 ถนนนิมมานเหมินท์ เชียงใหม่", "phone": "053-123456",
        "order_id": "6f1c2a9e-4b7d-4e21-9a3f-1d2c3b4a5f60", "table_label": "A3", "cashier_name": "สมศรี",
        "created_at": "2024-03-15T14:05:00", "total_discount": 20, "received_amount": 1000, "items": []})");
    const char *names[] = {"ลาเต้เย็น", "ชาไทย", "อเมริกาโน่", "ครัวซองต์เนยสด", "ข้าวผัดกะเพรา", "ต้มยำกุ้ง",
                           "ชาเขียวมัทฉะ", "Butter croissant", "เค้กช็อกโกแลต", "น้ำมะนาวโซดา"};
    for (int i = 0; i < 10; ++i) {
        Json item = {{"product_name", names[i]}, {"quantity", 1 + i % 3}, {"price", 45 + 5 * i}};
        if (i % 3 == 0)
            item["toppings_snapshot"] = Json::parse(R"([{"name": "ไข่มุก", "qty": 1, "price": 10}])");
        if (i % 4 == 1)
            item["note"] = "[ความหวาน: หวานน้อย] ไม่ใส่น้ำแข็ง";
        receipt["items"].push_back(item);
    }
    return receipt;
}

void printJob(benchmark::State &state, bool is80mm)
{
    const Json receipt = fortyLineReceipt();
    const QString paper = is80mm ? QStringLiteral("80mm") : QStringLiteral("58mm");
    state.counters["lines"] =
        double(PrinterService::_buildOrderLines(receipt, QString(), 1, std::nullopt, 2, is80mm, false, false).size());
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray job = testing::await(
            PrinterService::generateOrderReceipt(receipt, QString(), 1, 2, false, false, paper));
        bytes = job.size();
        benchmark::DoNotOptimize(job.constData());
    }
    state.counters["job_bytes"] = double(bytes);
}

// The first job of a process, fonts and the font database included.
double coldJobMs(bool is80mm)
{
    const Json receipt = fortyLineReceipt();
    const auto start = std::chrono::steady_clock::now();
    const QByteArray job = testing::await(PrinterService::generateOrderReceipt(
        receipt, QString(), 1, 2, false, false, is80mm ? QStringLiteral("80mm") : QStringLiteral("58mm")));
    benchmark::DoNotOptimize(job.constData());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::string g_self;

void coldJob(benchmark::State &state, bool is80mm)
{
    std::vector<double> samples;
    for (auto _ : state) {
        const std::string command = "'" + g_self + "' --cold-once " + (is80mm ? "80" : "58");
        FILE *child = popen(command.c_str(), "r");
        double ms = -1;
        if (!child || std::fscanf(child, "%lf", &ms) != 1 || (pclose(child) != 0) || ms < 0) {
            state.SkipWithError("the cold run failed");
            return;
        }
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
}

void BM_ColdFirstReceiptJob58mm(benchmark::State &state) { coldJob(state, false); }
void BM_ColdFirstReceiptJob80mm(benchmark::State &state) { coldJob(state, true); }
BENCHMARK(BM_ColdFirstReceiptJob58mm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchIterations(9));
BENCHMARK(BM_ColdFirstReceiptJob80mm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchIterations(9));

void BM_ReceiptJob58mm(benchmark::State &state) { printJob(state, false); }
void BM_ReceiptJob80mm(benchmark::State &state) { printJob(state, true); }
BENCHMARK(BM_ReceiptJob58mm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiptJob80mm)->Unit(benchmark::kMillisecond);

// A 1 MB item note and a 10,000,000-character cancel reason: refused from the map, before any line.
void BM_OversizedRefusal(benchmark::State &state)
{
    Json receipt = fortyLineReceipt();
    std::string note;
    while (note.size() < (1u << 20))
        note += "เผ็ดน้อย ";
    receipt["items"][1]["notes"] = note;
    receipt["cancel_reason"] = std::string(10000000, 'R');
    receipt["is_cancelled"] = true;
    for (auto _ : state) {
        try {
            testing::await(PrinterService::generateOrderReceipt(receipt, QString(), 1, 2, false));
            state.SkipWithError("the document was not refused");
            return;
        } catch (const PrinterService::PrintLimitError &) {
        }
    }
}
BENCHMARK(BM_OversizedRefusal)->Unit(benchmark::kMillisecond);

// The longest gap between 5 ms ticks of the UI thread's event loop while a 200-item receipt's job is made.
void BM_LongReceiptUiGap(benchmark::State &state)
{
    Json receipt = fortyLineReceipt();
    receipt["items"] = Json::array();
    for (int i = 0; i < 200; ++i)
        receipt["items"].push_back({{"product_name", "ข้าวผัดกุ้ง " + std::to_string(i + 1)}, {"qty", 1 + i % 3}, {"price", 55}});
    PrinterService::warmUpInBackground();
    while (!PrinterService::isWarmedUp())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    qint64 longest = 0;
    for (auto _ : state) {
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
        QEventLoop loop;
        bool done = false;
        auto job = [&]() -> QCoro::Task<> {
            const QByteArray bytes = co_await PrinterService::generateOrderReceipt(receipt, QString(), 1, 2, false);
            benchmark::DoNotOptimize(bytes.constData());
            done = true;
            loop.quit();
        };
        sinceTick.start();
        ticker.start();
        auto running = job();
        if (!done)
            loop.exec();
    }
    state.counters["longest_ui_gap_ms"] = double(longest);
}
BENCHMARK(BM_LongReceiptUiGap)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(5));

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toUtf8());
    QGuiApplication application(argc, argv);
    // Nothing of this machine's preferences is read.
    QTemporaryDir scratch;
    app::PreferencesStore::instance().setFilePath(scratch.filePath(QStringLiteral("prefs.json")));
    if (argc == 3 && std::strcmp(argv[1], "--cold-once") == 0) {
        std::printf("%.3f\n", coldJobMs(std::strcmp(argv[2], "80") == 0));
        return 0;
    }
    g_self = QCoreApplication::applicationFilePath().toStdString();
    return runBenchmarks(argc, argv);
}
