// The sales screen with a "/pos/init" reply of 5,000 and of 100,000 products: from the reply's text to the first drawn
// product grid at 1280 x 720 (decoding, taking the catalogue into the screen's state, filtering it for the
// grid and painting the cards in view), and the process's resident memory once it is drawn.
// Goals on the team machine: ≤ 0.5 s to the first drawn grid, ≤ 120 MB resident (5,000 products).
//
//   ./bench_pos_grid --benchmark_counters_tabular=true
#include "app/pos/pos_screen.h"
#include "app/pos/pos_screen_state.h"
#include "app/pos/product_grid.h"
#include "engine/json_decode.h"

#include "bench/widgets_bench_main.h"

#include "bench/bench_once.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QPixmap>

#include <memory>

namespace {

std::string replyText(int products)
{
    Json reply = Json::object();
    Json categories = Json::array({Json{{"id", "ALL"}, {"name", "ทั้งหมด"}}});
    for (int c = 0; c < 10; ++c)
        categories.push_back(Json{{"id", "cat-" + std::to_string(c)}, {"name", "หมวด " + std::to_string(c)}});
    Json list = Json::array();
    for (int i = 0; i < products; ++i)
        list.push_back(Json{{"id", "p-" + std::to_string(i)},
                            {"category_id", "cat-" + std::to_string(i % 10)},
                            {"barcode", i % 5 == 0 ? Json(std::to_string(8850000000000LL + i)) : Json()},
                            {"name", "เมนูทดสอบ " + std::to_string(i)},
                            {"price", 20 + i % 80},
                            {"price_special", i % 3 == 0 ? Json(30 + i % 80) : Json()},
                            {"image_url", ""},
                            {"options", Json::array()}});
    reply["categories"] = categories;
    reply["products"] = list;
    reply["topping_options"] = Json::array();
    reply["discounts"] = Json::array({Json{{"id", "d1"}, {"value", 10}, {"type", "percentage"}, {"apply_to", "all"}}});
    return reply.dump();
}

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void BM_FirstDrawnGrid(benchmark::State &state)
{
    const std::string text = replyText(int(state.range(0)));
    double rss = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto screen = std::make_unique<app::pos::PosScreen>(QStringLiteral("bench-brand"),
                                                            app::pos::PosScreen::Options{false});
        screen->resize(1280, 720);
        state.ResumeTiming();
        const Json reply = jsondecode::decode(text);
        app::pos::PosScreenState *pos = screen->state();
        // The screen is not shown (it would start loading from the network), so its state is not
        // started and setState would ignore the change: the catalogue is put in place directly.
        pos->_categories = reply["categories"];
        pos->_products = reply["products"];
        pos->_discounts = reply["discounts"];
        pos->_toppingOptions = reply["topping_options"];
        pos->_showBarcodeProducts = true; // every product in the grid, barcoded ones too
        screen->refresh();
        const QPixmap frame = screen->grab();
        benchmark::DoNotOptimize(frame.cacheKey());
        state.PauseTiming();
        if (screen->productGrid()->view()->model().count() != int(state.range(0))) {
            state.SkipWithError("the grid did not get the catalogue");
            break; // timing may not be resumed after an error
        }
        rss = residentMegabytes();
        screen.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rss_mb"] = rss;
}
BENCHMARK(BM_FirstDrawnGrid)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(5));

} // namespace

int main(int argc, char **argv)
{
    return runWidgetsBenchmarks(argc, argv);
}
