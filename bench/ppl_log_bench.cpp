// Cost of a formatted log line into a discarding sink, of a line dropped by the threshold,
// and of a tick-clock reading.
#include <benchmark/benchmark.h>

#include "PplLog.h"
#include "PplTime.h"

namespace
{

void Discard(const char* line)
{
    benchmark::DoNotOptimize(line);
}

void BM_PplLogFormatted(benchmark::State& state)
{
    PplSetLogAdaptor(Discard);
    for (auto _ : state) {
        PplLog("bench/ppl_log_bench.cpp", 42, PPL_LOG_INFO, "request %d from %s took %lld us", 7,
               "198.18.0.2", 12345LL);
    }
    PplSetLogAdaptor(nullptr);
}
BENCHMARK(BM_PplLogFormatted);

void BM_PplLogBelowThreshold(benchmark::State& state)
{
    PplSetLogAdaptor(Discard);
    for (auto _ : state) {
        PplLogCS(PPL_LOG_DEBUG, "dropped %d", 1);
    }
    PplSetLogAdaptor(nullptr);
}
BENCHMARK(BM_PplLogBelowThreshold);

void BM_PplGetTickTime(benchmark::State& state)
{
    PplTime now;
    for (auto _ : state) {
        PplGetTickTime(&now);
        benchmark::DoNotOptimize(now);
    }
}
BENCHMARK(BM_PplGetTickTime);

} // namespace
