// The hosted AV action handlers driven directly: argument rules, the Filter through to the
// Result, out-lists that fail half-way, the defaults of the three services, the per-type
// registries and the answers that must be cut to fit the SOAP response.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AvServiceTestSupport.h"
#include "DidlFixture.h"
#include "UpnpAvStatus.h"
#include "UpnpConnectionManager.h"
#include "UpnpDev.h"
#include "UpnpXScheduledRecording.h"
#include "upnpAvDevArgs.h"
#include "upnpCdsActions.h"
#include "upnpCmsActions.h"
#include "upnpXSrsActions.h"

using namespace avsvc;

namespace
{

// The services bind their callbacks in an initialised (not started) device stack.
class AvHandlers : public ::testing::Test
{
  protected:
    // The stack must be initialised before a test constructs its first service. If the assertion
    // fails, gtest skips the test body but still runs TearDown.
    void SetUp() override
    {
        UpnpAddress address{"127.0.0.1", 47990};
        ASSERT_EQ(0, UpnpDevInit(&address, 1, nullptr));
    }
    // Runs after the test body has returned, so the services and handlers that were its locals are
    // already destroyed when the stack is finished.
    void TearDown() override { UpnpDevFinish(); }
};

// The outcome of one DoAction call, holding copies only. rc starts at -1 so that it cannot pass
// for the success value 0. outCount is the raw number of slots the handler reported and can exceed
// out.size(), as in the cut CreateObject answer with two slots of which one is filled.
struct Call {
    int rc = -1;
    std::map<std::string, std::string> out;
    int outCount = 0;
};

// Turns the pairs into the handler's argument array, calls DoAction directly, copies the out-list
// and frees it. The array borrows the strings of the pairs, so they have to stay unchanged until
// DoAction returns.
Call Invoke(UpnpDevAction& action, const Pairs& in)
{
    std::vector<Arguments> args;
    for (const auto& p : in) {
        args.push_back({const_cast<char*>(p.first.c_str()), const_cast<char*>(p.second.c_str())});
    }
    Call c;
    Arguments** out = nullptr;
    // Without pairs the handler gets a count of 0 and an explicit null pointer, since data() of an
    // empty vector may or may not be null.
    c.rc = action.DoAction(static_cast<int>(args.size()), args.empty() ? nullptr : args.data(), &c.outCount,
                           &out);
    // Done whatever rc says, because a failing handler can leave a half-built list behind. The
    // copy comes first, as the strings are gone after FreeOut.
    c.out = ToMap(c.outCount, out);
    FreeOut(c.outCount, out);
    return c;
}

// A complete request whose default values are accepted, so a test overrides just the value it is
// about. The order matters to BrowseArgumentRules, which drops SortCriteria as the last element
// and inserts an unknown name at index 2.
Pairs BrowseArgs(const char* flag = "BrowseDirectChildren", const char* start = "0", const char* count = "10",
                 const char* filter = "*", const char* sort = "")
{
    return {{"ObjectID", "0"},        {"BrowseFlag", flag},      {"Filter", filter},
            {"StartingIndex", start}, {"RequestedCount", count}, {"SortCriteria", sort}};
}

// A music track with properties of both kinds the Filter test needs: dc:title and upnp:class stay
// under an empty Filter, while dc:creator and the protocolInfo of res are dropped. The makers pass
// the object straight to AddObject and do not delete it. They also pass temporary strings, so the
// object must not keep the two c_str() pointers.
UpnpCdsObject* Track(const std::string& id, const std::string& title)
{
    return didltest::makeObject(
        {{"id", id.c_str()}, {"parentID", "0"}, {"restricted", "1"}},
        {{"dc:title", title.c_str(), {}},
         {"upnp:class", "object.item.audioItem.musicTrack", {}},
         {"dc:creator", "Someone", {}},
         {"res", "http://10.0.0.1/a.mp3", {{"protocolInfo", "http-get:*:audio/mpeg:*"}}}});
}

// Each row sends one argument list and states the return code plus, for accepted rows, the numbers
// the service must have received. A missing, repeated or unknown value among the names and the
// flag gives 402; a number that cannot be used gives 600.
TEST_F(AvHandlers, BrowseArgumentRules)
{
    TestCds service;
    ASSERT_TRUE(service.IsReady());
    upnpCdsBrowse browse(&service);
    Pairs twice = BrowseArgs();
    twice.push_back({"ObjectID", "1"});
    Pairs noSort = BrowseArgs();
    // Removes SortCriteria, the last pair. Absent is refused with 402, while present but empty is
    // accepted and means no sort.
    noSort.pop_back();
    Pairs extra = BrowseArgs();
    // Foo lands between BrowseFlag and Filter, so a handler that took arguments by position would
    // misread the four that follow.
    extra.insert(extra.begin() + 2, {"Foo", "bar"});
    struct Case {
        const char* what;
        Pairs in;
        int rc;
        uint32_t start;
        uint32_t count;
    };
    // The numeric rows sit on the edges of an unsigned 32-bit value: 4294967295 is accepted and
    // must arrive unchanged, 4294967296 is one more and must give 600 and not wrap to 0. A leading
    // space is skipped, so " 5" arrives as 5, but a trailing letter as in "12a" spoils the number.
    const Case cases[] = {
        {"leading space, largest count", BrowseArgs("BrowseDirectChildren", " 5", "4294967295"), 0, 5,
         4294967295u},
        {"metadata", BrowseArgs("BrowseMetadata"), 0, 0, 10},
        {"flag in lower case", BrowseArgs("browsemetadata"), 402, 0, 0},
        {"negative index", BrowseArgs("BrowseMetadata", "-1"), 600, 0, 0},
        {"trailing letter", BrowseArgs("BrowseMetadata", "12a"), 600, 0, 0},
        {"empty index", BrowseArgs("BrowseMetadata", ""), 600, 0, 0},
        {"count past u32", BrowseArgs("BrowseMetadata", "0", "4294967296"), 600, 0, 0},
        {"no SortCriteria", noSort, 402, 0, 0},
        {"ObjectID twice", twice, 402, 0, 0},
        {"no argument", {}, 402, 0, 0},
        {"extra Foo ignored", extra, 0, 0, 10},
    };
    for (const Case& c : cases) {
        // Taken anew for each row, so the check below sees this call alone: one more browse after
        // a success, none after a refusal. That proves bad arguments are stopped before the
        // service is called.
        int before = service.browses.load();
        Call call = Invoke(browse, c.in);
        EXPECT_EQ(c.rc, call.rc) << c.what;
        EXPECT_EQ(c.rc == 0 ? before + 1 : before, service.browses.load()) << c.what;
        if (c.rc == 0) {
            // Read only after a success, because a refused row does not reach the service and has
            // no query of its own.
            Query q = service.Last();
            EXPECT_EQ(c.start, q.startingIndex) << c.what;
            EXPECT_EQ(c.count, q.requestedCount) << c.what;
            // An empty SortCriteria is one empty element: no sort.
            EXPECT_EQ(1, q.sortCount) << c.what;
            EXPECT_EQ("", q.sortFirst) << c.what;
            // The default: an empty document and three zero counters.
            EXPECT_EQ(std::string(UpnpCdsResult::HEADER) + UpnpCdsResult::FOOTER, call.out["Result"])
                << c.what;
            EXPECT_EQ("0", call.out["NumberReturned"]);
            EXPECT_EQ("0", call.out["TotalMatches"]);
            EXPECT_EQ("0", call.out["UpdateID"]);
        } else {
            // The arguments are checked before the first out-record is made, so a refusal leaves
            // no slots at all, unlike a failure while the answer is being built.
            EXPECT_EQ(0, call.outCount) << c.what;
        }
    }
}

// Runs the handlers of two services through one table by way of the common UpnpDevAction pointer.
// It covers default answers, the refusals of defaults, and argument errors that must be found
// before the default is reached.
TEST_F(AvHandlers, ConnectionManagerAndOtherActions)
{
    TestCds cds;
    ASSERT_EQ(0, cds.GetConstructionResult());
    UpnpConnectionManager cms(UpnpConnectionManager::m_CONTROL_URL, UpnpConnectionManager::m_EVENT_SUB_URL);
    ASSERT_TRUE(cms.IsReady());
    // Gives the source list a recognisable value so that GetProtocolInfo can be seen to read the
    // state variable. The sink is left alone and has to come back empty.
    ASSERT_EQ(0, cms.GetStateVariable()->InitValue(UpnpConnectionManager::SOURCE_PROTOCOL_INFO,
                                                   "http-get:*:audio/mpeg:*,http-get:*:video/mp4:*"));
    // The handlers are built on a pointer to their service, so they are declared after cds and cms
    // and are destroyed before them.
    upnpCdsGetSearchCapabilities searchCaps(&cds);
    upnpCdsGetSystemUpdateID systemUpdateId(&cds);
    upnpCdsSearch search(&cds);
    upnpCdsDestroyObject destroy(&cds);
    upnpCmsGetProtocolInfo protocolInfo(&cms);
    upnpCmsGetCurrentConnectionIDs ids(&cms);
    upnpCmsGetCurrentConnectionInfo info(&cms);
    upnpCmsPrepareForConnection prepare(&cms);
    upnpCmsConnectionComplete complete(&cms);
    const Pairs prepareArgs = {{"RemoteProtocolInfo", "http-get:*:*:*"},
                               {"PeerConnectionManager", "uuid:x/CM"},
                               {"PeerConnectionID", "-1"},
                               {"Direction", "Output"}};
    // Each bad variant changes one value of the accepted list, so only that value can cause the
    // 402. The variants use fixed indexes, 3 for Direction and 2 for PeerConnectionID, and must
    // follow any reordering of prepareArgs.
    Pairs prepareLower = prepareArgs;
    prepareLower[3].second = "output";
    Pairs prepareBadPeer = prepareArgs;
    prepareBadPeer[2].second = "1x";
    struct Case {
        const char* what;
        UpnpDevAction* action;
        Pairs in;
        int rc;
        Pairs expected; // out-values checked
    };
    // The ConnectionID rows separate two failures. Text that is no signed 32-bit number gives 402,
    // including 2147483648, which is one past the largest; a number that parses but belongs to no
    // connection, such as 1, gives 706. GetSearchCapabilities takes no arguments, so even a
    // repeated name does not disturb it.
    const Case cases[] = {
        {"capabilities ignore arguments",
         &searchCaps,
         {{"Junk", "1"}, {"Junk", "2"}},
         0,
         {{"SearchCaps", ""}}},
        {"system update ID", &systemUpdateId, {}, 0, {{"Id", "0"}}},
        {"search default",
         &search,
         {{"ContainerID", "0"},
          {"SearchCriteria", "*"},
          {"Filter", "*"},
          {"StartingIndex", "0"},
          {"RequestedCount", "0"},
          {"SortCriteria", ""}},
         401,
         {}},
        {"destroy default", &destroy, {{"ObjectID", "5"}}, UPNP_AV_DEV_ERR_NOT_IMPLEMENTED, {}},
        {"protocol info from the variables",
         &protocolInfo,
         {},
         0,
         {{"Source", "http-get:*:audio/mpeg:*,http-get:*:video/mp4:*"}, {"Sink", ""}}},
        {"connection IDs", &ids, {}, 0, {{"ConnectionIDs", "0"}}},
        {"connection ID not a number", &info, {{"ConnectionID", "abc"}}, 402, {}},
        {"connection ID empty", &info, {{"ConnectionID", ""}}, 402, {}},
        {"connection ID past i32", &info, {{"ConnectionID", "2147483648"}}, 402, {}},
        {"unknown connection", &info, {{"ConnectionID", "1"}}, 706, {}},
        {"connection 0",
         &info,
         {{"ConnectionID", "0"}},
         0,
         {{"RcsID", "-1"},
          {"AVTransportID", "-1"},
          {"ProtocolInfo", ""},
          {"PeerConnectionManager", ""},
          {"PeerConnectionID", "-1"},
          {"Direction", "Output"},
          {"Status", "Unknown"}}},
        {"direction in lower case", &prepare, prepareLower, 402, {}},
        {"peer ID not a number", &prepare, prepareBadPeer, 402, {}},
        {"prepare default", &prepare, prepareArgs, UPNP_AV_DEV_ERR_NOT_IMPLEMENTED, {}},
        {"complete without ID", &complete, {{"Other", "1"}}, 402, {}},
    };
    for (const Case& c : cases) {
        Call call = Invoke(*c.action, c.in);
        EXPECT_EQ(c.rc, call.rc) << c.what;
        for (const auto& e : c.expected) {
            EXPECT_EQ(e.second, call.out[e.first]) << c.what << ": " << e.first;
        }
        // The row lists the full set of out-values of a success, so a name the handler returned
        // beyond them makes the map larger and fails here.
        if (c.rc == 0) {
            EXPECT_EQ(c.expected.size(), call.out.size()) << c.what;
        }
    }
}

// Browses the same object twice, once with Filter "*" and once with an empty Filter, and compares
// which properties are written.
TEST_F(AvHandlers, FilterReachesTheResult)
{
    TestCds service;
    // The maker runs for each Browse and hands over a new UpnpCdsResult, which the test does not
    // delete. The counters 1, 7 and 3 all differ, so a mix-up between NumberReturned, TotalMatches
    // and UpdateID would show.
    service.SetMaker([](const Query&, UpnpCdsResult** result, uint32_t* nr, uint32_t* tm, uint32_t* uid) {
        *result = new UpnpCdsResult(1);
        (*result)->AddObject(Track("t1", "Title <&>"));
        *nr = 1;
        *tm = 7;
        *uid = 3;
        return 0;
    });
    upnpCdsBrowse browse(&service);
    Call all = Invoke(browse, BrowseArgs("BrowseMetadata", "0", "0", "*"));
    ASSERT_EQ(0, all.rc);
    Call none = Invoke(browse, BrowseArgs("BrowseMetadata", "0", "0", ""));
    ASSERT_EQ(0, none.rc);
    // The Result is the plain document: the service escapes it once when it answers.
    EXPECT_NE(std::string::npos, all.out["Result"].find("<dc:title>Title &lt;&amp;&gt;</dc:title>"));
    EXPECT_NE(std::string::npos, all.out["Result"].find("<dc:creator>Someone</dc:creator>"));
    EXPECT_NE(std::string::npos, all.out["Result"].find("protocolInfo="));
    // An empty Filter still leaves the title and the class in the document; the creator and the
    // protocolInfo attribute go.
    EXPECT_NE(std::string::npos, none.out["Result"].find("<dc:title>Title &lt;&amp;&gt;</dc:title>"));
    EXPECT_NE(std::string::npos, none.out["Result"].find("upnp:class"));
    EXPECT_EQ(std::string::npos, none.out["Result"].find("dc:creator"));
    EXPECT_EQ(std::string::npos, none.out["Result"].find("protocolInfo="));
    EXPECT_EQ("1", all.out["NumberReturned"]);
    EXPECT_EQ("7", all.out["TotalMatches"]);
    EXPECT_EQ("3", all.out["UpdateID"]);
}

// A Do operation that succeeds without its document or text, and lists that fail after
// their first records: each is a failure, and nothing leaks or is freed twice.
TEST_F(AvHandlers, NullOutValuesAndHalfBuiltLists)
{
    TestCds service;
    upnpCdsBrowse browse(&service);
    upnpCdsCreateObject create(&service);
    // Reports success but supplies no document. The handler has nothing to write as Result and
    // must turn this into UPNP_AV_ERR_FAILED.
    service.SetMaker([](const Query&, UpnpCdsResult** result, uint32_t*, uint32_t*, uint32_t*) {
        *result = nullptr;
        return 0;
    });
    EXPECT_EQ(UPNP_AV_ERR_FAILED, Invoke(browse, BrowseArgs()).rc);
    // The reverse order of trouble: the id is missing although a document was allocated, so the
    // handler has to fail and still release the document.
    service.SetCreateMaker([](char** id, UpnpCdsResult** result) {
        *id = nullptr;
        *result = new UpnpCdsResult(0);
        return 0;
    });
    EXPECT_EQ(UPNP_AV_ERR_FAILED, Invoke(create, {{"ContainerID", "0"}, {"Elements", ""}}).rc);
    // The ObjectID record is made, then the Result does not fit.
    service.SetCreateMaker([](char** id, UpnpCdsResult** result) {
        *id = new char[4]{'n', 'e', 'w', '\0'};
        *result = new UpnpCdsResult(1);
        (*result)->AddObject(Track("big", std::string(210000, 'x')));
        return 0;
    });
    Call cut = Invoke(create, {{"ContainerID", "0"}, {"Elements", ""}});
    EXPECT_EQ(UPNP_AV_ERR_TRUNCATED, cut.rc);
    // Both slots are reported although only ObjectID was filled, so the map built from them has a
    // single entry. The list has to be released with its second slot unused.
    EXPECT_EQ(2, cut.outCount);
    EXPECT_EQ("new", cut.out["ObjectID"]);
    EXPECT_EQ(1u, cut.out.size());
}

// CreateObject does not refuse malformed Elements itself. It calls the service with the parse
// status and leaves the decision there, unlike the scheduled recording handlers, which answer 402.
TEST_F(AvHandlers, CreateObjectPassesABadElementsDocumentOn)
{
    TestCds service;
    upnpCdsCreateObject create(&service);
    struct Case {
        const char* elements;
        bool wellFormed;
        // Compared only for a well-formed row; the -1 of the malformed row is a filler.
        int count;
    };
    const Case cases[] = {
        {"<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\"><item id=\"\" "
         "parentID=\"0\" "
         "restricted=\"0\"><dc:title "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">A</dc:title></item></DIDL-Lite>",
         true, 1},
        {"<DIDL-Lite><item>", false, -1},
    };
    for (const Case& c : cases) {
        Call call = Invoke(create, {{"ContainerID", "0"}, {"Elements", c.elements}});
        EXPECT_EQ(401, call.rc) << c.elements; // the default refuses after it was called
        if (c.wellFormed) {
            EXPECT_EQ(0, service.createStatus.load());
            EXPECT_EQ(c.count, service.createCount.load());
        } else {
            // The first row left 0 here, so a non-zero status also shows that the service was
            // called again for the malformed document.
            EXPECT_NE(0, service.createStatus.load());
        }
    }
}

// Of the three default operations, creating a schedule succeeds with an empty answer, the conflict
// list is refused with 401 and deletion with 501.
TEST_F(AvHandlers, ScheduledRecordingDefaults)
{
    UpnpXScheduledRecording service(UpnpXScheduledRecording::m_CONTROL_URL,
                                    UpnpXScheduledRecording::m_EVENT_SUB_URL, UpnpXSrsHandleActionRequest,
                                    UpnpXSrsHandleSubscriptionRequest);
    ASSERT_TRUE(service.IsReady());
    EXPECT_TRUE(service.IsMemoryAllocated());
    upnpXSrsCreateRecordSchedule create(&service);
    upnpXSrsGetConflictList conflicts(&service);
    upnpXSrsDeleteRecordSchedule remove(&service);
    const char* good = "<xsrs "
                       "xmlns=\"urn:schemas-xsrs-org:metadata-1-0/x_srs/\"><item><title>A</"
                       "title></item></xsrs>";
    struct Case {
        const char* what;
        UpnpDevAction* action;
        Pairs in;
        int rc;
    };
    // The Elements document is parsed before the service is asked: the same conflict action gives
    // 401 for good XML, from the default, and 402 for "<<", from the handler.
    const Case cases[] = {
        {"create, well-formed", &create, {{"Elements", good}}, 0},
        {"create, not XML", &create, {{"Elements", "<xsrs><item>"}}, 402},
        {"create, Elements twice", &create, {{"Elements", good}, {"Elements", good}}, 402},
        {"conflicts", &conflicts, {{"Elements", good}}, 401},
        {"conflicts, not XML", &conflicts, {{"Elements", "<<"}}, 402},
        {"delete", &remove, {{"RecordScheduleID", "1"}}, 501},
        {"delete without ID", &remove, {}, 402},
    };
    for (const Case& c : cases) {
        Call call = Invoke(*c.action, c.in);
        EXPECT_EQ(c.rc, call.rc) << c.what;
        if (c.rc == 0) {
            EXPECT_EQ("", call.out["RecordScheduleID"]);
            EXPECT_EQ(std::string(UpnpXSrsResult::HEADER) + UpnpXSrsResult::FOOTER, call.out["Result"]);
            EXPECT_EQ("0", call.out["UpdateID"]);
        }
    }
}

// Registration per type: a duplicate URL and a fifth service are refused and leave the
// service not ready; the registry exists exactly while a registered service does, and
// destroying a refused duplicate leaves the first one registered.
TEST_F(AvHandlers, RegistryLifetime)
{
    // Held by pointer so that the test decides when each service is destroyed.
    auto first = std::make_unique<TestCds>();
    ASSERT_TRUE(first->IsReady());
    EXPECT_TRUE(first->IsMemoryAllocated());
    // Only the control URL is shared; the event URL is new. One URL in common is enough to be
    // refused as a duplicate.
    auto duplicate = std::make_unique<TestCds>(UpnpContentDirectory::m_CONTROL_URL, "/other/event");
    EXPECT_EQ(UPNP_ERR_INVALID, duplicate->GetConstructionResult());
    EXPECT_FALSE(duplicate->IsReady());
    duplicate.reset();
    EXPECT_TRUE(first->IsMemoryAllocated());
    // The first still answers through the registry's callback: the call reaches its
    // HandleActionRequest, which finds no SOAP request to answer.
    EXPECT_NE(UPNP_AV_DEV_ERR_ACTION_FAILED, UpnpCdsHandleActionRequest(UpnpContentDirectory::m_CONTROL_URL,
                                                                        "GetSystemUpdateID", 0, nullptr));
    // The only registered service goes and the registry with it, so the same callback now finds
    // nothing to pass the action to.
    first.reset();
    EXPECT_EQ(UPNP_AV_DEV_ERR_ACTION_FAILED, UpnpCdsHandleActionRequest(UpnpContentDirectory::m_CONTROL_URL,
                                                                        "GetSystemUpdateID", 0, nullptr));

    std::vector<std::unique_ptr<UpnpConnectionManager>> cms;
    for (int i = 0; i < 5; i++) {
        // Every URL is different, so the fifth service can be refused for lack of room only. That
        // case has its own code, UPNP_ERR_TRUNCATED, against UPNP_ERR_INVALID for a duplicate.
        std::string control = "/cm" + std::to_string(i) + "/control";
        std::string event = "/cm" + std::to_string(i) + "/event";
        cms.emplace_back(new UpnpConnectionManager(control.c_str(), event.c_str()));
    }
    for (int i = 0; i < 4; i++) {
        EXPECT_TRUE(cms[i]->IsReady()) << i;
    }
    EXPECT_EQ(UPNP_ERR_TRUNCATED, cms[4]->GetConstructionResult());
    EXPECT_FALSE(cms[4]->IsReady());
    // Destroyed out of order, the registry stays until the last registered one goes.
    const int order[] = {4, 1, 3, 0, 2};
    // The refused service, index 4, goes first and index 2 last. Even the refused one sees the
    // registry, because the four registered services keep it alive.
    for (int i : order) {
        EXPECT_TRUE(cms[i]->IsMemoryAllocated()) << i;
        // Picks a survivor to ask after the reset. When index 2 itself is destroyed no service is
        // left, so there is no probe.
        UpnpConnectionManager* probe = cms[2].get() != nullptr && i != 2 ? cms[2].get() : nullptr;
        cms[i].reset();
        if (probe != nullptr) {
            EXPECT_TRUE(probe->IsMemoryAllocated()) << i;
        }
    }
    // A registry that was torn down must be built again for the next service.
    UpnpConnectionManager last("/cm9/control", "/cm9/event");
    EXPECT_TRUE(last.IsMemoryAllocated());
}

// Many objects past the SOAP limit keep a leading run; one object past it fails; an answer
// that fits is unchanged.
TEST_F(AvHandlers, BrowseAnswerFitsTheSoapResponse)
{
    TestCds service;
    // The maker captures both by reference, so each row sets them just before its own Browse.
    int objects = 0;
    size_t titleLength = 0;
    service.SetMaker([&](const Query&, UpnpCdsResult** result, uint32_t* nr, uint32_t* tm, uint32_t* uid) {
        *result = new UpnpCdsResult(objects);
        for (int i = 0; i < objects; i++) {
            (*result)->AddObject(Track("t" + std::to_string(i), std::string(titleLength, '&')));
        }
        *nr = static_cast<uint32_t>(objects);
        *tm = 1000;
        *uid = 9;
        return 0;
    });
    upnpCdsBrowse browse(&service);
    struct Case {
        int objects;
        size_t titleLength;
        int rc;
        bool cut;
    };
    // The single title of 41000 characters takes 205000 bytes after one escaping, already past
    // 200704. The middle row asks for 400 titles of 1800 bytes, 720000 in all, of which at most
    // 111 can stay.
    const Case cases[] = {
        {3, 100, 0, false},
        {400, 200, 0, true}, // "&" is written "&amp;" and escaped once more: 1800 bytes a title
        {1, 41000, UPNP_AV_ERR_TRUNCATED, false},
    };
    for (const Case& c : cases) {
        objects = c.objects;
        titleLength = c.titleLength;
        Call call = Invoke(browse, BrowseArgs());
        ASSERT_EQ(c.rc, call.rc) << c.objects;
        if (c.rc != 0) {
            continue;
        }
        const std::string& result = call.out["Result"];
        int items = 0;
        // The trailing space in the pattern keeps closing tags out of the count, and the titles
        // consist of "&" alone, so each hit is one object.
        for (size_t at = result.find("<item "); at != std::string::npos; at = result.find("<item ", at + 1)) {
            items++;
        }
        // The maker reported every object it made. After a cut the handler has to lower
        // NumberReturned to the objects kept but leave TotalMatches at 1000.
        EXPECT_EQ(std::to_string(items), call.out["NumberReturned"]);
        EXPECT_EQ("1000", call.out["TotalMatches"]);
        EXPECT_EQ(c.cut, items < c.objects) << c.objects;
        // The Result is still plain here, while the limit concerns its size once the SOAP layer
        // has escaped it, so the test escapes it before measuring.
        const size_t escaped = didltest::escapeOnce(result).size();
        EXPECT_LT(escaped, 200704u);
        // Checks that the cut was not made too early. escaped / items is the average size of an
        // object with header and footer spread over them; one more of that size must pass the
        // limit, with 600 bytes of tolerance.
        if (c.cut) {
            // One object more would not have fitted.
            EXPECT_GT(escaped + escaped / items, 200704u - 600);
        }
    }
}

} // namespace
