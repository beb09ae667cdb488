// What the allocator's trim costs the UI thread on a till's heap at 100,000 products: the heap holds the
// catalogue on screen while an older copy, its reply text and its rows have just been freed (as after a
// replaced catalogue). The UI thread keeps making the small allocations a frame makes (strings, maps)
// while `malloc_trim` runs on another thread, against the same without a trim. Reports the longest
// gap between two of the UI thread's rounds and the trim's own time.
#include "bench/pos_reply_fixture.h"
#include "engine/json_decode.h"

#include "bench/bench_once.h"
#include "bench/run_benchmarks.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The longest gap between two rounds of small allocations over `length`, while `during` runs beside.
double longestGap(Clock::duration length, const std::function<void()> &during, double *duringMs)
{
    std::atomic<bool> started{false};
    std::thread other([&] {
        started = true;
        const auto begin = Clock::now();
        during();
        *duringMs = ms(Clock::now() - begin);
    });
    while (!started)
        std::this_thread::yield();
    double longest = 0;
    const auto end = Clock::now() + length;
    auto last = Clock::now();
    while (last < end) {
        Json frame = Json::object();
        for (int i = 0; i < 20; ++i)
            frame["label_" + std::to_string(i)] = std::string(48, 'x');
        benchmark::DoNotOptimize(frame);
        const auto now = Clock::now();
        longest = std::max(longest, ms(now - last));
        last = now;
    }
    other.join();
    return longest;
}

void TrimBesideTheUiThread(benchmark::State &state)
{
    const bool trim = state.range(0) != 0;
    const int products = benchProducts(100000);
    // The catalogue on screen, and a replaced one freed after it: the freed copy's memory is spread
    // between the live one's.
    Json shown = jsondecode::decode(benchfixture::replyText(products));
    double worst = 0, trimMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            std::string text = benchfixture::replyText(products);
            Json replaced = jsondecode::decode(text);
            std::swap(replaced, shown);
        }
        state.ResumeTiming();
        double spent = 0;
        const double gap = longestGap(std::chrono::milliseconds(400), [trim] {
#ifdef __GLIBC__
            if (trim)
                malloc_trim(0);
#endif
        }, &spent);
        worst = std::max(worst, gap);
        trimMs = std::max(trimMs, spent);
    }
    state.counters["longest_ui_gap_ms"] = worst;
    state.counters["trim_ms"] = trimMs;
}
BENCHMARK(TrimBesideTheUiThread)->Arg(0)->Arg(1)->Iterations(benchIterations(5))->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
