// The browse cache: page keys and indices, stale pages, eviction by recency under the object
// bound, overwrites, and search pages found and evicted by their whole keys.
#include <stdio.h>

#include <string>

#include <gtest/gtest.h>

#include "ObjectList.h"
#include "PirlAndroidLogCapture.h"
#include "PirlCacheIndexFactory.h"
#include "PirlCacheManager.h"
#include "PirlJniLoad.h"

using namespace pirldms;

namespace
{

// A page of n objects whose IDs are parent/i:index from start on.
ObjectList* Page(const char* parent, unsigned long start, int n)
{
    // The caller owns the page until addCache() returns 0; from then on the cache does.
    ObjectList* page = new ObjectList;
    for (int i = 0; i < n; ++i) {
        PropertyList* p = new PropertyList;
        char id[128];
        // The number after the colon is the absolute index, not the position in the page: the
        // second object of Page("C", 50, 2) is "C/1:51".
        snprintf(id, sizeof(id), "%s/%d:%lu", parent, i, start + i);
        p->AddNode(p->CreateProperty("@id", id));
        page->AddNode(page->CreateObject(p, false, nullptr, id, -1), nullptr, PIRL_NODE_ITEM);
    }
    return page;
}

TEST(PirlCacheIndexFactory, PagesKeysAndIndices)
{
    struct Front {
        unsigned long i;
        unsigned long start;
    };
    // Pages hold 50 entries, so an index is rounded down to a multiple of 50: 49 gives 0 and 99
    // gives 50.
    const Front fronts[] = {{0, 0}, {49, 0}, {50, 50}, {99, 50}};
    for (const Front& f : fronts) {
        EXPECT_EQ(PirlCacheIndexFactory::getCacheFrontIndex(f.i), f.start) << f.i;
    }
    EXPECT_EQ(PirlCacheIndexFactory::makeCacheIndex("MusicArtists", 49), android::String8("MusicArtists/0"));
    // A search key also carries the criteria and sort order, so different searches of one node do
    // not share a page; index 120 falls on the page at 100.
    EXPECT_EQ(PirlCacheIndexFactory::makeCacheIndex("SEARCH_NODE#0", "a", "+dc:title", 120),
              android::String8("SEARCH_NODE#0/a/+dc:title/100"));
    EXPECT_TRUE(PirlCacheIndexFactory::makeCacheIndex(nullptr, 0).isEmpty());

    struct Index {
        const char* id;
        // Counts levels from the end, 0 being the last. -1 is used for a bare "4:9" that has no
        // slash.
        int k;
        // The number after the colon, where getDBId() returns the one before it.
        long expected;
    };
    const Index indices[] = {
        {"MusicGenres/3:0/12:7", 0, 7},
        {"MusicGenres/3:0/12:7", 1, 0},
        {"MusicGenres/12", 0, -1},
        {"MusicGenres/1:x", 0, -1},
        {"MusicGenres/1:99999999999", 0, -1},
        {"4:9", -1, 9},
        {nullptr, 0, -1},
    };
    for (const Index& c : indices) {
        EXPECT_EQ(PirlCacheIndexFactory::getIndex(c.id, c.k), c.expected) << (c.id ? c.id : "null");
    }
    EXPECT_EQ(PirlCacheIndexFactory::getParentObjectID("MusicGenres/3:0/12:7"),
              android::String8("MusicGenres/3:0"));
    EXPECT_TRUE(PirlCacheIndexFactory::getParentObjectID("MusicGenres").isEmpty());
    ObjectList* page = Page("MusicAlbums/3:0", 50, 2);
    // The key is derived from the object IDs alone: "MusicAlbums/3:0/0:50" gives the parent
    // "MusicAlbums/3:0" and the index 50.
    EXPECT_EQ(PirlCacheIndexFactory::getCacheIndex(page), android::String8("MusicAlbums/3:0/50"));
    page->Clean();
    delete page;
}

TEST(PirlCacheManager, SharedPagesAndStaleRecords)
{
    PirlCacheManager cache;
    ObjectList* page = Page("C", 0, 50);
    ASSERT_EQ(cache.addCache("C", 0, 1, page, 120), 0);
    PirlCacheData* hit = cache.find("C", 49, 1);
    ASSERT_NE(hit, nullptr);
    // The very same pointer: the cache takes the page over without copying it.
    EXPECT_EQ(hit->getCache(), page);
    EXPECT_EQ(hit->getTotalMatch(), 120u);
    EXPECT_EQ(cache.find("C", 50, 1), nullptr);

    // A new SystemUpdateID: the lookup misses and forgets the key, the record stays counted.
    EXPECT_EQ(cache.find("C", 0, 2), nullptr);
    // Even the old update ID misses now, because the failed lookup dropped the key.
    EXPECT_EQ(cache.find("C", 0, 1), nullptr);
    EXPECT_EQ(cache.getCacheSize(), 50u);
    EXPECT_EQ(cache.getPageCount(), 1u);
    // These 100 pages hold 5000 objects; with the 50 of the stale page the total reaches 5050, so
    // the last resize has to evict one page.
    for (unsigned long start = 50; start <= 5000; start += 50) {
        ASSERT_EQ(cache.addCache("C", start, 2, Page("C", start, 50), 6000), 0);
        cache.resizeCache(2);
    }
    EXPECT_EQ(cache.getCacheSize(), 5000u); // the stale page went first
    EXPECT_NE(cache.find("C", 50, 2), nullptr);
}

TEST(PirlCacheManager, EvictsLeastRecentlyUsed)
{
    PirlCacheManager cache;
    for (unsigned long k = 0; k < 102; ++k) {
        ASSERT_EQ(cache.addCache("C", k * 50, 7, Page("C", k * 50, 50), 5100), 0);
        // The lookup must come before the resize. At k = 100 there are 5050 objects, and without
        // it page 0 would be evicted; now the page at 50 goes instead, and at k = 101 the one at
        // 100.
        if (k == 100) {
            ASSERT_NE(cache.find("C", 0, 7), nullptr); // page 0 becomes the most recent
        }
        cache.resizeCache(7);
    }
    EXPECT_EQ(cache.getCacheSize(), 5000u);
    EXPECT_EQ(cache.getPageCount(), 100u);
    EXPECT_NE(cache.find("C", 0, 7), nullptr);
    EXPECT_EQ(cache.find("C", 50, 7), nullptr);
    EXPECT_EQ(cache.find("C", 100, 7), nullptr);
    EXPECT_NE(cache.find("C", 150, 7), nullptr);
}

TEST(PirlCacheManager, OverwritesAndSearchKeys)
{
    int logWas = gLogEnabled;
    // The overwrite is observed through its log message, so logging must be on. The flag is
    // global, hence the saved value restored at the end.
    gLogEnabled = 1;
    PirlAndroidLogCapture log;
    PirlCacheManager cache;
    ObjectList* older = Page("C", 0, 3);
    ObjectList* newer = Page("C", 0, 4);
    ASSERT_EQ(cache.addCache("C", 0, 1, older, 3), 0);
    // Storing under an existing key deletes the old page, so older must not be used after this
    // line.
    ASSERT_EQ(cache.addCache("C", 0, 1, newer, 4), 0);
    EXPECT_TRUE(log.Contains("CacheData exist! This CacheData is deleted. [C/0]"));
    ASSERT_NE(cache.find("C", 0, 1), nullptr);
    EXPECT_EQ(cache.find("C", 0, 1)->getCache(), newer);

    // Criteria that differ only after a thousand characters are two pages.
    std::string a(1100, 'x');
    std::string b = a;
    b.back() = 'y';
    ASSERT_EQ(cache.addCache("SEARCH_NODE#0", a.c_str(), "", 0, 1, Page("AllPhotos", 0, 50), 50), 0);
    ASSERT_EQ(cache.addCache("SEARCH_NODE#0", b.c_str(), "", 0, 1, Page("AllVideos", 0, 20), 20), 0);
    ASSERT_NE(cache.find("SEARCH_NODE#0", a.c_str(), "", 0, 1), nullptr);
    // With a shortened key the second add would have overwritten the first, and this would be 20.
    EXPECT_EQ(cache.find("SEARCH_NODE#0", a.c_str(), "", 0, 1)->getCacheNum(), 50u);
    EXPECT_EQ(cache.find("SEARCH_NODE#0", b.c_str(), nullptr, 0, 1)->getCacheNum(), 20u);

    // The two search pages are now the oldest but one: evicting them goes through their kept keys.
    for (unsigned long start = 0; start < 5000; start += 50) {
        // The 100 pages of "D" fill the 5000 objects by themselves, so the 4 objects of "C" and
        // the 50 and 20 of the search pages must all go.
        ASSERT_EQ(cache.addCache("D", start, 1, Page("D", start, 50), 5000), 0);
        cache.resizeCache(1);
    }
    EXPECT_EQ(cache.find("SEARCH_NODE#0", a.c_str(), "", 0, 1), nullptr);
    EXPECT_EQ(cache.find("SEARCH_NODE#0", b.c_str(), "", 0, 1), nullptr);
    EXPECT_EQ(cache.getCacheSize(), 5000u);

    // A page that cannot be stored stays with the caller.
    ObjectList* orphan = Page("E", 0, 2);
    EXPECT_EQ(cache.addCache(nullptr, 0, 1, orphan, 2), -1);
    // The refused page is untouched and still has to be cleaned and deleted here.
    EXPECT_EQ(orphan->Size(), 2u);
    orphan->Clean();
    delete orphan;
    gLogEnabled = logWas;
}

TEST(PirlCacheManager, EmptyPagesStayBounded)
{
    PirlCacheManager cache;
    // Empty pages add nothing to the object count, so that bound would not evict them; a separate
    // limit on pages has to. The ID changes on each pass so that no add overwrites an earlier
    // page.
    for (int i = 0; i < 5100; ++i) {
        ASSERT_EQ(
            cache.addCache(("MusicArtists/" + std::to_string(i) + ":0").c_str(), 0, 1, new ObjectList, 0), 0);
        cache.resizeCache(1);
    }
    EXPECT_EQ(cache.getPageCount(), PirlCacheManager::MAX_PAGES);
}

} // namespace
