// A benchmark that always stops with an error: its run must end non-zero, as any benchmark's would.
#include "bench/run_benchmarks.h"

namespace {

void BM_StopsWithAnError(benchmark::State &state)
{
    for (auto _ : state)
        state.SkipWithError("stopped on purpose");
}
BENCHMARK(BM_StopsWithAnError)->Iterations(1);

void BM_Ends(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(state.iterations());
}
BENCHMARK(BM_Ends)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
