// The content tree over a recording media source: the query path of every node class, the
// extra children and start shifts, item properties and resources, ID classification and node
// creation, fixed titles across threads, and answers that outlive the cache pages they came from.
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "MsDBManagerImpl.h"
#include "ObjectList.h"
#include "PirlAllocFail.h"
#include "PirlAndroidLogCapture.h"
#include "PirlCacheIndexFactory.h"
#include "PirlCacheManager.h"
#include "PirlDmsConfig.h"
#include "PirlDmsResult.h"
#include "PirlFixedContainer.h"
#include "PirlJniLoad.h"
#include "PirlMediaQueryStandIn.h"
#include "PirlMimeType.h"
#include "PirlMusicContainers.h"
#include "PirlPhotoVideoContainers.h"
#include "UpnpCdsObject.h"
#include "UpnpCdsResult.h"
#include "UpnpCdsResultBuilder.h"

using namespace pirldms;

namespace
{

// Fills an ID slot when a node asks for all children of a level. It is 2147483647, the number that
// "MusicArtists/7:3/2147483647:0" spells out and that the child 0:0 of a genre is turned into.
const int32_t ALL = PirlDBWrapper::QueryInfo::ALL;

// The expected form of a QueryInfo, in the same field order, so a table row can be written as
// seven numbers. Levels that the ID does not reach stay 0.
struct Path {
    int kind, media, view;
    int32_t id0, id1, id2, id3;
};

// All seven fields count, so a number left behind in a deeper level fails the comparison too.
bool operator==(const Path& p, const PirlDBWrapper::QueryInfo& q)
{
    return p.kind == q.kind && p.media == q.media && p.view == q.view && p.id0 == q.id0 && p.id1 == q.id1 &&
           p.id2 == q.id2 && p.id3 == q.id3;
}

std::string Show(const PirlDBWrapper::QueryInfo& q)
{
    return std::to_string(q.kind) + "," + std::to_string(q.media) + "," + std::to_string(q.view) + "," +
           std::to_string(q.id0) + "," + std::to_string(q.id1) + "," + std::to_string(q.id2) + "," +
           std::to_string(q.id3);
}

// One node's page: filled, then either in the cache or (kept) freed by the fill.
struct Fill {
    int result = 0;
    // Starts at a value that the tests do not expect, so a fill that never writes the total cannot
    // pass for one that reports 0.
    unsigned int total = 99999;
    ObjectList* page = nullptr; // valid while the cache holds it, or while kept
    bool kept = false;
    // Frees the page only when the cache refused it. A page the cache accepted belongs to the
    // cache, and deleting it here would free it twice.
    ~Fill()
    {
        if (kept && page != nullptr) {
            page->Clean();
            delete page;
        }
    }
    // A missing object or property reads as "(none)", which keeps it apart from a property that is
    // present but empty. page must already be set.
    std::string Get(uint32_t i, const char* name) const
    {
        object* o = page->GetObject(i);
        const char* v = o != nullptr ? o->m_properties->SearchExists(name) : nullptr;
        return v != nullptr ? v : "(none)";
    }
};

// The object attached to a node is freed separately, before the node that points to it. A null
// node is accepted, so a failed creation can be passed straight in.
void FreeNode(objectNode* node)
{
    if (node != nullptr) {
        delete node->m_object;
        delete node;
    }
}

// Runs nodes against a recording source instead of Java. Tests shape the source's entries, fill
// pages with Run, then look at the recorded queries, the page and the cache. Since updateId is
// part of the cache key, raising it makes earlier pages unreachable for later lookups.
class PirlContentTreeTest : public ::testing::Test
{
  protected:
    ObjectList main;
    PirlCacheManager cache;
    PirlMediaQueryStandIn source;
    std::unique_ptr<MsDBManagerImpl> db;
    unsigned int updateId = 1;

    void SetUp() override
    {
        // The manager gets no database wrapper, so the source has to be set before a node sends
        // its first query.
        db.reset(new MsDBManagerImpl(&main, nullptr, &cache));
        db->SetMediaQuery(&source);
        PirlDmsConfig::GetInstance()->setMediaConfig(PirlDmsConfig::MUSIC | PirlDmsConfig::PHOTO |
                                                     PirlDmsConfig::VIDEO);
    }
    void TearDown() override { main.Clean(); }

    // What the browse path does on a miss: a node for the ID fills the page of start.
    void Run(Fill* f, const char* id, unsigned long start = 0, const char* criteria = nullptr,
             const char* sort = nullptr, const char* key = "")
    {
        objectNode* node = main.CreateObjectNode(id, nullptr, true, nullptr);
        ASSERT_NE(node, nullptr) << id;
        f->page = new ObjectList;
        // An empty key means that the ID is also the cache key, while a null key is passed on as
        // null. start is rounded to the front of its page first, so a start of 70 would fill the
        // page beginning at 50.
        f->result = node->cacheChildren(key != nullptr && *key == '\0' ? id : key,
                                        PirlCacheIndexFactory::getCacheFrontIndex(start), 50, updateId,
                                        f->page, &f->total, criteria, sort);
        f->kept = f->result != PIRL_DMS_OK;
        FreeNode(node);
    }
};

TEST_F(PirlContentTreeTest, QueryPathOfEveryNodeClass)
{
    struct Case {
        const char* id;
        Path path;
        bool containers;
    };
    // Kind, media and view come first, then the IDs by level. "PhotoCalendars/2014:0/7:1" gives
    // 1,3,2 and then 2014 and 7, with the indexes after the colons left out. Below a genre the
    // pair 0:1 is a child of its own and becomes 2147483646, one less than ALL. The last column
    // tells whether the listed children are containers.
    const Case cases[] = {
        {"MusicArtists", {1, 2, 2, 0, 0, 0, 0}, true},
        {"MusicArtists/7:3", {1, 2, 2, 7, 0, 0, 0}, true},
        {"MusicArtists/7:3/2147483647:0", {1, 2, 2, 7, ALL, 0, 0}, false},
        {"MusicArtists/7:3/9:1", {1, 2, 2, 7, 9, 0, 0}, false},
        {"MusicAlbums", {1, 2, 3, 0, 0, 0, 0}, true},
        {"MusicAlbums/7:0", {1, 2, 3, 7, 0, 0, 0}, false},
        {"MusicGenres", {1, 2, 4, 0, 0, 0, 0}, true},
        {"MusicGenres/3:0", {1, 2, 4, 3, 0, 0, 0}, true},
        {"MusicGenres/3:0/0:0", {1, 2, 4, 3, ALL, 0, 0}, true},
        {"MusicGenres/3:0/0:0/9:2", {1, 2, 4, 3, ALL, 9, 0}, false},
        {"MusicGenres/3:0/0:1", {1, 2, 4, 3, 2147483646, 0, 0}, false},
        {"MusicGenres/3:0/5:2", {1, 2, 4, 3, 5, 0, 0}, true},
        {"MusicGenres/3:0/5:2/0:0", {1, 2, 4, 3, 5, ALL, 0}, false},
        {"MusicGenres/3:0/5:2/9:4", {1, 2, 4, 3, 5, 9, 0}, false},
        {"AllMusicTracks", {1, 2, 5, 0, 0, 0, 0}, false},
        {"PhotoCalendars", {1, 3, 2, 0, 0, 0, 0}, true},
        {"PhotoCalendars/2014:0", {1, 3, 2, 2014, 0, 0, 0}, true},
        {"PhotoCalendars/2014:0/0:0", {1, 3, 2, 2014, ALL, 0, 0}, false},
        {"PhotoCalendars/2014:0/7:1", {1, 3, 2, 2014, 7, 0, 0}, true},
        {"PhotoCalendars/2014:0/7:1/0:0", {1, 3, 2, 2014, 7, ALL, 0}, false},
        {"PhotoCalendars/2014:0/7:1/3:2", {1, 3, 2, 2014, 7, 3, 0}, false},
        {"AllPhotos", {1, 3, 3, 0, 0, 0, 0}, false},
        {"VideoCalendars", {1, 1, 3, 0, 0, 0, 0}, true},
        {"VideoCalendars/5:0", {1, 1, 3, 5, 0, 0, 0}, false},
        {"AllVideos", {1, 1, 4, 0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        // The record is emptied for each ID, so a size of 1 means that this fill sent one query
        // and no more.
        source.queries.clear();
        Fill f;
        Run(&f, c.id);
        ASSERT_EQ(source.queries.size(), 1u) << c.id;
        EXPECT_TRUE(c.path == source.queries[0].path) << c.id << " sent " << Show(source.queries[0].path);
        EXPECT_EQ(source.queries[0].criteria, "(null)") << c.id;
        // The last object is checked rather than the first because extra children such as "All"
        // lead the page, while the last one comes from the source's answer.
        object* last = f.page->GetObject(f.page->Size() - 1);
        ASSERT_NE(last, nullptr) << c.id;
        EXPECT_EQ(last->m_container, c.containers) << c.id;
        EXPECT_EQ(std::string(last->m_properties->SearchExists("@parentID")), c.id);
    }

    // The classes no ID leads to, made by type or directly.
    struct Direct {
        objectNode* node;
        const char* id;
        Path path;
    };
    // The made-up first parts X and G show that the class, not the text, decides media and view:
    // "X/2015:0/6:1" gives 1,1,3 for type 23 and 1,3,2 for type 31, with the same 2015 and 6 after
    // them.
    const Direct direct[] = {
        {main.CreateObjectNode(nullptr, static_cast<_PirlNodeType>(22)),
         "VideoCalendars/5:0",
         {1, 1, 3, 5, 0, 0, 0}},
        {main.CreateObjectNode(nullptr, static_cast<_PirlNodeType>(23)),
         "X/2015:0/6:1",
         {1, 1, 3, 2015, 6, 0, 0}},
        {main.CreateObjectNode(nullptr, static_cast<_PirlNodeType>(31)),
         "X/2015:0/6:1",
         {1, 3, 2, 2015, 6, 0, 0}},
        {main.CreateObjectNode(nullptr, static_cast<_PirlNodeType>(32)), "X/8:0", {1, 3, 2, 8, 0, 0, 0}},
        {new PirlMusicGenreAllArtistAlbum, "G/3:0/0:0/9:2", {1, 2, 4, 3, ALL, 9, 0}},
        {new PirlMusicGenreArtistAlbum, "G/3:0/5:2/9:4", {1, 2, 4, 3, 5, 9, 0}},
    };
    for (const Direct& d : direct) {
        source.queries.clear();
        // A node made by type or by constructor has no object yet. It needs one before the fill,
        // since the numbers for the path are read from the object's ID; the first argument of
        // cacheChildren serves as the cache key.
        d.node->m_object = main.CreateObject(nullptr, true, nullptr, d.id, -1);
        Fill f;
        f.page = new ObjectList;
        f.result = d.node->cacheChildren(d.id, 0, 50, updateId, f.page, &f.total, nullptr, nullptr);
        f.kept = f.result != PIRL_DMS_OK;
        ASSERT_EQ(source.queries.size(), 1u) << d.id;
        EXPECT_TRUE(d.path == source.queries[0].path) << d.id << " sent " << Show(source.queries[0].path);
        FreeNode(d.node);
    }
}

TEST_F(PirlContentTreeTest, ExtraChildrenAndStartShifts)
{
    PirlFixedContainer* fixed = PirlFixedContainer::GetInstance();
    // Titles live in one shared instance and are read while a page is built, so they have to be
    // set before the first fill.
    fixed->setTitle(PirlFixedContainer::MUSIC_GENRE_ALL_ARTIST, "All artists");
    fixed->setTitle(PirlFixedContainer::MUSIC_GENRE_ALL, "");
    fixed->setTitle("AllPhotos", "Every photo");

    Fill first;
    Run(&first, "MusicGenres/3:0", 0);
    EXPECT_EQ(first.result, PIRL_DMS_OK);
    // The source reports 120 artists and the genre adds two children of its own, giving 122. Those
    // two take places on the first page, so only 48 of its 50 are asked for.
    EXPECT_EQ(first.total, 122u);
    EXPECT_EQ(source.queries.back().start, 0);
    EXPECT_EQ(source.queries.back().count, 48);
    ASSERT_EQ(first.page->Size(), 50u);
    EXPECT_EQ(first.Get(0, "@id"), "MusicGenres/3:0/0:0");
    EXPECT_EQ(first.Get(0, "dc:title"), "All artists");
    EXPECT_EQ(first.Get(0, "av:containerClass"), "musicAllArtists");
    EXPECT_EQ(first.Get(1, "@id"), "MusicGenres/3:0/0:1");
    EXPECT_EQ(first.Get(1, "dc:title"), "") << "an empty fixed title gives an empty dc:title";
    EXPECT_EQ(first.Get(1, "av:containerClass"), "musicAllItems");
    // The source's first entry has ID 1 but stands at index 2, behind the two extra children. The
    // index in an ID is the position in the whole list, extras included.
    EXPECT_EQ(first.Get(2, "@id"), "MusicGenres/3:0/1:2");
    // The IDs go back through the classifier to show that the index separates the special
    // children: 0:0 is type 13 and 0:1 is type 15, while 1:2 is an ordinary artist, type 16.
    EXPECT_EQ(main.getObjectType(first.Get(0, "@id").c_str()), 13);
    EXPECT_EQ(main.getObjectType(first.Get(1, "@id").c_str()), 15);
    EXPECT_EQ(main.getObjectType(first.Get(2, "@id").c_str()), 16);

    Fill second;
    Run(&second, "MusicGenres/3:0", 50);
    EXPECT_EQ(second.total, 122u);
    // Later pages hold no extra children, but the positions are still shifted by two. Position 50
    // of the list is therefore entry 48 of the source, which has ID 49, and its ID text ends in
    // 49:50.
    EXPECT_EQ(source.queries.back().start, 48);
    EXPECT_EQ(second.Get(0, "@id"), "MusicGenres/3:0/49:50");
    PirlCacheData* cached = cache.find("MusicGenres/3:0", 50, updateId);
    ASSERT_NE(cached, nullptr);
    // The cache holds the very page that was filled, not a copy, which is why a successful fill
    // must not be freed by the caller.
    EXPECT_EQ(cached->getCache(), second.page);
    EXPECT_EQ(cached->getTotalMatch(), 122u);

    Fill artist;
    Run(&artist, "MusicArtists/7:3", 0);
    EXPECT_EQ(artist.Get(0, "@id"), "MusicArtists/7:3/2147483647:0");
    // An artist has one extra child, so the total is 120 plus 1.
    EXPECT_EQ(artist.total, 121u);
    source.queries.clear();
    Fill all;
    Run(&all, artist.Get(0, "@id").c_str(), 0); // lists every track of the artist
    EXPECT_TRUE((Path{1, 2, 2, 7, ALL, 0, 0}) == source.queries[0].path);
    EXPECT_EQ(all.Get(0, "upnp:class"), "object.item.audioItem");

    Fill year;
    Run(&year, "PhotoCalendars/2014:0", 0);
    // A year also has one extra child: the first page asks for 49 entries, and the page at 50
    // starts at entry 49. The title of that child is the one set for "AllPhotos".
    EXPECT_EQ(source.queries.back().count, 49);
    EXPECT_EQ(year.Get(0, "av:containerClass"), "photoAllItems");
    EXPECT_EQ(year.Get(0, "dc:title"), "Every photo");
    EXPECT_EQ(main.getObjectType(year.Get(0, "@id").c_str()), 27);
    EXPECT_EQ(main.getObjectType(year.Get(1, "@id").c_str()), 28);
    Fill later;
    Run(&later, "PhotoCalendars/2014:0", 50);
    EXPECT_EQ(source.queries.back().start, 49);
    Fill month;
    Run(&month, "PhotoCalendars/2014:0/7:1", 0);
    EXPECT_EQ(main.getObjectType(month.Get(0, "@id").c_str()), 29);
    EXPECT_EQ(main.getObjectType(month.Get(1, "@id").c_str()), 30);

    // A failing query still lists and counts the extra children; without extras nothing is cached.
    source.result = 9;
    Fill failed;
    Run(&failed, "MusicGenres/4:1", 0);
    // The two extra children need no answer from the source, so the page is not empty and counts
    // as a success with a total of 2.
    EXPECT_EQ(failed.result, PIRL_DMS_OK);
    EXPECT_EQ(failed.total, 2u);
    EXPECT_EQ(failed.page->Size(), 2u);
    Fill plain;
    Run(&plain, "MusicAlbums", 0);
    // With nothing to list the page stays with the caller, and the Fill object frees it when the
    // test ends.
    EXPECT_EQ(plain.result, PIRL_DMS_PAGE_KEPT);
    EXPECT_EQ(plain.total, 0u);
    EXPECT_EQ(cache.find("MusicAlbums", 0, updateId), nullptr);
}

TEST_F(PirlContentTreeTest, ItemIdsAndReferences)
{
    // Entries 0 and 4 describe the same track, ID 12, whose place in the "All" list is 4. refId
    // and refIdIdx together name that place, so other lists can point to "AllMusicTracks/12:4".
    source.shapeItem = [](long index, PirlDBWrapper::ContentInfo* e) {
        if (index == 0 || index == 4) {
            e->id = 12;
            e->refId = 12;
            e->refIdIdx = 4;
        }
        if (index == 1) {
            strcpy(e->mimeType, "application/ogg");
        }
        if (index == 2) {
            strcpy(e->mimeType, "text/plain");
            e->refId = 12;
            e->refIdIdx = 4;
        }
    };
    Fill all;
    Run(&all, "AllMusicTracks");
    EXPECT_EQ(all.Get(4, "@id"), "AllMusicTracks/12:4");
    EXPECT_EQ(all.Get(4, "@refID"), "(none)");
    EXPECT_EQ(all.Get(1, "upnp:class"), "object.item.audioItem");

    Fill album;
    Run(&album, "MusicAlbums/3:0");
    // Within the album the track has the album's own path and position 0, and @refID leads to its
    // entry in the "All" list. In the "All" list itself such a reference would point to the item,
    // so it is left out.
    EXPECT_EQ(album.Get(0, "@id"), "MusicAlbums/3:0/12:0");
    EXPECT_EQ(album.Get(0, "@refID"), "AllMusicTracks/12:4");
    EXPECT_EQ(album.Get(0, "@parentID"), "MusicAlbums/3:0");

    // The log switch is global. It is on only around this fill, so that the line about the unknown
    // type is written, and is then put back.
    int logWas = gLogEnabled;
    gLogEnabled = 1;
    PirlAndroidLogCapture log;
    Fill found;
    Run(&found, "SEARCH_NODE#0", 0, "dc:title contains \"T\"", "+dc:title");
    gLogEnabled = logWas;
    EXPECT_EQ(source.queries.back().criteria, "dc:title contains \"T\"");
    EXPECT_EQ(source.queries.back().sort, "+dc:title");
    // A search sends kind 2 with the other six numbers at 0; what to look for travels in the
    // criteria and sort texts.
    EXPECT_TRUE((Path{2, 0, 0, 0, 0, 0, 0}) == source.queries.back().path);
    // A search result takes the "All" entry as its own ID instead of as a reference, so a later
    // lookup of that ID leads to a real container.
    EXPECT_EQ(found.Get(0, "@id"), "AllMusicTracks/12:4");
    EXPECT_EQ(found.Get(0, "@parentID"), "0");
    EXPECT_EQ(found.Get(0, "@refID"), "(none)");
    // No "All" container for another kind: an empty container part, which no lookup finds.
    EXPECT_EQ(found.Get(2, "@id"), "/12:4");
    EXPECT_EQ(found.Get(2, "upnp:class"), "object.item");
    EXPECT_TRUE(log.Contains("Unknown mimeType: text/plain"));
    EXPECT_EQ(main.getObjectType("/12:4"), PIRL_NODE_NONE);
    ASSERT_NE(cache.find("SEARCH_NODE#0", "dc:title contains \"T\"", "+dc:title", 0, updateId), nullptr);
    EXPECT_EQ(cache.find("SEARCH_NODE#0", 0, updateId), nullptr) << "search pages carry criteria and sort";

    Fill other;
    // The page for this list is already cached under its ID, so the second fill is stored under a
    // key of its own.
    Run(&other, "AllMusicTracks", 0, nullptr, nullptr, "AllMusicTracks#2");
    EXPECT_EQ(other.Get(2, "@refID"), "(none)") << "an item of another kind has no reference";
}

TEST_F(PirlContentTreeTest, ResourcesDatesAndDurations)
{
    const char* tzWas = getenv("TZ");
    // The value is copied because setenv may replace the storage that getenv pointed to.
    std::string tzSaved = tzWas != nullptr ? tzWas : "";
    source.shapeItem = [](long index, PirlDBWrapper::ContentInfo* e) {
        switch (index) {
        case 0: // [1] empty ends the list; only CI=0 gets a size
            strcpy(e->protocolInfo[0], "http-get:*:audio/mpeg:DLNA.ORG_CI=0");
            strcpy(e->protocolInfo[2], "http-get:*:audio/mpeg:*");
            e->size = 4096;
            strcpy(e->thumbnailPath, "/t.jpg");
            strcpy(e->thumbnailProtocolInfo, "http-get:*:image/jpeg:*");
            // In milliseconds: 3600000 for one hour, 120000 for two minutes, 3000 for three
            // seconds and 4 left over, which is written as 01:02:03.004.
            e->duration = 3723004;
            e->date = 1404345600000LL; // 2014-07-03T00:00:00Z
            break;
        // An image with two protocol entries and a thumbnail gives three resources. None has a
        // size, as neither entry carries CI=0, and the date of 0 leaves out dc:date.
        case 1:
            strcpy(e->mimeType, "image/jpeg");
            strcpy(e->protocolInfo[0], "http-get:*:image/jpeg:*");
            strcpy(e->protocolInfo[1], "http-get:*:image/jpeg:DLNA.ORG_CI=1");
            strcpy(e->resolution[1], "640x480");
            strcpy(e->thumbnailPath, "/t.jpg");
            strcpy(e->thumbnailProtocolInfo, "http-get:*:image/jpeg:*");
            e->date = 0;
            break;
        case 2:
            strcpy(e->mimeType, "video/mp4");
            e->duration = -1; // unknown
            strcpy(e->thumbnailPath, "/v.jpg");
            strcpy(e->thumbnailProtocolInfo, "http-get:*:image/jpeg:*");
            break;
        }
    };
    struct Zone {
        const char* tz;
        const char* date;
    };
    // In a POSIX TZ value the sign is reversed, so "JST-9" lies nine hours east of UTC and
    // midnight UTC becomes 09:00. Dates are thus expected in local time.
    const Zone zones[] = {{"UTC", "2014-07-03T00:00:00"}, {"JST-9", "2014-07-03T09:00:00"}};
    for (const Zone& z : zones) {
        setenv("TZ", z.tz, 1);
        // tzset makes the C library take up the changed variable before the pages are built.
        tzset();
        cache.resizeCache(updateId);
        ++updateId; // a fresh page each round
        Fill f;
        Run(&f, "AllMusicTracks");
        PropertyList* audio = f.page->GetObject(0)->m_properties;
        EXPECT_EQ(f.Get(0, "dc:date"), z.date) << z.tz;
        EXPECT_EQ(f.Get(0, "av:dateTime"), z.date) << z.tz;
        // This count stays at 0 although the walk below finds a resource, so the test counts
        // resources by following the list.
        EXPECT_EQ(audio->GetNumOfRes(), 0u);
        int resources = 0;
        for (st_resourceNode* r = audio->GetNextResource(); r != nullptr; r = r->next) {
            ++resources;
            EXPECT_STREQ(audio->SearchExists(r, "res@size"), "4096");
            EXPECT_STREQ(audio->SearchExists(r, "res@duration"), "01:02:03.004");
        }
        EXPECT_EQ(resources, 1) << "no thumbnail on audio, and [1] ends the list";

        PropertyList* image = f.page->GetObject(1)->m_properties;
        EXPECT_EQ(f.Get(1, "dc:date"), "(none)");
        std::vector<std::string> texts;
        for (st_resourceNode* r = image->GetNextResource(); r != nullptr; r = r->next) {
            texts.push_back(r->text);
            EXPECT_EQ(image->SearchExists(r, "res@duration"), nullptr);
            EXPECT_EQ(image->SearchExists(r, "res@size"), nullptr);
        }
        // Both protocol entries share the item's own path, and the thumbnail comes last with its
        // own.
        EXPECT_EQ(texts, (std::vector<std::string>{"/m/a.mp3", "/m/a.mp3", "/t.jpg"}));
        EXPECT_EQ(f.Get(1, "res@resolution"), "640x480");

        EXPECT_EQ(f.Get(2, "res@duration"), "(none)") << "a duration of -1 is unknown";
        EXPECT_EQ(f.Get(2, "upnp:class"), "object.item.videoItem");
        // Entry 3 is not shaped above, so this is the source's default duration of one second.
        EXPECT_EQ(f.Get(3, "res@duration"), "00:00:01.000");
    }
    // A variable that was unset before is removed again, not set to an empty text. The environment
    // belongs to the whole process, and later tests would see the difference.
    if (tzWas != nullptr) {
        setenv("TZ", tzSaved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST_F(PirlContentTreeTest, LongTextsAreCutAtWholeCharacters)
{
    source.shapeItem = [](long, PirlDBWrapper::ContentInfo* e) {
        std::string t;
        // The loop stops at the first multiple of four that reaches 250, which is 63 characters or
        // 252 bytes. That is the length copied below and the length expected back.
        while (t.size() < 250) {
            t += "\xF0\x9F\x98\x80"; // an emoji, four bytes
        }
        memcpy(e->title, t.c_str(), 252);
        e->title[252] = '\0';
    };
    Fill f;
    Run(&f, "AllVideos");
    std::string title = f.Get(0, "dc:title");
    EXPECT_EQ(title.size(), 252u);
    // A container value is cut at 255 bytes, at a whole character.
    PirlContainerBase* node = new PirlMusicAlbumRoot;
    PirlDBWrapper::ContainerInfo info;
    strcpy(info.title, "\xC3\xA9t\xC3\xA9");
    // 254 letters and a two-byte character make 256 bytes. A cut at 255 would split that
    // character, so the whole of it is dropped and 254 bytes remain. The ID begins with the same
    // parent text and is cut at the same place.
    std::string parent(254, 'a');
    parent += "\xC3\xA9";
    PropertyList p;
    ASSERT_EQ(node->setContainerProperty(&info, parent.c_str(), &p, 3, nullptr), 0);
    EXPECT_EQ(strlen(p.SearchExists("@id")), 254u);
    EXPECT_EQ(strlen(p.SearchExists("@parentID")), 254u);
    EXPECT_STREQ(p.SearchExists("dc:title"), "\xC3\xA9t\xC3\xA9");
    p.Clean();
    // With an index of -1 the ID ends after the container's number, without a colon. The last
    // argument becomes av:containerClass, which the call above leaves out by passing null.
    ASSERT_EQ(node->setContainerProperty(&info, "MusicAlbums", &p, -1, "x"), 0);
    EXPECT_STREQ(p.SearchExists("@id"), "MusicAlbums/0");
    EXPECT_STREQ(p.SearchExists("av:containerClass"), "x");
    p.Clean();
    delete node;
}

// Page objects become DIDL-Lite through the result builder; expat reads every text back byte
// for byte.
TEST_F(PirlContentTreeTest, TextsSurviveTheDidlDocument)
{
    // The texts cover quotes, apostrophes, markup characters and UTF-8 sequences of two, three and
    // four bytes, which must be escaped or passed through unharmed.
    static const char* const titles[] = {"Say \"hi\"", "Rock 'n' Roll", "<b>bold</b> & co",
                                         "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC",
                                         "Smile \xF0\x9F\x98\x80\xF0\x9F\x8E\xB5"};
    const size_t n = sizeof(titles) / sizeof(titles[0]);
    // The total equals the number of titles, so the entry index stays inside the array.
    source.total = static_cast<long>(n);
    source.shapeItem = [](long index, PirlDBWrapper::ContentInfo* e) {
        strcpy(e->title, titles[index]);
        // The album gets the next title in turn, with entry 4 wrapping round to title 0. Title and
        // album of one item therefore differ, and mixing them up would show.
        strcpy(e->album, titles[(index + 1) % 5]);
        strcpy(e->path, "http://192.168.0.2:8200/a?x=1&y=2");
    };
    Fill f;
    Run(&f, "MusicAlbums/3:0");
    ASSERT_EQ(f.page->Size(), n);
    UpnpCdsResultBuilder builder(static_cast<unsigned int>(n));
    for (uint32_t i = 0; i < n; ++i) {
        PropertyList* p = f.page->GetObject(i)->m_properties;
        for (st_propertyNode* node = p->GetNextProperty(); node != nullptr; node = node->next) {
            ASSERT_EQ(builder.SetProperty(i, node->property->name, node->property->value), 0);
        }
        for (st_resourceNode* r = p->GetNextResource(); r != nullptr; r = r->next) {
            // The text of a resource is set first and its attributes after it, so that they follow
            // the resource they describe.
            ASSERT_EQ(builder.SetProperty(i, "res", r->text), 0);
            for (st_propertyNode* a = r->attributes; a != nullptr; a = a->next) {
                ASSERT_EQ(builder.SetProperty(i, a->property->name, a->property->value), 0);
            }
        }
    }
    builder.ValidUntil(static_cast<unsigned int>(n));
    std::unique_ptr<UpnpCdsResult> doc(builder.CreateResult(nullptr));
    ASSERT_NE(doc, nullptr);
    int err = 0;
    int length = doc->GetSerializedLength(0, &err);
    ASSERT_GT(length, 0);
    // One byte more than the serialized length leaves room for the terminator, which the parser
    // below needs to find the end of the text.
    std::vector<char> text(static_cast<size_t>(length) + 1);
    ASSERT_GE(doc->Serialize(text.data(), length + 1, 0), 0);
    UpnpCdsResult back(text.data());
    ASSERT_EQ(back.GetCount(), static_cast<int>(n)) << text.data();
    for (int i = 0; i < static_cast<int>(n); ++i) {
        UpnpCdsObject* o = back.GetObject(i);
        EXPECT_STREQ(o->GetPropertyValue("dc:title", 0), titles[i]);
        EXPECT_STREQ(o->GetPropertyValue("upnp:album", 0), titles[(i + 1) % 5]);
        EXPECT_STREQ(o->GetPropertyValue("res", 0), "http://192.168.0.2:8200/a?x=1&y=2");
        EXPECT_EQ(std::string(o->GetAttributeValue("id")), f.Get(static_cast<uint32_t>(i), "@id"));
        EXPECT_STREQ(o->GetAttributeValue("refID"), f.Get(static_cast<uint32_t>(i), "@refID").c_str());
    }
}

TEST(PirlObjectNodeFactory, Classification)
{
    ObjectList list;
    struct Case {
        const char* id;
        int type;
    };
    // Root names are matched over the shorter of the two lengths, so "Video" and
    // "VideoRootAndMore/x/y/z/w" both give 3, however many parts follow. Below the other
    // containers depth and index count: "MusicGenres/3:0/0:0" is 13, but five parts give -1. Item
    // IDs such as "AllMusicTracks/12:4" also give -1, since they name no container.
    const Case cases[] = {
        {"MusicGenres/3:0/0:0", 13},
        {"MusicGenres/3:0/0:0/9:2", 14},
        {"MusicGenres/3:0/1:1/9:4", -1}, // the middle level's index 1
        {"Video", 3},
        {"VideoRootAndMore/x/y/z/w", 3},
        {"SEARCH_NODE#0", 35},
        {"SEARCH_NODE#MusicArtists", 35},
        {"0", 1},
        {"", 3}, // agrees with the first fixed ID over the shorter length
        {"M", 2},
        {"MusicRootXYZ/a/b", 2},
        {"MusicGenres/1:0/2:0/3:0/4:0", -1},
        {"PhotoCalendars/x:0/0:0/y", -1},
        {"PhotoCalendars/2014:0/0:0/3:2", -1},
        {"VideoCalendars/1:0/2:0", -1},
        {"AllMusicTracks/12:4", -1},
        {"MusicArtists/7:3/2147483647:0", 8},
        {"MusicArtists/7:3/1:0/2:0", -1},
        {"Nothing", -1},
        {"1", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list.getObjectType(c.id), c.type) << "\"" << c.id << "\"";
    }
    EXPECT_EQ(list.getObjectType(nullptr), -1);
}

TEST(PirlObjectNodeFactory, SharingAndCreation)
{
    ObjectList list;
    PirlDmsConfig* config = PirlDmsConfig::GetInstance();
    // Without the music bit the music IDs give no node at all, so callers have to expect null even
    // for a well-formed ID.
    config->setMediaConfig(PirlDmsConfig::PHOTO | PirlDmsConfig::VIDEO);
    EXPECT_EQ(list.CreateObjectNode("MusicArtists", nullptr, true, nullptr), nullptr);
    EXPECT_EQ(list.CreateObjectNode("MusicRoot", nullptr, true, nullptr), nullptr);
    objectNode* photo = list.CreateObjectNode("AllPhotos", nullptr, true, nullptr);
    EXPECT_NE(dynamic_cast<PirlPhotoAll*>(photo), nullptr);
    FreeNode(photo);
    config->setMediaConfig(PirlDmsConfig::MUSIC);
    EXPECT_EQ(list.CreateObjectNode("VideoCalendars/5:0", nullptr, true, nullptr), nullptr);
    EXPECT_EQ(list.CreateObjectNode("PhotoCalendars", nullptr, true, nullptr), nullptr);
    objectNode* artists = list.CreateObjectNode("MusicArtists", nullptr, true, nullptr);
    ASSERT_NE(dynamic_cast<PirlMusicArtistRoot*>(artists), nullptr);
    EXPECT_STREQ(artists->m_object->m_objectId, "MusicArtists");
    FreeNode(artists);
    // The shared configuration is set back to all three kinds, so that what follows does not run
    // with music alone.
    config->setMediaConfig(PirlDmsConfig::MUSIC | PirlDmsConfig::PHOTO | PirlDmsConfig::VIDEO);

    objectNode* item = list.CreateObjectNode(nullptr, PIRL_NODE_ITEM);
    ASSERT_NE(item, nullptr);
    // typeid demands exactly the base class; a dynamic_cast would also accept a derived node. A
    // node made by type alone has no object, so a plain delete is enough.
    EXPECT_EQ(typeid(*item), typeid(objectNode));
    delete item;
    EXPECT_EQ(list.CreateObjectNode("-1", nullptr, true, nullptr), nullptr);

    // If the object cannot be completed, the caller gets null rather than a node without an ID.
    // The failure counter is global and is set back to -1 so that later allocations succeed.
    g_failAfter = 0; // the object's ID copy fails
    EXPECT_EQ(list.CreateObjectNode("MusicAlbums/3:0", nullptr, true, nullptr), nullptr);
    g_failAfter = -1;
}

TEST(PirlObjectNodeFactory, VerboseConstructorLinesWhateverTheSwitch)
{
    int logWas = gLogEnabled;
    gLogEnabled = 0;
    PirlAndroidLogCapture log;
    {
        PirlPhotoCalendarYearNode year;
    }
    {
        PirlVideoCalendarMonthNode month;
    }
    {
        PirlPhotoAll all;
    }
    // Exactly one line each, although a third class was constructed as well: PirlPhotoAll does not
    // add another photo dates line.
    EXPECT_EQ(log.Count("DMS_CDS_PHOTO_DATES_TYPE == 3"), 1);
    EXPECT_EQ(log.Count("DMS_CDS_VIDEO_DATES_TYPE == 1"), 1);
    gLogEnabled = logWas;
}

TEST(PirlFixedContainer, BoundsAndMatching)
{
    PirlFixedContainer* fixed = PirlFixedContainer::GetInstance();
    ASSERT_NE(fixed, nullptr);
    EXPECT_STREQ(PirlFixedContainer::getContainerID(15), "AllPhotos");
    // Index 15 is valid, while 16 and -1 lie outside the table and give an empty text instead of a
    // null pointer, so the result can be compared directly.
    EXPECT_STREQ(PirlFixedContainer::getContainerID(16), "");
    EXPECT_STREQ(PirlFixedContainer::getContainerID(-1), "");
    EXPECT_EQ(fixed->setTitle("AllPhotos", "Photos"), 0);
    EXPECT_EQ(fixed->getTitle(15), android::String8("Photos"));
    EXPECT_EQ(fixed->setTitle("Nothing", "x"), -1);
    EXPECT_EQ(fixed->setTitle("AllPhoto", "x"), -1) << "a shorter ID matches only itself";
    // "MusicGenreAllArtist" is 19 characters long, and what follows them is ignored. "AllPhoto"
    // fails above because it lacks the last letter of the fixed ID.
    EXPECT_EQ(fixed->setTitle("MusicGenreAllArtistXYZ", "Artists"), 0) << "19 characters decide";
    EXPECT_EQ(fixed->getTitle("MusicGenreAllArtist"), android::String8("Artists"));
    fixed->setTitle(16, "x");
    EXPECT_TRUE(fixed->getTitle(16).isEmpty());
    EXPECT_TRUE(fixed->getTitle("Nothing").isEmpty());
    EXPECT_STREQ(PirlMimeType::mimeType2DlnaPn("image/jpeg"), "JPEG_SM");
    EXPECT_EQ(PirlMimeType::mimeType2DlnaPn("text/plain"), nullptr);
}

// Titles change on a Java thread while workers build first pages that read them.
TEST(PirlFixedContainerThreads, TitlesSetWhilePagesAreBuilt)
{
    PirlMediaQueryStandIn source;
    source.total = 3;
    ObjectList main;
    // Without a cache no page changes owner, so each worker can keep its page on the stack and
    // clean it itself after reading.
    MsDBManagerImpl db(&main, nullptr, nullptr); // no cache: each worker keeps its page
    db.SetMediaQuery(&source);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; !stop; ++i) {
            PirlFixedContainer::GetInstance()->setTitle("MusicGenreAll",
                                                        i % 2 ? "Every track" : "All tracks");
        }
    });
    std::vector<std::thread> workers;
    std::atomic<int> bad{0};
    for (int w = 0; w < 3; ++w) {
        workers.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                PirlMusicGenreNode node;
                node.m_object = main.CreateObject(nullptr, true, nullptr, "MusicGenres/3:0", -1);
                ObjectList page;
                unsigned int total = 0;
                node.cacheChildren("MusicGenres/3:0", 0, 50, 1, &page, &total, nullptr, nullptr);
                // Object 1 is the genre's second extra child, whose title is the one the writer
                // keeps changing.
                const char* t = page.GetObject(1)->m_properties->SearchExists("dc:title");
                // Empty is accepted because a page may be built before a title has been set.
                // Anything other than the three texts would mean that a title was read while it
                // was being replaced.
                if (strcmp(t, "Every track") != 0 && strcmp(t, "All tracks") != 0 && strcmp(t, "") != 0) {
                    ++bad;
                }
                page.Clean();
                delete node.m_object;
            }
        });
    }
    // The workers are joined first, so the writer keeps changing titles for as long as pages are
    // being built. Only then is it told to stop, and it too is joined before bad is read.
    for (std::thread& t : workers) {
        t.join();
    }
    stop = true;
    writer.join();
    EXPECT_EQ(bad, 0);
}

// Answers are copies: they stay valid when the cache evicts the pages they came from.
TEST_F(PirlContentTreeTest, AnswersOutliveTheirPages)
{
    source.total = 100000;
    Fill first;
    Run(&first, "AllMusicTracks", 0);
    ObjectListHandle answer;
    for (uint32_t i = 10; i < 20; ++i) {
        // CopyNode gives the answer objects of its own, so they do not depend on the page that is
        // evicted below.
        ASSERT_EQ(answer.CopyNode(first.page->GetObject(i)), 0);
    }
    // This fills 200 more pages, 10000 items, twice the cache size of 5000 expected further down,
    // so the first page has to go.
    for (unsigned long start = 50; start <= 200 * 50; start += 50) {
        Fill more;
        Run(&more, "AllMusicTracks", start);
    }
    EXPECT_EQ(cache.find("AllMusicTracks", 0, updateId), nullptr) << "the page was evicted";
    answer.Init();
    int n = 0;
    while (object* o = answer.GetNextObject()) {
        // Positions 10 to 19 were copied, and titles count from 1, so they read T11 to T20.
        EXPECT_EQ(std::string(o->m_properties->SearchExists("dc:title")), "T" + std::to_string(11 + n));
        ++n;
    }
    EXPECT_EQ(n, 10);

    // A search answer of 100 items whose lookups each fetch another "All" page.
    source.shapeItem = [](long index, PirlDBWrapper::ContentInfo* e) {
        // Each result points to a different page of the "All" list: entry 0 becomes 1:0, entry 1
        // becomes 2:50 and entry 99 becomes 100:4950.
        e->refId = index + 1;
        e->refIdIdx = index * 50;
    };
    ObjectListHandle found;
    for (unsigned long start : {0ul, 50ul}) {
        Fill page;
        Run(&page, "SEARCH_NODE#0", start, "upnp:class derivedfrom \"object.item\"", "");
        for (uint32_t i = 0; i < page.page->Size(); ++i) {
            ASSERT_EQ(found.CopyNode(page.page->GetObject(i)), 0);
        }
    }
    ASSERT_EQ(found.Size(), 100u);
    found.Init();
    int looked = 0;
    while (object* o = found.GetNextObject()) {
        const char* id = o->m_properties->SearchExists("@id");
        // The ID is taken apart as a lookup would do it. "AllMusicTracks/2:50" gives the parent
        // "AllMusicTracks" and index 50, so the page starting at 50 is needed.
        android::String8 parent = PirlCacheIndexFactory::getParentObjectID(id);
        unsigned long start =
            PirlCacheIndexFactory::getCacheFrontIndex(PirlCacheIndexFactory::getIndex(id, 0));
        if (cache.find(parent.string(), start, updateId) == nullptr) {
            Fill lookup;
            Run(&lookup, parent.string(), start);
            ++looked;
        }
        EXPECT_EQ(std::string(o->m_properties->SearchExists("@parentID")), "0");
    }
    // The pages needed start at 0 to 4950. They were filled early in the long run above and have
    // been evicted since, so all 100 lookups have to fetch.
    EXPECT_EQ(looked, 100);
    EXPECT_EQ(cache.getCacheSize(), 5000u);
    // The walk starts again after those fetches, to show that the copied results still read
    // correctly once so many pages have passed through the cache.
    found.Init();
    for (int i = 0; i < 100; ++i) {
        object* o = found.GetNextObject();
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(std::string(o->m_properties->SearchExists("@id")),
                  "AllMusicTracks/" + std::to_string(i + 1) + ":" + std::to_string(i * 50));
    }

    // A store failure (no key) leaves the page with the caller, which answers from it and frees it.
    Fill orphan;
    objectNode* node = main.CreateObjectNode("AllPhotos", nullptr, true, nullptr);
    orphan.page = new ObjectList;
    // The null key prevents only the storing. The ID for the query comes from the node's object,
    // so the page still holds 50 items and the total is still 100000.
    orphan.result =
        node->cacheChildren(nullptr, 0, 50, updateId, orphan.page, &orphan.total, nullptr, nullptr);
    orphan.kept = orphan.result != PIRL_DMS_OK;
    FreeNode(node);
    EXPECT_EQ(orphan.result, PIRL_DMS_PAGE_KEPT);
    EXPECT_EQ(orphan.page->Size(), 50u);
    EXPECT_EQ(orphan.total, 100000u);
}

} // namespace
