// Browse over the scripted database: argument checks, the result window and its totals, the
// mandatory properties, resources as content URLs (per address with ALLIP), the DTCP
// parameters, and every database code with the records and handles it leaves behind.
#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <string>

#include "PirlRecordingDeviceSpec.h"
#include "PirlScriptedMsDb.h"
#include "PirlTestCdsActions.h"
#include "VaskImsStatus.h"
#include "vaskImsSpec.h"

namespace
{

// SetUp builds a small object tree in the scripted database, Browse() runs one action and keeps
// its outputs in the members, and TearDown checks that no record or database handle outlived the
// test. A new test that goes through Browse() gets the failure checks and the leak checks without
// further code.
class CdsBrowseTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The maximum of 3 lies below the five tracks added further down, so a request for all
        // children of "music" is cut by the limit and not by the end of the list.
        spec_.m_maxResults = 3;
        ASSERT_NE(nullptr, vaskImsSpec::GetInstance(&spec_));
        browse_.reset(new PirlTestCdsBrowse(&factory_, &db_));
        // Init has to succeed before DoBrowse is used; an object without it answers every request
        // as "cannot process", as ArgumentsAreCheckedFirst shows.
        ASSERT_EQ(0, browse_->Init());
        // The fields are id, parent id, title, class and restricted, in that order. The tests look
        // for them again as id, parentID, dc:title, upnp:class and restricted in the DIDL text.
        db_.AddObject({"0", "-1", "Root", "object.container", "1"});
        db_.AddObject({"music", "0", "Music", "object.container.storageFolder", "1"});
        db_.AddObject({"empty", "0", "Empty", "object.container", "1"});
        for (int i = 0; i < 5; ++i) {
            std::string id = "t" + std::to_string(i);
            db_.AddObject(
                {id, "music", "Track " + std::to_string(i), "object.item.audioItem.musicTrack", "0"});
            db_.AddResource(id, {"/media/" + id + ".mp3", "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3"});
        }
    }
    void TearDown() override
    {
        // The last result goes before the counters are read, and the counters are members of
        // browse_, so browse_ can only be reset after them.
        result_.reset();
        EXPECT_EQ(0, browse_->m_objects);
        EXPECT_EQ(0, browse_->m_resources);
        // The two totals run over the whole test, so a handle left open by an early failing call
        // still shows here, even when later calls succeed.
        for (auto kind : {PirlScriptedMsDb::OBJECT_HANDLE, PirlScriptedMsDb::RESOURCE_HANDLE}) {
            EXPECT_EQ(db_.Obtained(kind), db_.Released(kind)) << "handle kind " << kind;
        }
        browse_.reset();
        vaskImsSpec::DeleteInstance();
    }
    int Browse(const char* id, int flag, unsigned start, unsigned count, const char* filter = "*",
               const VaskImsNwAddress* addresses = nullptr, unsigned addressCount = 0)
    {
        UpnpCdsResult* result = nullptr;
        // 99 is a value the action must overwrite: the update id is expected to be 0 after a
        // success and after a failure alike.
        updateId_ = 99;
        int rc = browse_->DoBrowse(id, flag, filter, start, count, "", "10.0.0.1", addresses, addressCount,
                                   &result, &returned_, &total_, &updateId_);
        // The caller owns the returned document. Taking it over before the checks frees it on
        // every path and drops the document of the previous call.
        result_.reset(result);
        EXPECT_EQ(0u, updateId_);
        // returned_ and total_ still hold the numbers of the previous call on entry, so finding
        // zero here means that the failing action reset them itself.
        if (rc != 0) {
            EXPECT_EQ(nullptr, result);
            EXPECT_EQ(0u, returned_);
            EXPECT_EQ(0u, total_);
        }
        return rc;
    }

    PirlRecordingDeviceSpec spec_;
    PirlScriptedMsDb db_;
    PirlTestCdsActionFactory factory_;
    // browse_ holds pointers to factory_ and db_. Members are destroyed in reverse order, so it
    // must stay declared after both.
    std::unique_ptr<PirlTestCdsBrowse> browse_;
    std::unique_ptr<UpnpCdsResult> result_;
    unsigned returned_ = 0, total_ = 0, updateId_ = 0;
};

TEST_F(CdsBrowseTest, ArgumentsAreCheckedFirst)
{
    EXPECT_EQ(IMS_CDS_ERR_NO_SUCH_OBJECT, Browse("-1", VaskImsCdsBrowse::BROWSE_METADATA, 0, 0));
    EXPECT_EQ(IMS_CDS_ERR_NO_SUCH_OBJECT, Browse("-1", VaskImsCdsBrowse::BROWSE_DIRECT_CHILDREN, 0, 0));
    // Metadata describes a single object, so a start index other than 0 is an argument error even
    // though t1 exists.
    EXPECT_EQ(IMS_CDS_ERR_INVALID_ARGS, Browse("t1", VaskImsCdsBrowse::BROWSE_METADATA, 3, 0));
    EXPECT_EQ(IMS_CDS_ERR_INVALID_ARGS, Browse("music", 2, 0, 0));
    EXPECT_EQ(IMS_CDS_ERR_NO_SUCH_OBJECT, Browse("nothing", VaskImsCdsBrowse::BROWSE_METADATA, 0, 0));
    // None of the requests above got as far as asking for an object handle, the first database
    // step of a children browse.
    EXPECT_EQ(0, db_.Calls("GetObjectHandle"));

    // This object is built like the fixture's, but without Init. The request itself is valid, so
    // the refusal can only come from the missing initialisation.
    PirlTestCdsBrowse uninitialised(&factory_, &db_);
    UpnpCdsResult* result = nullptr;
    unsigned a = 1, b = 1, c = 1;
    EXPECT_EQ(IMS_CDS_ERR_CANNOT_PROCESS,
              uninitialised.DoBrowse("music", 1, "*", 0, 0, "", "h", nullptr, 0, &result, &a, &b, &c));
    EXPECT_EQ(nullptr, result);
}

TEST_F(CdsBrowseTest, MetadataHasTheMandatoryPropertiesInOrderAndContentUrls)
{
    ASSERT_EQ(0, Browse("t2", VaskImsCdsBrowse::BROWSE_METADATA, 0, 0));
    EXPECT_EQ(1u, returned_);
    EXPECT_EQ(1u, total_);
    std::string text = PirlDidlText(result_.get());
    size_t id = text.find("id=\"t2\""), restricted = text.find("restricted=\"0\""),
           parent = text.find("parentID=\"music\""), title = text.find("<dc:title>Track 2</dc:title>"),
           cls = text.find("<upnp:class>object.item.audioItem.musicTrack</upnp:class>");
    // A failed find gives npos, the largest size_t, which would satisfy the "less than" checks
    // below when it stands on the right. Presence therefore has to be asserted before order.
    ASSERT_NE(std::string::npos, id) << text;
    ASSERT_NE(std::string::npos, restricted) << text;
    ASSERT_NE(std::string::npos, parent) << text;
    ASSERT_NE(std::string::npos, title) << text;
    ASSERT_NE(std::string::npos, cls) << text;
    EXPECT_LT(id, restricted);
    EXPECT_LT(restricted, parent);
    EXPECT_LT(title, cls);

    // The text is parsed again so that the URL and the attributes are checked as belonging to the
    // same res element, which a plain text search could not show.
    std::unique_ptr<UpnpCdsResult> back = PirlDidlReadBack(result_.get());
    ASSERT_EQ(0, back->Status());
    ASSERT_EQ(1, back->GetCount());
    UpnpCdsObject* object = back->GetObject(0);
    EXPECT_EQ("http://10.0.0.1:50002/media/t2.mp3", PirlOr(object->GetPropertyValue("res", 0)));
    EXPECT_EQ("http-get:*:audio/mpeg:DLNA.ORG_PN=MP3",
              PirlOr(object->GetPropertyAttributeValue("res", "protocolInfo", 0)));
    EXPECT_EQ("42", PirlOr(object->GetPropertyAttributeValue("res", "size", 0)));
}

TEST_F(CdsBrowseTest, EmptyValuesAreLeftOut)
{
    // Parent, title and restricted are empty and no resource is added. The checks below are plain
    // substring searches, so the id and class used here must not contain any of the searched
    // words.
    db_.AddObject({"bare", "", "", "object.item", ""});
    ASSERT_EQ(0, Browse("bare", VaskImsCdsBrowse::BROWSE_METADATA, 0, 0));
    std::string text = PirlDidlText(result_.get());
    EXPECT_EQ(std::string::npos, text.find("parentID")) << text;
    EXPECT_EQ(std::string::npos, text.find("restricted")) << text;
    EXPECT_EQ(std::string::npos, text.find("dc:title")) << text;
    EXPECT_EQ(std::string::npos, text.find("<res")) << text;
}

TEST_F(CdsBrowseTest, ChildrenWindowsAndTotals)
{
    struct Case {
        const char* id;
        unsigned start, count;
        int rc;
        unsigned returned, total;
        const char* firstId; // null: no object
    };
    // The number returned is the smaller of the allowed count and what is left after start. With 5
    // tracks, start 4 and count 3 leave 1; start 9 leaves 0. The total stays 5 in both cases, so a
    // client can tell a window past the end from an empty container.
    const Case cases[] = {
        {"music", 0, 0, 0, 3, 5, "t0"},    // 0 asks for the result maximum (3)
        {"music", 0, 10, 0, 3, 5, "t0"},   // more than the maximum is cut to it
        {"music", 1, 2, 0, 2, 5, "t1"},    //
        {"music", 4, 3, 0, 1, 5, "t4"},    // the last page is short
        {"music", 5, 2, 0, 0, 5, nullptr}, // at the end: empty, the real total
        {"music", 9, 2, 0, 0, 5, nullptr}, // past the end
        {"empty", 0, 0, 0, 0, 0, nullptr}, // an empty container
        {"t1", 0, 0, 0, 0, 0, nullptr},    // an item has no children here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " from " + std::to_string(c.start));
        ASSERT_EQ(c.rc, Browse(c.id, VaskImsCdsBrowse::BROWSE_DIRECT_CHILDREN, c.start, c.count));
        EXPECT_EQ(c.returned, returned_);
        EXPECT_EQ(c.total, total_);
        // An empty page is still a success with a complete DIDL-Lite document, never a null
        // result.
        ASSERT_NE(nullptr, result_);
        std::string text = PirlDidlText(result_.get());
        EXPECT_NE(std::string::npos, text.find("<DIDL-Lite")) << text;
        std::unique_ptr<UpnpCdsResult> back = PirlDidlReadBack(result_.get());
        ASSERT_EQ(0, back->Status()) << text;
        ASSERT_EQ(static_cast<int>(c.returned), back->GetCount());
        // An empty page has no object at index 0, so the id is only read where the row names one.
        if (c.firstId != nullptr) {
            EXPECT_STREQ(c.firstId, back->GetObject(0)->GetAttributeValue("id"));
        }
    }
}

TEST_F(CdsBrowseTest, AHandleWithObjectsThatYieldsNoneFails)
{
    // The last argument limits the injected code to one call. The container reports five children,
    // but the first step already ends the list, and that contradiction is answered as a failure
    // and not as an empty page.
    db_.InjectResult("GetNextObject", MDB_END_OF_LIST, 1);
    EXPECT_EQ(IMS_CDS_ERR_CANNOT_PROCESS, Browse("music", VaskImsCdsBrowse::BROWSE_DIRECT_CHILDREN, 0, 0));
    // A list that ends early after objects is a short page.
    db_.InjectResult("GetNextObject", MDB_ERR_ITERATION, -1);
    // With -1 the code stays in force for every later call. It strikes at the first step, so again
    // no object is read and the answer is the same.
    EXPECT_EQ(IMS_CDS_ERR_CANNOT_PROCESS, Browse("music", VaskImsCdsBrowse::BROWSE_DIRECT_CHILDREN, 0, 0));
}

TEST_F(CdsBrowseTest, AllIpGivesOneResPerAddressAndAnEmptyPathAnEmptyRes)
{
    // The address entries are filled from writable arrays here, and these must live as long as the
    // address list that points to them.
    char ip1[] = "192.168.1.5", ip2[] = "10.1.2.3";
    VaskImsNwAddress addresses[] = {{ip1, nullptr, 50002}, {ip2, nullptr, 50002}};
    db_.AddObject({"live", "0", "Live", "object.item.videoItem", "1"});
    db_.AddResource("live", {"", "http-get:*:video/mpeg:*"});
    db_.AddResource("live", {"/v/live.ts", "http-get:*:video/mpeg:*"});

    // Two resources times two addresses give four res elements, grouped by resource: first both
    // for the empty path, then both for live.ts. The empty path yields an empty value for each
    // address, but its protocolInfo is kept.
    ASSERT_EQ(0, Browse("live", VaskImsCdsBrowse::BROWSE_METADATA, 0, 0, "dc:title,ALLIP", addresses, 2));
    std::unique_ptr<UpnpCdsResult> back = PirlDidlReadBack(result_.get());
    ASSERT_EQ(1, back->GetCount());
    UpnpCdsObject* object = back->GetObject(0);
    ASSERT_EQ(4u, object->GetPropertyCountByName("res"));
    const char* expected[] = {"", "", "http://192.168.1.5:50002/v/live.ts",
                              "http://10.1.2.3:50002/v/live.ts"};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(expected[i], PirlOr(object->GetPropertyValue("res", i)));
        EXPECT_EQ("http-get:*:video/mpeg:*",
                  PirlOr(object->GetPropertyAttributeValue("res", "protocolInfo", i)));
    }

    // Without ALLIP (and with an empty filter, which lists nothing) the request's host only.
    for (const char* filter : {"*", ""}) {
        // The address list is still passed, so it is the filter alone that decides whether it is
        // used. Index 1 is live.ts, because the resource with the empty path keeps its place at
        // index 0.
        ASSERT_EQ(0, Browse("live", VaskImsCdsBrowse::BROWSE_METADATA, 0, 0, filter, addresses, 2));
        back = PirlDidlReadBack(result_.get());
        // The object has to be fetched again, as the earlier pointer came from the document that
        // the line above replaced.
        object = back->GetObject(0);
        ASSERT_EQ(2u, object->GetPropertyCountByName("res"));
        EXPECT_EQ("http://10.0.0.1:50002/v/live.ts", PirlOr(object->GetPropertyValue("res", 1)));
    }
}

// This test does not use the fixture, so it sets up the spec instance with DTCP switched on and
// has to delete it itself at the end.
TEST(CdsBrowseDtcpTest, HostAndPortGoIntoTheContentFormatOnce)
{
    PirlRecordingDeviceSpec spec;
    spec.m_dtcp = true;
    spec.m_dtcpPort = 8999;
    ASSERT_NE(nullptr, vaskImsSpec::GetInstance(&spec));
    struct Case {
        const char* in;
        const char* out;
    };
    // Host and port go in directly after "application/x-dtcp1;", ahead of the parameters already
    // there. This needs that text, semicolon included, in the third field; all other values are
    // copied unchanged and also return 0.
    const Case cases[] = {
        {"http-get:*:application/x-dtcp1;CONTENTFORMAT=video/mpeg:DLNA.ORG_PN=MPEG_TS_SD",
         "http-get:*:application/x-dtcp1;DTCP1HOST=10.0.0.1;DTCP1PORT=8999;CONTENTFORMAT=video/mpeg:"
         "DLNA.ORG_PN=MPEG_TS_SD"},
        // Already named: unchanged.
        {"http-get:*:application/x-dtcp1;DTCP1HOST=1.2.3.4;DTCP1PORT=1;CONTENTFORMAT=video/mpeg:*",
         "http-get:*:application/x-dtcp1;DTCP1HOST=1.2.3.4;DTCP1PORT=1;CONTENTFORMAT=video/mpeg:*"},
        // A bare content format has no parameter list to extend; the fourth field stays whole.
        {"http-get:*:application/x-dtcp1:DLNA.ORG_PN=MPEG_TS_SD",
         "http-get:*:application/x-dtcp1:DLNA.ORG_PN=MPEG_TS_SD"},
        {"http-get:*:video/mpeg:*", "http-get:*:video/mpeg:*"},
        // The text only in the fourth field is not a DTCP content format.
        {"http-get:*:video/mpeg:X=application/x-dtcp1;", "http-get:*:video/mpeg:X=application/x-dtcp1;"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char out[VaskImsCdsBrowse::PROTOCOL_INFO_SIZE];
        EXPECT_EQ(0, VaskImsCdsBrowse::createDtcp1PInfo(c.in, "10.0.0.1", out, sizeof out)) << c.in;
        EXPECT_STREQ(c.out, out);
    }
    // The parameters must fit with the whole value.
    std::string longValue =
        "http-get:*:application/x-dtcp1;CONTENTFORMAT=video/mpeg:" + std::string(990, 'A');
    // The prefix has 56 characters and the filler 990, which makes 1046 before the host and port
    // parameters add another 34. The call must report the lack of room instead of handing out a
    // shortened value.
    char out[VaskImsCdsBrowse::PROTOCOL_INFO_SIZE];
    EXPECT_EQ(VASK_ERR_NO_MEMORY,
              VaskImsCdsBrowse::createDtcp1PInfo(longValue.c_str(), "10.0.0.1", out, sizeof out));

    // The switch is changed on the spec object already given to GetInstance and takes effect at
    // once, so the value is read from this object at each call. With DTCP off, a value that would
    // be extended stays as it is.
    spec.m_dtcp = false;
    const char* dtcp = "http-get:*:application/x-dtcp1;CONTENTFORMAT=video/mpeg:*";
    EXPECT_EQ(0, VaskImsCdsBrowse::createDtcp1PInfo(dtcp, "10.0.0.1", out, sizeof out));
    EXPECT_STREQ(dtcp, out);
    // The instance works on the local spec, so it must be deleted before that goes out of scope.
    vaskImsSpec::DeleteInstance();
}

TEST_F(CdsBrowseTest, DatabaseCodesBecomeUpnpCodesAndEverythingIsReleased)
{
    struct Case {
        const char* operation;
        int dbCode;
        int flag;
        int rc;
    };
    const int meta = VaskImsCdsBrowse::BROWSE_METADATA, children = VaskImsCdsBrowse::BROWSE_DIRECT_CHILDREN;
    // The same database code can map differently by step. A missing object is 701 when the browse
    // starts but 720 in the middle of a list, and a missing container is 720 for metadata but 402
    // for the object handle. Bad sort criteria become 709 only for children, since sorting means
    // nothing for a single object.
    const Case cases[] = {
        {"BrowseMetaData", MDB_ERR_INVALID, meta, 402},
        {"BrowseMetaData", MDB_ERR_NO_SUCH_OBJECT, meta, 701},
        {"BrowseMetaData", MDB_ERR_NO_SUCH_CONTAINER, meta, 720},
        {"BrowseMetaData", MDB_PARTIAL, meta, 720},
        {"BrowseMetaData", MDB_ERR_BAD_SORT_CRITERIA, meta, 720},
        {"BrowseMetaData", MDB_ERR_FAILURE, meta, 720},
        {"GetObjectHandle", MDB_ERR_INVALID, children, 402},
        {"GetObjectHandle", MDB_ERR_NO_SUCH_OBJECT, children, 701},
        {"GetObjectHandle", MDB_ERR_NO_SUCH_CONTAINER, children, 402},
        {"GetObjectHandle", MDB_ERR_BAD_SORT_CRITERIA, children, 709},
        {"GetObjectHandle", MDB_ERR_FAILURE, children, 720},
        {"GetObjectHandle", MDB_ERR_UNAVAILABLE, children, 720},
        {"GetNextObject", MDB_ERR_INVALID, children, 402},
        {"GetNextObject", MDB_ERR_FAILURE, children, 720},
        {"GetNextObject", MDB_ERR_NO_SUCH_OBJECT, children, 720},
        {"GetNextObject", MDB_ERR_UNAVAILABLE, children, 720}, // ends at once: no object at all
        {"GetResourceHandle", MDB_ERR_INVALID, children, 402},
        {"GetResourceHandle", MDB_ERR_NO_SUCH_CONTAINER, children, 720},
        {"GetResourceHandle", MDB_PARTIAL, meta, 720},
        {"GetResourceHandle", MDB_ERR_FAILURE, meta, 720},
        {"GetNextResource", MDB_ERR_INVALID, meta, 402},
        {"GetNextResource", MDB_ERR_FAILURE, children, 720},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + std::to_string(c.dbCode));
        // The code stays in force for the whole request, so it has to be cleared after the call or
        // it would leak into the next row.
        db_.InjectResult(c.operation, c.dbCode, -1);
        // Metadata rows browse an item with one resource, children rows a container, so each
        // injected step is really reached.
        EXPECT_EQ(c.rc, Browse(c.flag == meta ? "t1" : "music", c.flag, 0, 0));
        db_.InjectResult(c.operation, 0, 0);
        EXPECT_EQ(0, browse_->m_objects);
        EXPECT_EQ(0, browse_->m_resources);
        // Checking after every row ties a leak to its row. A failing GetNextResource under a
        // children browse is the deepest case: an object handle and a resource handle are both
        // open at that moment.
        for (auto kind : {PirlScriptedMsDb::OBJECT_HANDLE, PirlScriptedMsDb::RESOURCE_HANDLE}) {
            EXPECT_EQ(db_.Obtained(kind), db_.Released(kind));
        }
    }
    // No such object from the resource handle is an object without resources.
    db_.InjectResult("GetResourceHandle", MDB_ERR_NO_SUCH_OBJECT, -1);
    ASSERT_EQ(0, Browse("t1", meta, 0, 0));
    EXPECT_EQ(std::string::npos, PirlDidlText(result_.get()).find("<res"));
    // An accepted partial handle walks as usual.
    db_.InjectResult("GetResourceHandle", 0, 0);
    EXPECT_EQ(0, Browse("music", children, 0, 0));
}

TEST_F(CdsBrowseTest, HookAndRecordFailuresFailTheAction)
{
    struct Case {
        // A pointer to a bool member lets the table name the switch to turn on; the loop applies
        // it to browse_ with ->*.
        bool PirlTestCdsBrowse::*flag;
        int rc;
    };
    const Case cases[] = {
        {&PirlTestCdsBrowse::m_failObjectHook, IMS_CDS_ERR_CANNOT_PROCESS},
        {&PirlTestCdsBrowse::m_failResHook, IMS_CDS_ERR_CANNOT_PROCESS},
        {&PirlTestCdsBrowse::m_failCreate, IMS_CDS_ERR_CANNOT_PROCESS},
    };
    for (const Case& c : cases) {
        browse_.get()->*c.flag = true;
        EXPECT_EQ(c.rc, Browse("t1", VaskImsCdsBrowse::BROWSE_METADATA, 0, 0));
        EXPECT_EQ(c.rc, Browse("music", VaskImsCdsBrowse::BROWSE_DIRECT_CHILDREN, 0, 0));
        // The switches stay set until cleared, so without this the next row would fail for the
        // reason of the one before.
        browse_.get()->*c.flag = false;
    }
    // This setting is not put back. gtest builds a new fixture for each test, so db_ and its
    // settings end with this one.
    db_.SetParts(true, false, true);
    EXPECT_EQ(IMS_CDS_ERR_CANNOT_PROCESS, Browse("t1", VaskImsCdsBrowse::BROWSE_METADATA, 0, 0));
    EXPECT_EQ(IMS_CDS_ERR_CANNOT_PROCESS, Browse("music", VaskImsCdsBrowse::BROWSE_DIRECT_CHILDREN, 0, 0));
}

} // namespace
