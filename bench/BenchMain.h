#pragma once

// The main of a benchmark program whose engine objects must go before main
// returns.

#include <benchmark/benchmark.h>

namespace bench {

// Runs the benchmarks the command line picks, then `release`, which lets go
// of what the benchmarks kept (a runtime, a scene): torn down after main has
// returned, such objects meet engine globals that are already gone. 1 for an
// argument Google Benchmark does not know, else 0.
template <class Release>
int runBenchmarks(int argc, char** argv, Release release)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    release();
    return 0;
}

} // namespace bench
