#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>

// A benchmark's own iteration count, or one when PLATTERA_BENCH_ONCE is set: the tests run every benchmark
// once to show that it still ends (its figures then mean nothing).
inline benchmark::IterationCount benchIterations(benchmark::IterationCount count)
{
    return std::getenv("PLATTERA_BENCH_ONCE") ? 1 : count;
}

// A catalogue's size: the measured one, or a small one when the tests run the benchmark once.
inline int benchProducts(int count)
{
    return std::getenv("PLATTERA_BENCH_ONCE") ? 5000 : count;
}
