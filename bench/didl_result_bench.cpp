// DIDL-Lite documents in MB/s on a 1000-object Browse page of music tracks: writing it plain
// and escaped once more (into a buffer sized from the length count), reading it back, and
// bare expat with empty handlers on the same text as the reader's baseline. Gates nothing.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <memory>
#include <string>
#include <vector>

#include "DidlFixture.h"
#include "PirlBenchSupport.h"

namespace
{

UpnpCdsResult& Page()
{
    static std::unique_ptr<UpnpCdsResult> page(didltest::browsePage(0, 1000));
    return *page;
}

const std::string& PageText()
{
    static const std::string text = didltest::serialized(Page(), 0);
    return text;
}

void Report(benchmark::State& state, size_t bytes, uint64_t allocations)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(state.iterations() * bytes) / 1e6,
                                                benchmark::Counter::kIsRate);
    state.counters["allocs/object"] =
        static_cast<double>(allocations) / (1000.0 * static_cast<double>(state.iterations()));
}

// Arg 0 plain, 1 escaped once more. The length count is part of each write, as a caller
// sizes its buffer from it.
void BM_DidlWrite(benchmark::State& state)
{
    const int escape = static_cast<int>(state.range(0));
    UpnpCdsResult& page = Page();
    int err = 0;
    const int length = page.GetSerializedLength(escape, &err);
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    uint64_t before = pirlbench::Allocations().load();
    for (auto _ : state) {
        int n = page.GetSerializedLength(escape, &err);
        if (n != length || page.Serialize(buffer.data(), n + 1, escape) != 0) {
            state.SkipWithError("the page was not written");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    Report(state, static_cast<size_t>(length), pirlbench::Allocations().load() - before);
}
BENCHMARK(BM_DidlWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DidlRead(benchmark::State& state)
{
    const std::string& text = PageText();
    uint64_t before = pirlbench::Allocations().load();
    for (auto _ : state) {
        UpnpCdsResult doc(text.c_str());
        if (doc.Status() != 0 || doc.GetCount() != 1000) {
            state.SkipWithError("the page was not read");
            break;
        }
        benchmark::DoNotOptimize(doc.GetObject(999));
    }
    Report(state, text.size(), pirlbench::Allocations().load() - before);
}
BENCHMARK(BM_DidlRead)->Unit(benchmark::kMillisecond);

void XMLCALL NoStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL NoEnd(void*, const XML_Char*) {}
void XMLCALL NoText(void*, const XML_Char*, int) {}

void BM_DidlBareExpat(benchmark::State& state)
{
    const std::string& text = PageText();
    uint64_t before = pirlbench::Allocations().load();
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreate("UTF-8");
        XML_SetElementHandler(parser, NoStart, NoEnd);
        XML_SetCharacterDataHandler(parser, NoText);
        if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) != XML_STATUS_OK) {
            state.SkipWithError("expat refused the page");
        }
        XML_ParserFree(parser);
    }
    Report(state, text.size(), pirlbench::Allocations().load() - before);
}
BENCHMARK(BM_DidlBareExpat)->Unit(benchmark::kMillisecond);

const bool kPairs = [] {
    pirlbench::Pairs().push_back({"BM_DidlRead", "BM_DidlBareExpat"});
    return true;
}();

} // namespace

PIRL_BENCHMARK_MAIN()
