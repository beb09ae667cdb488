#pragma once

#include <benchmark/benchmark.h>

#include <vector>

namespace benchrun {

// Whether a run stopped with state.SkipWithError(...): "error_occurred" up to Google Benchmark 1.7,
// "skipped" after it.
template <typename Run>
bool failed(const Run &run)
{
    if constexpr (requires { run.error_occurred; })
        return run.error_occurred;
    else
        return run.skipped == decltype(run.skipped)(2); // SkippedWithError
}

// The display the command line asks for (--benchmark_format), counting the runs that failed.
class FailureCounter : public benchmark::BenchmarkReporter {
public:
    FailureCounter() : _display(benchmark::CreateDefaultDisplayReporter()) {}
    int failures = 0;

    bool ReportContext(const Context &context) override { return _display->ReportContext(context); }
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            failures += failed(run);
        _display->ReportRuns(runs);
    }
    void Finalize() override { _display->Finalize(); }

private:
    benchmark::BenchmarkReporter *_display; // the library's own, kept for the whole run
};

} // namespace benchrun

// Runs the benchmarks the command line names. Its result is main()'s: 1 when an argument is not one of the
// library's or when a benchmark stopped with an error ("ERROR OCCURRED" in its output), so that its run in
// the tests fails; else 0.
inline int runBenchmarks(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchrun::FailureCounter counter;
    benchmark::RunSpecifiedBenchmarks(&counter);
    benchmark::Shutdown();
    return counter.failures > 0 ? 1 : 0;
}
