// The content tree's answers: a window of a cached page copied into an answer (the deep copy
// every answer makes), and a cache miss that fills a 50-object page from a local media source
// and stores it. Prints answers or pages per second; gates nothing.
#include <benchmark/benchmark.h>

#include "MsDBManagerImpl.h"
#include "ObjectList.h"
#include "PirlCacheManager.h"
#include "PirlDmsResult.h"
#include "PirlMediaQueryStandIn.h"

using namespace pirldms;

namespace
{

struct Tree {
    ObjectList main;
    PirlCacheManager cache;
    PirlMediaQueryStandIn source;
    MsDBManagerImpl db{&main, nullptr, &cache};
    Tree()
    {
        source.total = 1000000;
        db.SetMediaQuery(&source);
        source.queries.reserve(1 << 20);
    }
    ObjectList* FillPage(const char* id, unsigned int start)
    {
        objectNode* node = main.CreateObjectNode(id, nullptr, true, nullptr);
        ObjectList* page = new ObjectList;
        unsigned int total = 0;
        if (node->cacheChildren(id, start, 50, 1, page, &total, nullptr, nullptr) != PIRL_DMS_OK) {
            page->Clean();
            delete page;
            page = nullptr;
        }
        delete node->m_object;
        delete node;
        return page;
    }
};

void BM_WindowFromCachedPage(benchmark::State& state)
{
    Tree tree;
    ObjectList* page = tree.FillPage("AllMusicTracks", 0);
    const uint32_t window = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        ObjectListHandle answer;
        for (uint32_t i = 0; i < window; ++i) {
            answer.CopyNode(page->GetObject(i));
        }
        benchmark::DoNotOptimize(answer.Size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WindowFromCachedPage)->Arg(10)->Arg(50);

void BM_MissFillsPage(benchmark::State& state)
{
    Tree tree;
    unsigned int start = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tree.FillPage("AllMusicTracks", start));
        start += 50;
        if (tree.source.queries.size() > 100000) {
            tree.source.queries.clear();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MissFillsPage);

} // namespace
