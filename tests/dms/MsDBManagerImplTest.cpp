// The media database as the core calls it, built from the fixture base directory: fixed
// containers with their totals, dynamic pages from a recording media source and from the Java
// test library, windows, sorting, metadata and resources, the upload records and the change
// callbacks, and Browse, Search, uploads and Java records on several threads at once.
#include <string.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "MdbDataCdsObjectImpl.h"
#include "MdbDataCdsResourceImpl.h"
#include "MdbDataRegistObjectImpl.h"
#include "MdbDataRegistResourceImpl.h"
#include "MsDBManagerImpl.h"
#include "ObjectList.h"
#include "PirlDmsBaseDir.h"
#include "PirlDmsConfig.h"
#include "PirlDmsResult.h"
#include "PirlDmsSearch.h"
#include "PirlMediaQueryStandIn.h"
#include "SetUp.h"
#include "SystemUpdateID.h"
#include "UpnpCdsSearchCriteria.h"
#include "VaskMutex.h"

using namespace pirldms;

namespace
{

// A cast for the unsigned char text of the database interface; the caller's string must stay alive
// during the call.
const unsigned char* U(const char* text)
{
    return reinterpret_cast<const unsigned char*>(text);
}

// The start value -99 is not a result the tests expect, so an Answer that was never filled in
// stands out.
struct Answer {
    int rc = -99;
    unsigned int total = 0;
    std::vector<std::string> ids, titles;
};

// Runs one browse, or a search when criteria is not empty, and collects the ids and titles of the
// window. The total is the size of the whole result and may be larger than the lists.
Answer Get(MsDBManagerImpl& db, const char* id, const char* criteria = "", const char* sort = "",
           unsigned start = 0, unsigned count = 50)
{
    Answer a;
    void* handle = nullptr;
    MdbBrowse* browse = db.GetBrowse();
    a.rc = browse->GetObjectHandle(U(id), U(criteria), U(sort), start, count, &a.total, &handle, nullptr);
    if (a.rc != 0) {
        // A failed call must leave the handle null, so returning here without a release loses
        // nothing.
        EXPECT_EQ(handle, nullptr);
        return a;
    }
    MdbDataCdsObjectImpl record;
    while (browse->GetNextObject(handle, &record, nullptr) == 0) {
        a.ids.push_back(pirlField(record.m_objectId));
        a.titles.push_back(pirlField(record.m_title));
        // Cleared before the next read, so that a field the next object lacks does not keep the
        // old text.
        record.Init();
    }
    browse->ReleaseObjectHandle(handle, nullptr);
    return a;
}

// Works without a Java VM: the dynamic pages come from source, which records each query, so tests
// can tell a cached answer from a new question.
class MsDBManagerImplTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        PirlDmsConfig::GetInstance()->setMediaConfig(PirlDmsConfig::MUSIC | PirlDmsConfig::PHOTO |
                                                     PirlDmsConfig::VIDEO);
        db.reset(new MsDBManagerImpl);
        // The path must be set before Create, which builds the database from the files in that
        // directory.
        db->SetResourcePath(dir.path.c_str());
        ASSERT_EQ(db->Create(), 0);
        // Set after Create, so that later dynamic queries go to source. The database is given only
        // a pointer to it.
        db->SetMediaQuery(&source);
    }
    // The test framework calls this even when SetUp failed, hence the check on db.
    void TearDown() override
    {
        if (db) {
            db->Destroy();
        }
    }
    // Reads the current SystemUpdateID through the same common interface the core uses.
    unsigned int UpdateId()
    {
        unsigned int id = 0;
        EXPECT_EQ(db->GetCommon()->GetSystemUpdateID(&id, nullptr), 0);
        return id;
    }

    // Members are destroyed in reverse order, so the directory and the source outlive the database
    // that uses them.
    PirlDmsBaseDir dir;
    PirlMediaQueryStandIn source;
    std::unique_ptr<MsDBManagerImpl> db;
};

TEST_F(MsDBManagerImplTest, FixedContainersAnswerWithTheirTotals)
{
    struct Case {
        const char* id;
        int rc;
        unsigned total;
        std::vector<std::string> ids;
    };
    // The order of the ids counts, since the lists are compared as vectors. "-1" is not an object
    // of its own, so browsing it reports that there is no such object.
    const Case cases[] = {
        {"0", 0, 3, {"VideoRoot", "MusicRoot", "PhotoRoot"}},
        {"MusicRoot", 0, 4, {"MusicArtists", "MusicAlbums", "MusicGenres", "AllMusicTracks"}},
        {"VideoRoot", 0, 2, {"VideoCalendars", "AllVideos"}},
        {"PhotoRoot", 0, 2, {"PhotoCalendars", "AllPhotos"}},
        {"-1", PIRL_DMS_NO_OBJECT, 0, {}},
    };
    for (const Case& c : cases) {
        Answer a = Get(*db, c.id);
        EXPECT_EQ(a.rc, c.rc) << c.id;
        EXPECT_EQ(a.total, c.total) << c.id;
        EXPECT_EQ(a.ids, c.ids) << c.id;
    }
    // A window of a fixed container.
    Answer a = Get(*db, "MusicRoot", "", "", 1, 2);
    // Start 1 and count 2 give the second and third child, while the total still counts the full
    // four.
    EXPECT_EQ(a.total, 4u);
    EXPECT_EQ(a.ids, (std::vector<std::string>{"MusicAlbums", "MusicGenres"}));
    // Everything above was answered from the fixed containers; the media source was not asked
    // once.
    EXPECT_TRUE(source.queries.empty());
}

TEST_F(MsDBManagerImplTest, FixedContainerWithoutChildren)
{
    // Replaces container.txt with a file that lists MusicRoot with no children and leaves out
    // PhotoRoot. The two give different errors below: a known container that is empty, and an
    // unknown object.
    PirlDmsBaseDir other(std::map<std::string, std::string>{
        {"container.txt", "{\n@id=MusicRoot\n@parentID=0\nupnp:class=object.container\n}\n"
                          "{\n@id=x\n@parentID=VideoRoot\n}\n"}});
    // The first database is shut down and a new one made, because the container file of the other
    // directory has to be read by a fresh Create.
    db->Destroy();
    db.reset(new MsDBManagerImpl);
    db->SetResourcePath(other.path.c_str());
    ASSERT_EQ(db->Create(), 0);
    EXPECT_EQ(Get(*db, "MusicRoot").rc, PIRL_DMS_NO_CHILDREN);
    EXPECT_EQ(Get(*db, "PhotoRoot").rc, PIRL_DMS_NO_OBJECT);
    EXPECT_EQ(Get(*db, "VideoRoot").total, 2u); // fixed, whatever the file lists
}

TEST_F(MsDBManagerImplTest, DynamicPagesAndWindows)
{
    source.total = 60;
    // The window wants indexes 40 to 59 of 60.
    Answer a = Get(*db, "AllMusicTracks", "", "", 40, 20);
    ASSERT_EQ(a.rc, 0);
    EXPECT_EQ(a.total, 60u);
    ASSERT_EQ(a.ids.size(), 10u); // the window ends with the page 0..49
    EXPECT_EQ(a.titles.front(), "T41");
    EXPECT_EQ(a.titles.back(), "T50");
    ASSERT_EQ(source.queries.size(), 1u);
    // The source is asked for the whole page of 50 from 0, not for the 20 items of the window.
    // This is what lets later windows in the page be served from the cache.
    EXPECT_EQ(source.queries[0].start, 0);
    EXPECT_EQ(source.queries[0].count, 50);

    // To go on, a client starts at 50, where the last answer ended. That opens the second page,
    // which holds only the ten items left of 60.
    Answer next = Get(*db, "AllMusicTracks", "", "", 50, 20);
    ASSERT_EQ(next.ids.size(), 10u);
    EXPECT_EQ(next.titles.front(), "T51");
    ASSERT_EQ(source.queries.size(), 2u);
    EXPECT_EQ(source.queries[1].start, 50);

    // Cached: the same windows again ask nothing.
    EXPECT_EQ(Get(*db, "AllMusicTracks", "", "", 45, 3).titles,
              (std::vector<std::string>{"T46", "T47", "T48"}));
    EXPECT_EQ(source.queries.size(), 2u);

    // RequestedCount 0 as the core passes it on: the rest of the page.
    EXPECT_EQ(Get(*db, "AllMusicTracks", "", "", 0, 0).ids.size(), 50u);

    // Index 200 lies past the 60 items. The call succeeds with an empty list, and since its page
    // was not cached it costs the third query.
    Answer beyond = Get(*db, "AllMusicTracks", "", "", 200, 10);
    EXPECT_EQ(beyond.rc, 0);
    EXPECT_TRUE(beyond.ids.empty());

    // A SystemUpdateID change makes the page stale.
    ASSERT_EQ(db->UpdateID(), 0);
    Get(*db, "AllMusicTracks", "", "", 0, 5);
    // Two pages, the one past the end and the reload after UpdateID make four. Without the reload
    // the page from 0 would still be served from the cache.
    EXPECT_EQ(source.queries.size(), 4u);

    // The part before the slash must name a known container, whatever numbers follow it.
    EXPECT_EQ(Get(*db, "NoSuchRoot/1:0").rc, PIRL_DMS_NO_OBJECT);
}

TEST_F(MsDBManagerImplTest, SearchOnlyOnTheRoot)
{
    struct Case {
        const char* id;
        int rc;
    };
    // The id is compared as a whole: "00" is refused although it begins with "0". Containers that
    // can be browsed are refused as well once a criteria is given.
    const Case cases[] = {{"0", 0},
                          {"MusicRoot", PIRL_DMS_BAD_CONTAINER},
                          {"AllMusicTracks", PIRL_DMS_BAD_CONTAINER},
                          {"00", PIRL_DMS_BAD_CONTAINER}};
    source.total = 7;
    for (const Case& c : cases) {
        EXPECT_EQ(Get(*db, c.id, "dc:title contains \"T\"", "+dc:title").rc, c.rc) << c.id;
    }
    // Only the search on "0" reached the source; the three refused ones were turned away before
    // any query.
    ASSERT_EQ(source.queries.size(), 1u);
    // Criteria and sort are handed to the source as the client wrote them.
    EXPECT_EQ(source.queries[0].criteria, "dc:title contains \"T\"");
    EXPECT_EQ(source.queries[0].sort, "+dc:title");
    EXPECT_EQ(source.queries[0].path.kind, 2);
    Answer a = Get(*db, "0", "dc:title contains \"T\"", "+dc:title");
    EXPECT_EQ(a.total, 7u);
    EXPECT_EQ(a.ids.size(), 7u);
    EXPECT_EQ(source.queries.size(), 1u); // from the cache

    // The new criteria is not in the cache, so the source is asked again and now reports nothing.
    // An empty search is a success with total 0, unlike a fixed container without children, which
    // is an error.
    source.total = 0;
    Answer none = Get(*db, "0", "upnp:class derivedfrom \"object.item.videoItem\"");
    EXPECT_EQ(none.rc, 0);
    EXPECT_EQ(none.total, 0u);
    EXPECT_TRUE(none.ids.empty());
}

TEST_F(MsDBManagerImplTest, OneSortCriterionOverTheWindow)
{
    source.total = 5;
    // One title for each of the five items; source.total must not exceed this array, as the lambda
    // below indexes it by item.
    const char* titles[] = {"b", "D", "a", "C", "e"};
    source.shapeItem = [&](long i, PirlDBWrapper::ContentInfo* e) { strcpy(e->title, titles[i]); };
    struct Case {
        const char* sort;
        std::vector<std::string> titles;
    };
    // Titles compare by character code, so capitals come before small letters: "C" and "D" precede
    // "a".
    const Case cases[] = {
        {"+dc:title", {"C", "D", "a", "b", "e"}},
        {"-dc:title", {"e", "b", "a", "D", "C"}},
        {"+dc:title,-dc:date", {"b", "D", "a", "C", "e"}}, // the second criterion: order unchanged
        {"", {"b", "D", "a", "C", "e"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Get(*db, "AllMusicTracks", "", c.sort).titles, c.titles) << c.sort;
    }
    // Only the window is sorted.
    EXPECT_EQ(Get(*db, "AllMusicTracks", "", "+dc:title", 2, 2).titles, (std::vector<std::string>{"C", "a"}));
}

TEST_F(MsDBManagerImplTest, MetadataAndResources)
{
    source.total = 60;
    // Fills the second protocolInfo slot of each item, which should turn up as a second resource.
    source.shapeItem = [](long, PirlDBWrapper::ContentInfo* e) {
        strcpy(e->protocolInfo[1], "http-get:*:audio/L16:*");
    };
    MdbBrowse* browse = db->GetBrowse();
    MdbDataCdsObjectImpl record;
    // The index after the colon, 51, selects the page that starts at 50; the title "T52" is one
    // higher because titles count from 1.
    ASSERT_EQ(browse->BrowseMetaData(U("AllMusicTracks/52:51"), &record, nullptr), 0);
    EXPECT_STREQ(pirlField(record.m_title), "T52");
    EXPECT_STREQ(pirlField(record.m_parentId), "AllMusicTracks");
    ASSERT_EQ(source.queries.size(), 1u);
    EXPECT_EQ(source.queries[0].start, 50);
    // The record is used again for the next lookup, so it is emptied first.
    record.Init();
    ASSERT_EQ(browse->BrowseMetaData(U("AllMusicTracks/53:52"), &record, nullptr), 0);
    EXPECT_EQ(source.queries.size(), 1u); // the page came from the cache

    unsigned int count = 0;
    void* handle = nullptr;
    // The resources are found through the record that BrowseMetaData just filled in, so the lookup
    // has to come first.
    ASSERT_EQ(browse->GetResourceHandle(record, &count, &handle, nullptr), 0);
    EXPECT_EQ(count, 2u);
    MdbDataCdsResourceImpl resource;
    std::vector<std::string> infos;
    while (browse->GetNextResource(handle, &resource, nullptr) == 0) {
        infos.push_back(pirlField(resource.m_protocolInfo));
    }
    // The order is that of the slots: the source's own entry first, then the one added by the
    // lambda.
    EXPECT_EQ(infos, (std::vector<std::string>{"http-get:*:audio/mpeg:*", "http-get:*:audio/L16:*"}));
    browse->ReleaseResourceHandle(handle, nullptr);

    // Fixed objects and unknown ones.
    record.Init();
    ASSERT_EQ(browse->BrowseMetaData(U("0"), &record, nullptr), 0);
    EXPECT_STREQ(pirlField(record.m_searchable), "1");
    ASSERT_EQ(record.m_searchClasses.size(), 1);
    EXPECT_STREQ(pirlField(record.m_searchClasses.get(0)->m_class), "object.item.audioItem");
    // The root is marked searchable with text "1", and so is the inclusion of derived classes;
    // both are strings, not numbers.
    EXPECT_STREQ(pirlField(record.m_searchClasses.get(0)->m_includeDerived), "1");
    EXPECT_EQ(browse->BrowseMetaData(U("nothing"), &record, nullptr), PIRL_DMS_NO_OBJECT);
    // An empty container name before the slash is not an object.
    EXPECT_EQ(browse->BrowseMetaData(U("/12:4"), &record, nullptr), PIRL_DMS_NO_OBJECT);
    // 99999999999 is larger than a 32-bit integer can hold (4294967295 at most), so the id must be
    // refused rather than wrapped round to some other item.
    EXPECT_EQ(browse->BrowseMetaData(U("AllMusicTracks/99999999999:0"), &record, nullptr),
              PIRL_DMS_NO_OBJECT);
    // A null handle is answered with an error code instead of being used.
    EXPECT_EQ(browse->GetNextObject(nullptr, &record, nullptr), PIRL_DMS_BAD_CONTAINER);
}

TEST_F(MsDBManagerImplTest, CommonPart)
{
    MdbCommon* common = db->GetCommon();
    EXPECT_STREQ(common->GetSearchCapabilities(nullptr), "dc:title,upnp:class,upnp:artist");
    EXPECT_STREQ(common->GetSortCapabilities(nullptr), "dc:title,dc:date");
    int count = 0;
    void* handle = nullptr;
    ASSERT_EQ(common->GetPInfoHandle(&count, &handle, nullptr), 0);
    EXPECT_EQ(count, 3);
    // The entry is passed by the address of the whole array, so it must have exactly the size
    // MDB_TEXT_SIZE.
    unsigned char entry[MDB_TEXT_SIZE];
    std::vector<std::string> entries;
    while (common->GetNextPInfo(handle, &entry, nullptr) == 0) {
        entries.push_back(pirlField(entry));
    }
    EXPECT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3");
    // Reading on after the last entry keeps reporting the end, and the handle stays valid until it
    // is released.
    EXPECT_EQ(common->GetNextPInfo(handle, &entry, nullptr), PIRL_DMS_NO_MORE);
    EXPECT_EQ(common->ReleasePInfoHandle(handle, nullptr), 0);
    // Releasing a null handle is accepted.
    EXPECT_EQ(common->ReleasePInfoHandle(nullptr, nullptr), 0);
    // The fixture directory starts the SystemUpdateID at 12; the upload test below builds its ids
    // and callback values on this.
    EXPECT_EQ(UpdateId(), 12u);
}

TEST_F(MsDBManagerImplTest, IsSupportedActionIsASubstringTest)
{
    EXPECT_TRUE(db->IsSupportedAction("CreateObject"));
    // "eateObj" is only a piece of "CreateObject", yet it matches because the text of the
    // description file is searched without regard to word bounds.
    EXPECT_TRUE(db->IsSupportedAction("eateObj"));
    EXPECT_FALSE(db->IsSupportedAction("DestroyObject"));
    // The file is replaced while the database is running. The changed answer shows that it is read
    // again for the call and not kept from Create.
    PirlWriteFile(dir.path + "/ContentDirectorySCPD.xml",
                  PirlReadFile(PirlDmsBaseDir::Fixture() + "/no-create/ContentDirectorySCPD.xml"));
    EXPECT_FALSE(db->IsSupportedAction("CreateObject"));
    EXPECT_TRUE(db->IsSupportedAction("Browse"));
    unlink((dir.path + "/ContentDirectorySCPD.xml").c_str());
    // With the file gone no action counts as supported.
    EXPECT_FALSE(db->IsSupportedAction("Browse"));
}

// The user pointer is the vector given at registration; it must outlive the registration.
void Recorder(unsigned int id, void* user)
{
    static_cast<std::vector<unsigned int>*>(user)->push_back(id);
}

TEST_F(MsDBManagerImplTest, UploadRecordsAndCallbacks)
{
    std::vector<unsigned int> seen;
    MdbCommon* common = db->GetCommon();
    ASSERT_EQ(common->AddCB_SystemUpdateID(Recorder, &seen), 0);
    // A function can be registered once; adding it again fails and leaves the first registration
    // in place.
    EXPECT_EQ(common->AddCB_SystemUpdateID(Recorder, &seen), -1);

    MdbUpload* upload = db->GetUpload();
    MdbDataRegistObjectImpl object;
    MdbDataRegistResourceImpl resource;
    pirlSetField(object.m_title, "Clip");
    pirlSetField(object.m_upnpClass, "object.item.videoItem");
    // The parent is the root, so the uploads add to the children of "0" that are counted below.
    pirlSetField(object.m_parentId, "0");
    pirlSetField(object.m_restricted, "0");
    pirlSetField(resource.m_protocolInfo, "http-get:*:video/mpeg:*");
    pirlSetField(resource.m_importPath, "/dlna/upload/V1");
    unsigned char id1[MDB_TEXT_SIZE] = {};
    unsigned char id2[MDB_TEXT_SIZE] = {};
    ASSERT_EQ(upload->CreateUploadObject(&object, &resource, &id1, nullptr), 0);
    pirlSetField(resource.m_importPath, "/dlna/upload/V2");
    ASSERT_EQ(upload->CreateUploadObject(&object, &resource, &id2, nullptr), 0);
    // The id holds the SystemUpdateID from before the change: the first upload is made at 12 and
    // then moves it to 13, the second is made at 13 and moves it to 14. That gives the callbacks
    // 13 and 14.
    EXPECT_EQ(strncmp(pirlField(id1), "up_12_", 6), 0) << pirlField(id1);
    EXPECT_EQ(strncmp(pirlField(id2), "up_13_", 6), 0) << pirlField(id2);
    EXPECT_EQ(seen, (std::vector<unsigned int>{13, 14}));

    // Listed under its own parent and under "AllVideos".
    Answer root = Get(*db, "0");
    // The three fixed containers plus two uploads; the newest comes last.
    EXPECT_EQ(root.total, 5u);
    EXPECT_EQ(root.ids.back(), pirlField(id2));
    // Search returns a handle that the caller owns, hence the unique_ptr.
    std::unique_ptr<ObjectListHandle> inAll(db->GetObjectList()->Search("@parentID", "AllVideos", 3));
    ASSERT_TRUE(inAll);
    EXPECT_EQ(inAll->Size(), 2u);

    // The incomplete-upload walk sees both; completing one takes it off the walk.
    MdbDataRegistResourceImpl got;
    ASSERT_EQ(upload->GetImportResource(U("/dlna/upload/V1"), &got, nullptr), 0);
    EXPECT_STREQ(pirlField(got.m_protocolInfo), "http-get:*:video/mpeg:*");
    EXPECT_EQ(upload->GetImportResource(U("/nope"), &got, nullptr), PIRL_DMS_NO_OBJECT);
    MdbDataRegistResourceImpl done;
    // The finished record names the stored file in m_value, while the upload itself is found by
    // its import path, the first argument of FinishUpload.
    pirlSetField(done.m_value, "/dlna/upload/V1");
    pirlSetField(done.m_protocolInfo,
                 "http-get:*:video/mpeg:DLNA.ORG_FLAGS=01100000000000000000000000000000");
    pirlSetField(done.m_size, "1234");
    ASSERT_EQ(upload->FinishUpload(U("/dlna/upload/V1"), &done, nullptr), 0);
    // The first call took the upload off the pending ones, so its import path is no longer found.
    EXPECT_EQ(upload->FinishUpload(U("/dlna/upload/V1"), &done, nullptr), PIRL_DMS_NO_OBJECT);
    MdbDataCdsObjectImpl record;
    // Finishing keeps the object id, so the id from CreateUploadObject still leads to the finished
    // object.
    ASSERT_EQ(db->GetBrowse()->BrowseMetaData(id1, &record, nullptr), 0);
    unsigned int count = 0;
    void* handle = nullptr;
    ASSERT_EQ(db->GetBrowse()->GetResourceHandle(record, &count, &handle, nullptr), 0);
    MdbDataCdsResourceImpl res;
    ASSERT_EQ(db->GetBrowse()->GetNextResource(handle, &res, nullptr), 0);
    EXPECT_STREQ(pirlField(res.m_path), "/dlna/upload/V1");
    EXPECT_STREQ(pirlField(res.m_size), "1234");
    // There is one resource only: the finished record took the place of the pending one and was
    // not added beside it.
    EXPECT_EQ(db->GetBrowse()->GetNextResource(handle, &res, nullptr), PIRL_DMS_NO_MORE);
    db->GetBrowse()->ReleaseResourceHandle(handle, nullptr);

    // AddResource appends to a pending upload only.
    pirlSetField(done.m_value, "/dlna/upload/V2.thumb");
    EXPECT_EQ(upload->AddResource(U("/dlna/upload/V2"), &done, nullptr), 0);
    EXPECT_EQ(upload->AddResource(U("/dlna/upload/V1"), &done, nullptr), PIRL_DMS_NO_OBJECT);

    int pending = -1;
    ASSERT_EQ(upload->GetIncompleteUploadHandle(&pending, &handle, nullptr), 0);
    // V1 is complete, which leaves V2 alone in the walk.
    EXPECT_EQ(pending, 1);
    MdbDataRegistObjectImpl walked;
    MdbDataRegistResourceImpl walkedRes;
    ASSERT_EQ(upload->GetNextIncompleteUploadObject(handle, &walked, &walkedRes, nullptr), 0);
    EXPECT_STREQ(pirlField(walked.m_objectId), pirlField(id2));
    EXPECT_STREQ(pirlField(walkedRes.m_importPath), "/dlna/upload/V2");
    // The object is removed while the walk over it is still open. The walk must then end in the
    // normal way, and its handle still has to be released.
    EXPECT_EQ(upload->RemoveIncompleteUploadObject(&walked, nullptr), 0);
    EXPECT_EQ(upload->GetNextIncompleteUploadObject(handle, &walked, &walkedRes, nullptr), PIRL_DMS_NO_MORE);
    EXPECT_EQ(upload->ReleaseIncompleteUploadHandle(handle, nullptr), 0);
    EXPECT_EQ(upload->GetNextIncompleteUploadObject(nullptr, &walked, &walkedRes, nullptr),
              PIRL_DMS_BAD_CONTAINER);

    // V2 went with the removal above, so a second removal by its path finds nothing.
    EXPECT_EQ(upload->RemoveObject(U("/dlna/upload/V2"), nullptr), PIRL_DMS_NO_OBJECT);
    // The three fixed containers and the finished V1.
    EXPECT_EQ(Get(*db, "0").total, 4u);

    EXPECT_EQ(common->RemoveCB_SystemUpdateID(Recorder), 0);
    EXPECT_EQ(common->RemoveCB_SystemUpdateID(Recorder), -1);
    db->UpdateID();
    // After 13 and 14 the changes are FinishUpload (15), AddResource (16) and the removal of V2
    // (17). The refused calls changed nothing. The UpdateID just above moved the value to 18, but
    // by then the callback was gone.
    EXPECT_EQ(seen, (std::vector<unsigned int>{13, 14, 15, 16, 17}));
    EXPECT_EQ(UpdateId(), 18u);
}

// Browse and Search loops under a ContentDirectory-like mutex, while Java records, UpdateID
// and a mediator-like thread change the database and callbacks come and go. Every change
// counts once: the final SystemUpdateID is the start plus the number of changes.
TEST_F(MsDBManagerImplTest, ConcurrentUse)
{
    // 120 items make three pages, so the readers keep moving between cached and new ones.
    source.total = 120;
    // Both mutexes carry a rank, and the upload thread takes this one before the upload list. Code
    // that needs both should keep that order, or two threads could wait for each other.
    VaskMutex cds(VASK_LOCK_RANK_IMS_CDS_SERVICE, "test ContentDirectory");
    VaskMutex uploads(VASK_LOCK_RANK_IMS_UPLOAD_LIST, "test upload list");
    std::atomic<bool> stop{false};
    std::atomic<int> changes{0};
    std::atomic<unsigned> notified{0};
    // Read before any thread starts, so it is the base that the counted changes are added to.
    unsigned start = UpdateId();
    std::vector<std::thread> threads;
    // The three readers are the first entries of the vector; the joins at the end depend on this
    // position.
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            const char* ids[] = {"0", "MusicRoot", "AllMusicTracks", "MusicArtists"};
            for (int i = 0; !stop.load(); ++i) {
                // Held for one round only, so the upload thread, which needs the same mutex, gets
                // its turn between rounds.
                VaskMutexGuard lock(cds);
                // Every third round is a search and the others browse. The factors 7 and 13
                // scatter the start of the window, and adding t makes the readers begin at
                // different containers.
                if (i % 3 == 0) {
                    Get(*db, "0", "dc:title contains \"T\"", "-dc:title", (i * 7) % 100, 10);
                } else {
                    Get(*db, ids[(i + t) % 4], "", "+dc:title", (i * 13) % 110, 20);
                }
                MdbDataCdsObjectImpl record;
                db->GetBrowse()->BrowseMetaData(U("AllMusicTracks/5:4"), &record, nullptr);
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < 40; ++i) {
            std::string id = "java" + std::to_string(i);
            // The pairs point into id, and the list below points into this array, so both must
            // stay alive until SetCDSObject returns. The pairs "{" and "}" enclose the record.
            _PirlContentValues pairs[] = {
                {"{", ""}, {"@id", id.c_str()}, {"@parentID", "0"}, {"dc:title", "J"}, {"}", ""}};
            android::List<_PirlContentValues*> list;
            // A reference, because the address of a loop copy would be the same for each entry and
            // invalid after the loop.
            for (auto& p : pairs) {
                list.push_back(&p);
            }
            // These 40 records are not counted in changes: adding them does not move the
            // SystemUpdateID.
            EXPECT_EQ(db->SetCDSObject(list), 0);
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < 50; ++i) {
            db->UpdateID();
            changes++;
        }
    });
    // Each of the 30 rounds creates an upload and then finishes or removes it, which makes two
    // changes a round.
    threads.emplace_back([&] {
        MdbUpload* upload = db->GetUpload();
        for (int i = 0; i < 30; ++i) {
            std::string path = "/dlna/upload/M" + std::to_string(i);
            MdbDataRegistObjectImpl object;
            MdbDataRegistResourceImpl resource;
            pirlSetField(object.m_upnpClass, "object.item.audioItem");
            pirlSetField(object.m_parentId, "0");
            pirlSetField(resource.m_importPath, path.c_str());
            unsigned char id[MDB_TEXT_SIZE];
            {
                // This block ends before the upload is finished, so the ContentDirectory mutex is
                // free again at that point.
                VaskMutexGuard lock(cds); // CreateObject runs under the ContentDirectory mutex
                VaskMutexGuard list(uploads);
                ASSERT_EQ(upload->CreateUploadObject(&object, &resource, &id, nullptr), 0);
            }
            changes++;
            VaskMutexGuard list(uploads); // mediator actions hold the upload list only
            pirlSetField(resource.m_value, path.c_str());
            // The 15 even rounds finish their upload and the 15 odd ones remove it, so 15 objects
            // remain.
            if (i % 2 == 0) {
                ASSERT_EQ(upload->FinishUpload(U(path.c_str()), &resource, nullptr), 0);
            } else {
                ASSERT_EQ(upload->RemoveObject(U(path.c_str()), nullptr), 0);
            }
            changes++;
        }
    });
    threads.emplace_back([&] {
        MdbCommon* common = db->GetCommon();
        // The lambda captures nothing and can therefore be passed as a plain function pointer; the
        // counter travels in the user argument. How many calls it sees depends on timing, so the
        // number is not checked.
        auto fn = [](unsigned int, void* user) { static_cast<std::atomic<unsigned>*>(user)->fetch_add(1); };
        for (int i = 0; i < 200; ++i) {
            common->AddCB_SystemUpdateID(fn, &notified);
            common->RemoveCB_SystemUpdateID(fn);
        }
    });
    // The four writers are joined first while the readers still loop. Setting stop only afterwards
    // keeps readers running against the changes the whole time.
    for (size_t i = 3; i < threads.size(); ++i) {
        threads[i].join();
    }
    stop = true;
    for (int i = 0; i < 3; ++i) {
        threads[i].join();
    }
    // 50 calls of UpdateID and 2 * 30 upload changes make 110. A lost update would leave the value
    // lower.
    EXPECT_EQ(UpdateId(), start + static_cast<unsigned>(changes.load()));
    // Three fixed containers, 40 Java records and 15 finished uploads make 58. The total is
    // compared because the window of 50 could not hold them.
    EXPECT_EQ(Get(*db, "0").total, 3u + 40u + 15u);
}

// The criteria tree evaluated over a list (no caller in the server uses it).
TEST(PirlDmsSearchCalc, CriteriaTreeOverAList)
{
    ObjectList list;
    struct Item {
        const char* id;
        const char* upnpClass;
        const char* title;
    };
    const Item items[] = {{"a", "object.item.audioItem.musicTrack", "Alpha"},
                          {"b", "object.item.videoItem", "Beta"},
                          {"c", "object.item.audioItem", "Gamma"}};
    for (const Item& item : items) {
        // The properties are allocated here and passed to CreateObject; the test does not delete
        // them itself.
        PropertyList* p = new PropertyList;
        p->AddNode(p->CreateProperty("@id", item.id));
        p->AddNode(p->CreateProperty("upnp:class", item.upnpClass));
        p->AddNode(p->CreateProperty("dc:title", item.title));
        ASSERT_EQ(list.AddNode(list.CreateObject(p, false, nullptr, nullptr, -1), nullptr, PIRL_NODE_ITEM),
                  0);
    }
    // Makes a node that compares one property with one value. The nodes for "and" and "or" take
    // two such nodes as children.
    auto leaf = [](UpnpCdsScOperator op, const char* property, const char* value) {
        return new UpnpCdsSearchCriteria(op, property, value, false);
    };
    struct Case {
        const char* name;
        UpnpCdsSearchCriteria* tree;
        std::vector<std::string> ids;
    };
    // "Derived from" includes the class itself, so it finds "c" as well as the music track "a".
    // The text "mm" is in "Gamma" only. All three titles contain "a", so in the "or" case "b"
    // matches on both sides and must still be listed once.
    Case cases[] = {
        {"leaf", leaf(UPNP_CDS_SC_DERIVED_FROM, "upnp:class", "object.item.audioItem"), {"a", "c"}},
        {"and",
         new UpnpCdsSearchCriteria(UPNP_CDS_SC_AND,
                                   leaf(UPNP_CDS_SC_DERIVED_FROM, "upnp:class", "object.item.audioItem"),
                                   leaf(UPNP_CDS_SC_CONTAINS, "dc:title", "mm")),
         {"c"}},
        {"and with an empty side",
         new UpnpCdsSearchCriteria(UPNP_CDS_SC_AND, leaf(UPNP_CDS_SC_EQ, "dc:title", "none"),
                                   leaf(UPNP_CDS_SC_CONTAINS, "dc:title", "a")),
         {}},
        {"or without duplicates",
         new UpnpCdsSearchCriteria(UPNP_CDS_SC_OR, leaf(UPNP_CDS_SC_CONTAINS, "dc:title", "a"),
                                   leaf(UPNP_CDS_SC_EQ, "@id", "b")),
         {"a", "b", "c"}},
        {"or with an empty side",
         new UpnpCdsSearchCriteria(UPNP_CDS_SC_OR, leaf(UPNP_CDS_SC_EQ, "dc:title", "none"),
                                   leaf(UPNP_CDS_SC_EQ, "@id", "b")),
         {"b"}},
    };
    for (Case& c : cases) {
        Search search;
        std::unique_ptr<ObjectListHandle> result(search.calc(c.tree, &list));
        std::vector<std::string> ids;
        // A search without hits may give no handle or an empty one; both end up as an empty id
        // list.
        for (uint32_t i = 0; result && i < result->Size(); ++i) {
            ids.push_back(result->GetObject(i)->m_properties->SearchExists("@id"));
        }
        EXPECT_EQ(ids, c.ids) << c.name;
        // Only the top node is deleted here, though the "and" and "or" trees have children made
        // with new.
        delete c.tree;
    }
    // The result handles of the loop are gone by now, so nothing refers to the objects when the
    // list is emptied.
    list.Clean();
}

} // namespace
