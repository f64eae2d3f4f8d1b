// Browse and the other ContentDirectory actions against a loopback peer, by the peer's
// answer: construction failures that send nothing, out-arguments that fail part-way, faults,
// cancellation, handed-over results that outlive the action, and list edge cases.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AvCpActionTestSupport.h"
#include "PirlTestWait.h"
#include "UpnpAction.h"
#include "UpnpAvStatus.h"
#include "UpnpCpBrowseAction.h"
#include "UpnpCpCreateObjectAction.h"
#include "UpnpCpGetSearchCapabilitiesAction.h"
#include "UpnpCpStatus.h"

using namespace avcptest;

namespace
{

const char kDidl[] = "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
                     "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                     "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\"><item id=\"i1\" parentID=\"0\" "
                     "restricted=\"1\"><dc:title>T</dc:title><upnp:class>object.item</upnp:class></item>"
                     "</DIDL-Lite>";
const std::vector<std::string> kBrowseIns = {"ObjectID",      "BrowseFlag",     "Filter",
                                             "StartingIndex", "RequestedCount", "SortCriteria"};
const std::vector<std::string> kBrowseOuts = {"Result", "NumberReturned", "TotalMatches", "UpdateID"};

// Reads the in-values the action holds before it is sent.
class BrowseProbe : public UpnpCpBrowseAction
{
  public:
    using UpnpCpBrowseAction::UpnpCpBrowseAction;
    bool HasValue(const char* name)
    {
        const char* text = nullptr;
        return m_action != nullptr && m_action->GetConstValue(name, &text) == 0 && text != nullptr;
    }
};

std::string BrowseAnswer(const Args& outs)
{
    return ResponseOf(kCds, "Browse", outs);
}

class BrowseNet : public AvPeerFixture
{
};

TEST_F(BrowseNet, ResultsByTheDevicesAnswer)
{
    struct Case {
        const char* name;
        std::string scpd;
        std::vector<PirlRoutePeer::Reply> replies;
        UpnpCdsBrowseFlag flag;
        int expected;
        int requests;
        std::function<void(BrowseProbe&)> check;
    };
    const std::string scpd = ScpdOf("Browse", kBrowseIns, kBrowseOuts);
    const Case cases[] = {
        {"an SCPD without Browse",
         ScpdOf("Search", kBrowseIns, kBrowseOuts),
         {{BrowseAnswer({{"Result", kDidl}})}},
         UPNP_CDS_BROWSE_METADATA,
         UPNP_ERR_NO_ACTION,
         0,
         [](BrowseProbe& a) {
             EXPECT_EQ(nullptr, a.GetResult());
             EXPECT_EQ(0u, a.GetNumberReturned());
             EXPECT_EQ(0u, a.GetTotalMatches());
             EXPECT_EQ(0u, a.GetUpdateID());
         }},
        {"browse flag 2",
         scpd,
         {{BrowseAnswer({})}},
         static_cast<UpnpCdsBrowseFlag>(2),
         UPNP_ERR_INVALID,
         0,
         [](BrowseProbe& a) {
             EXPECT_TRUE(a.HasValue("ObjectID"));
             EXPECT_FALSE(a.HasValue("BrowseFlag"));
             EXPECT_FALSE(a.HasValue("Filter")) << "set after the failed argument";
             EXPECT_FALSE(a.HasValue("SortCriteria"));
         }},
        {"an empty Result",
         scpd,
         {{BrowseAnswer(
             {{"Result", ""}, {"NumberReturned", "0"}, {"TotalMatches", "0"}, {"UpdateID", "1"}})}},
         UPNP_CDS_BROWSE_DIRECT_CHILDREN,
         UPNP_CP_ERR_OUT_ARGS,
         1,
         [](BrowseProbe& a) { EXPECT_EQ(nullptr, a.GetResult()); }},
        {"no TotalMatches",
         scpd,
         {{BrowseAnswer({{"Result", kDidl}, {"NumberReturned", "1"}, {"UpdateID", "1"}})}},
         UPNP_CDS_BROWSE_DIRECT_CHILDREN,
         UPNP_CP_ERR_OUT_ARGS,
         1,
         [](BrowseProbe& a) {
             EXPECT_EQ(nullptr, a.GetResult()) << "storeOutArgs never ran";
             EXPECT_EQ(0u, a.GetNumberReturned());
         }},
        {"TotalMatches abc",
         scpd,
         {{BrowseAnswer(
             {{"Result", kDidl}, {"NumberReturned", "1"}, {"TotalMatches", "abc"}, {"UpdateID", "4"}})}},
         UPNP_CDS_BROWSE_DIRECT_CHILDREN,
         UPNP_CP_ERR_OUT_ARGS,
         1,
         [](BrowseProbe& a) {
             std::unique_ptr<UpnpCdsResult> r(a.GetResult());
             ASSERT_TRUE(r) << "read before the failure, still handed over";
             EXPECT_EQ(1, r->GetCount());
             EXPECT_EQ(1u, a.GetNumberReturned());
             EXPECT_EQ(4294967295u, a.GetTotalMatches());
             EXPECT_EQ(0u, a.GetUpdateID());
         }},
        {"a Result the parser refuses",
         scpd,
         {{BrowseAnswer({{"Result", "<DIDL-Lite><item"},
                         {"NumberReturned", "1"},
                         {"TotalMatches", "1"},
                         {"UpdateID", "1"}})}},
         UPNP_CDS_BROWSE_DIRECT_CHILDREN,
         UPNP_CP_ERR_OUT_ARGS,
         1,
         [](BrowseProbe& a) { EXPECT_EQ(nullptr, a.GetResult()); }},
        {"fault 701",
         scpd,
         {{remotetest::Fault(701, "No such object")}},
         UPNP_CDS_BROWSE_METADATA,
         701,
         1,
         [](BrowseProbe& a) {
             ASSERT_NE(nullptr, a.GetErrorDescription());
             EXPECT_STREQ("No such object", a.GetErrorDescription());
             EXPECT_EQ(nullptr, a.GetResult());
         }},
        {"500 without a fault body",
         scpd,
         {{PirlRoutePeer::Status(500, "Internal Server Error")}},
         UPNP_CDS_BROWSE_METADATA,
         -1,
         1,
         [](BrowseProbe& a) { EXPECT_EQ(nullptr, a.GetResult()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<UpnpCpService> service = Serve(kCds, c.scpd, c.replies);
        ASSERT_TRUE(service->IsInitialized());
        BrowseProbe a(service.get(), "0", c.flag, VaskCsvString("*"), 0, 10, VaskCsvString(1));
        EXPECT_EQ(c.expected, a.Execute());
        EXPECT_EQ(c.requests, ControlRequests());
        EXPECT_EQ(c.expected, a.Execute()) << "the error stays";
        c.check(a);
    }
}

TEST_F(BrowseNet, AHandedOverResultOutlivesTheAction)
{
    std::unique_ptr<UpnpCpService> service = Serve(
        kCds, ScpdOf("Browse", kBrowseIns, kBrowseOuts),
        BrowseAnswer({{"Result", kDidl}, {"NumberReturned", "1"}, {"TotalMatches", "1"}, {"UpdateID", "1"}}));
    std::unique_ptr<UpnpCdsResult> result;
    {
        UpnpCpBrowseAction a(service.get(), "0", UPNP_CDS_BROWSE_DIRECT_CHILDREN, VaskCsvString("*"), 0, 1,
                             VaskCsvString(1));
        ASSERT_EQ(0, a.Execute());
        result.reset(a.GetResult());
        EXPECT_EQ(nullptr, a.GetResult());
    }
    ASSERT_TRUE(result);
    ASSERT_EQ(1, result->GetCount());
    EXPECT_NE(nullptr, result->GetObject(0));
    // Read but never taken: the destructor frees it (the sanitizer builds check both).
    UpnpCpBrowseAction untaken(service.get(), "0", UPNP_CDS_BROWSE_DIRECT_CHILDREN, VaskCsvString("*"), 0, 1,
                               VaskCsvString(1));
    EXPECT_EQ(0, untaken.Execute());
}

TEST_F(BrowseNet, CancelEndsAStalledBrowseAndBeforeExecuteSendsNothing)
{
    std::unique_ptr<UpnpCpService> service =
        Serve(kCds, ScpdOf("Browse", kBrowseIns, kBrowseOuts),
              {{BrowseAnswer(
                    {{"Result", kDidl}, {"NumberReturned", "1"}, {"TotalMatches", "1"}, {"UpdateID", "1"}}),
                -1}});
    UpnpCpBrowseAction a(service.get(), "0", UPNP_CDS_BROWSE_DIRECT_CHILDREN, VaskCsvString("*"), 0, 1,
                         VaskCsvString(1));
    std::thread canceller([&] {
        ASSERT_TRUE(PirlWaitUntil([&] { return ControlRequests() > 0; }, 20000));
        EXPECT_EQ(0, a.Cancel());
    });
    int rc = 0;
    PirlRunWithin(30000, "cancelled browse", [&] { rc = a.Execute(); });
    canceller.join();
    EXPECT_EQ(VASK_ERR_CANCELLED, rc);
    EXPECT_EQ(nullptr, a.GetResult()) << "the late answer is discarded";
    EXPECT_EQ(VASK_ERR_CANCELLED, a.Execute());

    int before = ControlRequests();
    UpnpCpBrowseAction early(service.get(), "0", UPNP_CDS_BROWSE_METADATA, VaskCsvString("*"), 0, 1,
                             VaskCsvString(1));
    EXPECT_EQ(0, early.Cancel());
    EXPECT_EQ(VASK_ERR_CANCELLED, early.Execute());
    EXPECT_EQ(before, ControlRequests());
}

TEST_F(BrowseNet, CreateObjectRefusesElementsTooLongAndReadsObjectIdFirst)
{
    std::unique_ptr<UpnpCpService> service =
        Serve(kCds, ScpdOf("CreateObject", {"ContainerID", "Elements"}, {"ObjectID", "Result"}),
              ResponseOf(kCds, "CreateObject", {{"ObjectID", ""}, {"Result", kDidl}}));
    // An item whose document needs 65,536 bytes or more.
    const std::string title(65536, 'x');
    const std::string big = std::string(kDidl).replace(std::string(kDidl).find(">T<") + 1, 1, title);
    UpnpCdsResult elements(big.c_str());
    ASSERT_EQ(0, elements.Status());
    UpnpCpCreateObjectAction tooLong(service.get(), "0", elements);
    EXPECT_EQ(UPNP_ERR_TRUNCATED, tooLong.Execute());
    EXPECT_EQ(0, ControlRequests());

    // An ObjectID answered empty reads as ""; the Result after it is still read.
    UpnpCdsResult small(kDidl);
    UpnpCpCreateObjectAction a(service.get(), "0", small);
    ASSERT_EQ(0, a.Execute());
    std::unique_ptr<char[]> id(a.GetObjectID());
    ASSERT_TRUE(id);
    EXPECT_STREQ("", id.get());
    std::unique_ptr<UpnpCdsResult> result(a.GetResult());
    EXPECT_TRUE(result);
}

TEST_F(BrowseNet, CapabilityLists)
{
    struct Case {
        const char* text;
        std::vector<std::string> elements;
    };
    const Case cases[] = {
        {"", {}},
        {"a,b\\,c", {"a", "b,c"}},
        {",", {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::unique_ptr<UpnpCpService> service =
            Serve(kCds, ScpdOf("GetSearchCapabilities", {}, {"SearchCaps"}),
                  ResponseOf(kCds, "GetSearchCapabilities", {{"SearchCaps", c.text}}));
        UpnpCpGetSearchCapabilitiesAction a(service.get());
        ASSERT_EQ(0, a.Execute());
        std::unique_ptr<VaskCsvString> list(a.GetSearchCaps());
        ASSERT_TRUE(list);
        ASSERT_EQ(static_cast<int>(c.elements.size()), list->GetCount());
        for (size_t i = 0; i < c.elements.size(); ++i) {
            EXPECT_EQ(c.elements[i], list->GetElement(static_cast<int>(i)));
        }
    }
    // An unterminated escape is no list: 7522 and nothing handed over.
    std::unique_ptr<UpnpCpService> service =
        Serve(kCds, ScpdOf("GetSearchCapabilities", {}, {"SearchCaps"}),
              ResponseOf(kCds, "GetSearchCapabilities", {{"SearchCaps", "a\\"}}));
    UpnpCpGetSearchCapabilitiesAction bad(service.get());
    EXPECT_EQ(UPNP_CP_ERR_OUT_ARGS, bad.Execute());
    EXPECT_EQ(nullptr, bad.GetSearchCaps());
}

} // namespace
