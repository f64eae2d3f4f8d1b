// Shared pieces of the benchmarks that measure the library against a baseline: a counting
// global operator new (allocations per item) and a main whose console output ends with the
// time ratio of each project benchmark to its baseline from the same run. Include it in one
// source file of a benchmark program only: it replaces the program's operator new and main.
#ifndef PIRL_BENCH_SUPPORT_H
#define PIRL_BENCH_SUPPORT_H

#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace pirlbench
{
// Every operator new and new[] of the program, throwing or not.
inline std::atomic<uint64_t>& Allocations()
{
    static std::atomic<uint64_t> count{0};
    return count;
}

// Out of line, so that the compiler does not pair a free with an operator new it sees.
__attribute__((noinline)) inline void Release(void* p)
{
    free(p);
}

__attribute__((noinline)) inline void* Allocate(size_t size)
{
    Allocations().fetch_add(1, std::memory_order_relaxed);
    return malloc(size == 0 ? 1 : size);
}

// Pairs of (project benchmark name prefix, baseline name prefix); a benchmark named
// "<prefix>/<args>" is compared with "<baseline>/<args>".
inline std::vector<std::pair<std::string, std::string>>& Pairs()
{
    static std::vector<std::pair<std::string, std::string>> pairs;
    return pairs;
}

class RatioReporter : public benchmark::ConsoleReporter
{
  public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        printf("\n%-40s %-40s %12s\n", "project", "baseline", "time ratio");
        for (const auto& pair : Pairs()) {
            for (const auto& entry : m_times) {
                const std::string& name = entry.first;
                if (name.compare(0, pair.first.size(), pair.first) != 0) {
                    continue;
                }
                std::string args = name.substr(pair.first.size());
                auto base = m_times.find(pair.second + args);
                if (base != m_times.end() && base->second > 0) {
                    printf("%-40s %-40s %12.2f\n", name.c_str(), base->first.c_str(),
                           entry.second / base->second);
                }
            }
        }
        fflush(stdout);
    }

  private:
    std::map<std::string, double> m_times;
};

inline int Main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
} // namespace pirlbench

void* operator new(size_t size)
{
    void* p = pirlbench::Allocate(size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}
void* operator new[](size_t size)
{
    return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return pirlbench::Allocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return pirlbench::Allocate(size);
}
void operator delete(void* p) noexcept
{
    pirlbench::Release(p);
}
void operator delete[](void* p) noexcept
{
    pirlbench::Release(p);
}
void operator delete(void* p, size_t) noexcept
{
    pirlbench::Release(p);
}
void operator delete[](void* p, size_t) noexcept
{
    pirlbench::Release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    pirlbench::Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    pirlbench::Release(p);
}

// The program's main: the benchmarks, then the ratio table.
#define PIRL_BENCHMARK_MAIN()                                                                                \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        return pirlbench::Main(argc, argv);                                                                  \
    }

#endif
