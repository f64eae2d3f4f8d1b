// The typed AV control points against devices hosted with our own device framework on the
// far end of a veth pair: typed services sorted by base type and version on the discovered
// tree, violation masks, and actions end to end on the tree while the device stays listed
// (arguments as the device receives them, faults, missing and extra out-arguments, a call
// cancelled while the device stalls).
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../controlpoint/remote/RemoteNetSupport.h"
#include "AvCpActionCases.h"
#include "DidlFixture.h"
#include "PirlTestHostProcess.h"
#include "PirlTestWait.h"
#include "PirlVethPeer.h"
#include "UpnpAvStatus.h"
#include "UpnpCpAVTransport.h"
#include "UpnpCpAvDevice.h"
#include "UpnpCpBrowseAction.h"
#include "UpnpCpConnectionManager.h"
#include "UpnpCpContentDirectory.h"
#include "UpnpCpDeviceFactory.h"
#include "UpnpCpGetMuteAction.h"
#include "UpnpCpGetPositionInfoAction.h"
#include "UpnpCpGetProtocolInfoAction.h"
#include "UpnpCpGetSearchCapabilitiesAction.h"
#include "UpnpCpMediaRenderer.h"
#include "UpnpCpMediaServer.h"
#include "UpnpCpRenderingControl.h"
#include "UpnpCpSeekAction.h"
#include "UpnpCpStatus.h"
#include "UpnpCpXFesca.h"
#include "UpnpCpXScheduledRecording.h"
#include "UpnpCpX_CreateRecordScheduleAction.h"
#include "UpnpCpX_GetStateAction.h"
#include "UpnpCpX_StartAction.h"
#include "UpnpMRCP.h"
#include "UpnpMSCP.h"
#include "UpnpStatus.h"
#include "VaskStatus.h"

using Pairs = PirlTestHostProcess::Pairs;

namespace
{

const char kPort[] = "49200";

std::string HostProgram()
{
    return std::string(
#ifdef PIRL_TEST_EMULATOR
               PIRL_TEST_EMULATOR " "
#endif
               ) +
           PIRL_AV_TEST_HOST;
}

const char kDidl[] = "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
                     "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                     "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\"><item id=\"i1\" parentID=\"0\" "
                     "restricted=\"1\"><dc:title>T &amp; \xc3\xa9</dc:title><upnp:class>object.item.audioItem"
                     "</upnp:class></item></DIDL-Lite>";

class HostedAvNet : public remotetest::DaemonFixture
{
  protected:
    void SetUp() override
    {
        DaemonFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(m_peer.Up()) << m_peer.Error();
        ASSERT_EQ(0, UpnpGenericCP::AddNwIf(m_peer.LocalIf().c_str(), nullptr));
        ASSERT_EQ(0, UpnpGenericCP::Enable(m_peer.LocalIf().c_str(), nullptr));
    }
    void TearDown() override
    {
        m_host.reset();
        DaemonFixture::TearDown();
    }

    // A new host process with the options; false when it did not come up.
    bool Host(const std::vector<std::string>& options)
    {
        m_host.reset(new PirlTestHostProcess());
        std::vector<std::string> args = {"--ip", m_peer.PeerAddr(), "--port", kPort, "--control"};
        args.insert(args.end(), options.begin(), options.end());
        return m_host->Start(m_peer, HostProgram(), args);
    }

    // The device tree of udn through cp, searching with target until it is listed.
    std::unique_ptr<UpnpCpGenericDevice> Discover(UpnpGenericCP& cp, const std::string& udn,
                                                  const char* target)
    {
        std::unique_ptr<UpnpCpGenericDevice> root;
        int error = 0;
        PirlWaitUntil(
            [&] {
                if (!cp.IsAvailable(udn.c_str())) {
                    cp.RefreshDeviceList(1, target, nullptr);
                    return false;
                }
                root.reset(cp.GetDevice(udn.c_str(), &error));
                return root != nullptr;
            },
            20000, 200);
        EXPECT_TRUE(root) << "device " << udn << " not found, last error " << error;
        return root;
    }

    PirlVethPeer m_peer{1};
    std::unique_ptr<PirlTestHostProcess> m_host;
};

// Which service index each typed getter returns (-1: null): CDS, CMS, AVT, RCS, XSRS, Fesca.
std::vector<int> TypedIndexes(UpnpCpAvDevice* device)
{
    const UpnpCpService* got[] = {device->GetCDS(), device->GetCMS(),  device->GetAVT(),
                                  device->GetRCS(), device->GetXSRS(), device->GetXFesca()};
    std::vector<int> indexes;
    for (const UpnpCpService* s : got) {
        int found = -1;
        for (int i = 0; s != nullptr && i < device->GetNumOfServices(); i++) {
            if (device->GetService(i) == s) {
                found = i;
            }
        }
        indexes.push_back(s == nullptr ? -1 : found);
    }
    return indexes;
}

TEST_F(HostedAvNet, TypedDevicesThroughDiscovery)
{
    UpnpMSCP servers(false);
    UpnpMRCP renderers(false);
    ASSERT_EQ(0, servers.Start());
    ASSERT_EQ(0, renderers.Start());
    struct Case {
        const char* name;
        bool server; // found through the MediaServer control point, else the MediaRenderer one
        const char* services;
        long mask;
        std::vector<int> typed; // CDS, CMS, AVT, RCS, XSRS, Fesca
        int plain;              // a service that stays a plain UpnpCpService, -1 none
    };
    const Case cases[] = {
        {"server with CDS:1 and CMS:1", true, "cds:1,cms", 0, {0, 1, -1, -1, -1, -1}, -1},
        {"server with CDS:3", true, "cds:3,cms", 0, {0, 1, -1, -1, -1, -1}, -1},
        {"server without CDS", true, "cms", UpnpCpMediaServer::VIOLATION_NO_CDS, {-1, 0, -1, -1, -1, -1}, -1},
        {"server with CDS:0",
         true,
         "cds:0,cms",
         UpnpCpMediaServer::VIOLATION_NO_CDS,
         {-1, 1, -1, -1, -1, -1},
         0},
        {"server with a second CDS", true, "cds:1,cms,cds:2", 0, {2, 1, -1, -1, -1, -1}, -1},
        {"server with all six", true, "cds,cms,avt,rcs,xsrs,fesca", 0, {0, 1, 2, 3, 4, 5}, -1},
        {"renderer without CMS and RCS", false, "avt", 1280, {-1, -1, 0, -1, -1, -1}, -1},
        {"renderer with AVTransportX",
         false,
         "urn:schemas-upnp-org:service:AVTransportX:1,rcs:2,cms",
         0,
         {-1, 2, -1, 1, -1, -1},
         0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A UDN of its own per case, so no record of an earlier host answers for it.
        const std::string udn = "uuid:8a7f3c10-0000-4000-8000-0000000000" + std::to_string(10 + n++);
        ASSERT_TRUE(
            Host({"--device", c.server ? "server" : "renderer", "--services", c.services, "--udn", udn}));
        UpnpGenericCP& cp = c.server ? static_cast<UpnpGenericCP&>(servers) : renderers;
        std::unique_ptr<UpnpCpGenericDevice> root = Discover(cp, udn, nullptr);
        ASSERT_TRUE(root);
        UpnpCpAvDevice* device = dynamic_cast<UpnpCpAvDevice*>(root.get());
        ASSERT_NE(nullptr, device);
        if (c.server) {
            EXPECT_NE(nullptr, dynamic_cast<UpnpCpMediaServer*>(device));
        } else {
            EXPECT_NE(nullptr, dynamic_cast<UpnpCpMediaRenderer*>(device));
        }
        // The host's descriptions carry no integration-protocol extension: 64 is always set.
        EXPECT_EQ(c.mask | upnpCpDeviceInfo::VIOLATION_NO_PROTOCOL_VERSION, device->GetViolationCode());
        EXPECT_EQ(c.typed, TypedIndexes(device));
        EXPECT_EQ(nullptr, device->GetXSRS2());
        if (c.plain >= 0) {
            UpnpCpService* plain = device->GetService(c.plain);
            ASSERT_NE(nullptr, plain);
            EXPECT_EQ(nullptr, dynamic_cast<UpnpCpContentDirectory*>(plain));
            EXPECT_EQ(nullptr, dynamic_cast<UpnpCpAVTransport*>(plain));
        }
        if (device->GetCDS() != nullptr) {
            // The typed service calls its device: nothing scripted, so the defaults answer.
            UpnpCpGetSearchCapabilitiesAction caps(device->GetCDS());
            EXPECT_EQ(0, caps.Execute());
            std::unique_ptr<VaskCsvString> list(caps.GetSearchCaps());
            ASSERT_TRUE(list);
            EXPECT_EQ(0, list->GetCount());
        }
        root.reset();
        EXPECT_EQ(0, m_host->Stop());
    }
    servers.Stop();
    renderers.Stop();
}

// A service whose SCPD the device does not serve, or serves broken: the tree still comes,
// the SCPD is read when an action is built, and the action ends with the fetch's or the
// parser's code without a request reaching the device.
TEST_F(HostedAvNet, ServiceWithoutAUsableScpd)
{
    UpnpMSCP servers(false);
    ASSERT_EQ(0, servers.Start());
    struct Case {
        const char* name;
        const char* option;
        int expected;
    };
    const Case cases[] = {
        {"SCPD 404", "--scpd-404", UPNP_CP_ERR_SCPD_FETCH},
        {"SCPD broken", "--scpd-malformed", UPNP_CP_ERR_SCPD_INVALID},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string udn = "uuid:8a7f3c10-0000-4000-8000-0000000000" + std::to_string(30 + n++);
        ASSERT_TRUE(Host({"--device", "server", "--udn", udn, c.option, "ContentDirectory"}));
        std::unique_ptr<UpnpCpGenericDevice> root = Discover(servers, udn, nullptr);
        ASSERT_TRUE(root);
        UpnpCpMediaServer* device = dynamic_cast<UpnpCpMediaServer*>(root.get());
        ASSERT_NE(nullptr, device);
        ASSERT_NE(nullptr, device->GetCDS());
        UpnpCpGetSearchCapabilitiesAction a(device->GetCDS());
        EXPECT_EQ(c.expected, a.Execute());
        EXPECT_EQ(nullptr, std::unique_ptr<VaskCsvString>(a.GetSearchCaps()).get());
        // The service with its SCPD still works.
        UpnpCpGetProtocolInfoAction info(device->GetCMS());
        EXPECT_EQ(0, info.Execute());
        PirlTestHostProcess::Call call;
        ASSERT_TRUE(m_host->WaitCall(&call, 5000));
        EXPECT_EQ("GetProtocolInfo", call.action);
        EXPECT_EQ(0, m_host->PendingCalls());
        root.reset();
        EXPECT_EQ(0, m_host->Stop());
    }
    servers.Stop();
}

class HostedAvActionsNet : public HostedAvNet
{
  protected:
    void SetUp() override
    {
        HostedAvNet::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(Host({"--device", "av", "--udn", kUdn}));
        m_cp.reset(new UpnpMSCP(false));
        ASSERT_EQ(0, m_cp->Start());
        m_root = Discover(*m_cp, kUdn, nullptr);
        ASSERT_TRUE(m_root);
        m_device = dynamic_cast<UpnpCpMediaServer*>(m_root.get());
        ASSERT_NE(nullptr, m_device);
        ASSERT_EQ(std::vector<int>({0, 1, 2, 3, 4, 5}), TypedIndexes(m_device));
    }
    void TearDown() override
    {
        m_root.reset();
        if (m_cp) {
            m_cp->Stop();
            m_cp.reset();
        }
        HostedAvNet::TearDown();
    }

    void Script(const std::string& line) { ASSERT_TRUE(m_host->Send(line)) << line; }
    // The next call the device received.
    PirlTestHostProcess::Call Received()
    {
        PirlTestHostProcess::Call call;
        EXPECT_TRUE(m_host->WaitCall(&call, 5000)) << "no call reached the device";
        return call;
    }

    static constexpr const char* kUdn = "uuid:8a7f3c10-0000-4000-8000-000000000001";
    std::unique_ptr<UpnpMSCP> m_cp;
    std::unique_ptr<UpnpCpGenericDevice> m_root;
    UpnpCpMediaServer* m_device = nullptr;
};

// One action per service, built over the typed service of the discovered tree: the
// in-arguments in SCPD order and exactly as given, the out-values through the getters.
TEST_F(HostedAvActionsNet, OneActionPerServiceEndToEnd)
{
    const char text[] = "a<b&\"c'\xc3\xa9 >\xf0\x9f\x98\x80";
    {
        Script("reply cds Browse" +
               PirlTestHostProcess::Args(
                   {{"Result", kDidl}, {"NumberReturned", "1"}, {"TotalMatches", "9"}, {"UpdateID", "4"}}));
        UpnpCpBrowseAction a(m_device->GetCDS(), text, UPNP_CDS_BROWSE_DIRECT_CHILDREN,
                             VaskCsvString("dc:title,res"), 2, 3, VaskCsvString("+dc:title"));
        ASSERT_EQ(0, a.Execute());
        PirlTestHostProcess::Call call = Received();
        EXPECT_EQ(0, call.service);
        EXPECT_EQ("Browse", call.action);
        EXPECT_EQ(Pairs({{"ObjectID", text},
                         {"BrowseFlag", "BrowseDirectChildren"},
                         {"Filter", "dc:title,res"},
                         {"StartingIndex", "2"},
                         {"RequestedCount", "3"},
                         {"SortCriteria", "+dc:title"}}),
                  call.args);
        std::unique_ptr<UpnpCdsResult> result(a.GetResult());
        ASSERT_TRUE(result);
        EXPECT_EQ(1, result->GetCount());
        EXPECT_EQ(nullptr, a.GetResult());
        EXPECT_EQ(1u, a.GetNumberReturned());
        EXPECT_EQ(9u, a.GetTotalMatches());
        EXPECT_EQ(4u, a.GetUpdateID());
        EXPECT_EQ(VASK_ERR_FAILURE, a.Execute());
    }
    {
        Script("reply cms GetProtocolInfo" +
               PirlTestHostProcess::Args(
                   {{"Source", "http-get:*:audio/mpeg:*,http-get:*:a\\,b:*"}, {"Sink", ""}}));
        UpnpCpGetProtocolInfoAction a(m_device->GetCMS());
        ASSERT_EQ(0, a.Execute());
        EXPECT_EQ(1, Received().service);
        std::unique_ptr<VaskCsvString> source(a.GetSource());
        ASSERT_TRUE(source);
        ASSERT_EQ(2, source->GetCount());
        EXPECT_STREQ("http-get:*:a,b:*", source->GetElement(1));
        std::unique_ptr<VaskCsvString> sink(a.GetSink());
        ASSERT_TRUE(sink);
        EXPECT_EQ(0, sink->GetCount());
    }
    {
        UpnpCpSeekAction a(m_device->GetAVT(), 0, UPNP_AVT_SEEK_REL_TIME, text);
        ASSERT_EQ(0, a.Execute());
        PirlTestHostProcess::Call call = Received();
        EXPECT_EQ(2, call.service);
        EXPECT_EQ(Pairs({{"InstanceID", "0"}, {"Unit", "REL_TIME"}, {"Target", text}}), call.args);
    }
    {
        Script("reply rcs GetMute CurrentMute=YES");
        UpnpCpGetMuteAction a(m_device->GetRCS(), 0, "Master");
        ASSERT_EQ(0, a.Execute());
        EXPECT_EQ(Pairs({{"InstanceID", "0"}, {"Channel", "Master"}}), Received().args);
        EXPECT_TRUE(a.GetCurrentMute());
    }
    {
        const char schedule[] = "<xsrs xmlns=\"urn:schemas-xsrs-org:metadata-1-0/x_srs/\">\n<item id=\"r1\">"
                                "<title>News &amp; \xc3\xa9</title></item></xsrs>\n";
        Script(
            "reply xsrs X_CreateRecordSchedule" +
            PirlTestHostProcess::Args({{"RecordScheduleID", "r1"}, {"Result", schedule}, {"UpdateID", "7"}}));
        UpnpXSrsResult elements(schedule);
        ASSERT_EQ(0, elements.Status());
        UpnpCpX_CreateRecordScheduleAction a(m_device->GetXSRS(), elements);
        ASSERT_EQ(0, a.Execute());
        PirlTestHostProcess::Call call = Received();
        EXPECT_EQ(4, call.service);
        ASSERT_EQ(1u, call.args.size());
        EXPECT_EQ("Elements", call.args[0].first);
        EXPECT_NE(std::string::npos, call.args[0].second.find("News &amp; \xc3\xa9")) << call.args[0].second;
        std::unique_ptr<char[]> id(a.GetRecordScheduleID());
        EXPECT_STREQ("r1", id.get());
        std::unique_ptr<UpnpXSrsResult> result(a.GetResult());
        ASSERT_TRUE(result);
        EXPECT_EQ(1, result->GetCount());
        EXPECT_EQ(7u, a.GetUpdateID());
    }
    {
        VaskCsvString listeners(2);
        listeners.AddElement("uuid:a");
        listeners.AddElement("uuid:b,c");
        Script("reply fesca X_Start SingerSessionID=8");
        UpnpCpX_StartAction a(m_device->GetXFesca(), text, listeners);
        ASSERT_EQ(0, a.Execute());
        PirlTestHostProcess::Call call = Received();
        EXPECT_EQ(5, call.service);
        EXPECT_EQ(Pairs({{"FescaMode", text}, {"ListenerList", "uuid:a,uuid:b\\,c"}}), call.args);
        EXPECT_EQ(8u, a.GetSingerSessionID());
    }
    EXPECT_EQ(0, m_host->PendingCalls());
}

// How the device's answer ends the call: faults with their description, out-arguments
// missing, unreadable or added, and refusals that never reach the device.
TEST_F(HostedAvActionsNet, DeviceAnswersAndRefusals)
{
    const std::string didl = PirlTestHostProcess::Encode(kDidl);
    struct Case {
        const char* name;
        std::string script; // "": none, the defaults answer
        int expected;
        bool reaches; // a request reaches the device
        const char* description;
    };
    const Case cases[] = {
        {"fault with a description", "fault cds Browse 701 No%20such%20object", 701, true, "No such object"},
        {"missing TotalMatches", "reply cds Browse Result= NumberReturned=0 UpdateID=0", UPNP_CP_ERR_OUT_ARGS,
         true, nullptr},
        {"TotalMatches abc",
         "reply cds Browse Result=" + didl + " NumberReturned=2 TotalMatches=abc UpdateID=1",
         UPNP_CP_ERR_OUT_ARGS, true, nullptr},
        // The SOAP layer matches the answer against the SCPD: an argument it does not list is refused.
        {"an extra out-argument",
         "reply cds Browse Result=" + didl + " NumberReturned=1 TotalMatches=1 UpdateID=0 Extra=1",
         UPNP_CP_ERR_OUT_ARGS, true, nullptr},
        {"Result empty", "reply cds Browse Result= NumberReturned=0 TotalMatches=0 UpdateID=0",
         UPNP_CP_ERR_OUT_ARGS, true, nullptr},
        {"browse flag outside its table", "", UPNP_AV_ERR_INVALID, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.script.empty()) {
            Script(c.script);
        }
        const UpnpCdsBrowseFlag flag =
            !c.script.empty() ? UPNP_CDS_BROWSE_METADATA : static_cast<UpnpCdsBrowseFlag>(2);
        UpnpCpBrowseAction a(m_device->GetCDS(), "0", flag, VaskCsvString("*"), 0, 0, VaskCsvString(1));
        EXPECT_EQ(c.expected, a.Execute());
        if (c.description != nullptr) {
            ASSERT_NE(nullptr, a.GetErrorDescription());
            EXPECT_STREQ(c.description, a.GetErrorDescription());
        }
        std::unique_ptr<UpnpCdsResult> result(a.GetResult());
        if (c.reaches) {
            PirlTestHostProcess::Call call = Received();
            EXPECT_EQ("Browse", call.action);
        } else {
            EXPECT_FALSE(result);
        }
        if (std::string(c.name) == "TotalMatches abc") {
            // Read in table order up to the failure: the result and NumberReturned stay.
            EXPECT_TRUE(result);
            EXPECT_EQ(2u, a.GetNumberReturned());
            EXPECT_EQ(4294967295u, a.GetTotalMatches());
            EXPECT_EQ(0u, a.GetUpdateID());
        }
        Script("default cds Browse");
    }
    EXPECT_EQ(0, m_host->PendingCalls()) << "a refused action reached the device";

    // GetPositionInfo with a Track that is not a number: every string getter stays null.
    Script(
        "reply avt GetPositionInfo Track=- TrackDuration=0:00:01 TrackMetaData= TrackURI=u RelTime= AbsTime= "
        "RelCount=0 AbsCount=0");
    UpnpCpGetPositionInfoAction position(m_device->GetAVT(), 0);
    EXPECT_EQ(UPNP_CP_ERR_OUT_ARGS, position.Execute());
    Received();
    EXPECT_EQ(4294967295u, position.GetTrack());
    EXPECT_EQ(nullptr, std::unique_ptr<char[]>(position.GetTrackDuration()).get());
    EXPECT_EQ(nullptr, std::unique_ptr<char[]>(position.GetTrackURI()).get());
}

// A Cancel from a second thread ends a call the device holds: 2007, and the late answer,
// once the test releases the device, changes nothing.
TEST_F(HostedAvActionsNet, CancelWhileTheDeviceStalls)
{
    Script(
        "reply fesca X_GetState FescaState=SINGING FescaMode=m FescaSong=s SessionID=5 NumberOfListeners=1 "
        "ListenerList=uuid:a SingerUUID=uuid:s SingerSessionID=6");
    Script("stall fesca X_GetState");
    UpnpCpX_GetStateAction a(m_device->GetXFesca());
    int rc = -1;
    std::thread caller([&] { rc = a.Execute(); });
    EXPECT_FALSE(m_host->WaitLine("stalled 5 X_GetState", 5000).empty())
        << "the call did not reach the device";
    EXPECT_EQ(0, a.Cancel());
    caller.join();
    EXPECT_EQ(VASK_ERR_CANCELLED, rc);
    Script("release");
    Received();
    EXPECT_EQ(nullptr, std::unique_ptr<char[]>(a.GetFescaState()).get());
    EXPECT_EQ(nullptr, std::unique_ptr<VaskCsvString>(a.GetListenerList()).get());
    EXPECT_EQ(0u, a.GetSessionID());

    // Cancelled before it runs: nothing is sent.
    UpnpCpX_GetStateAction early(m_device->GetXFesca());
    EXPECT_EQ(0, early.Cancel());
    EXPECT_EQ(VASK_ERR_CANCELLED, early.Execute());
    usleep(200 * 1000);
    EXPECT_EQ(0, m_host->PendingCalls());
}

// Every action class over the typed services of the discovered tree: the device framework's
// SOAP server parses what our client wrote, so each in-argument arrives as given, in SCPD
// order, and the out-values the device escapes once come back through the getters.
TEST_F(HostedAvActionsNet, EveryActionOnTheDiscoveredTree)
{
    avcptest::cases::Inputs inputs;
    ASSERT_TRUE(inputs.Ready());
    const std::vector<avcptest::cases::Case> cases = inputs.Cases();
    EXPECT_EQ(52u, cases.size());
    struct Typed {
        const char* type;
        UpnpCpService* service;
        int index;
    };
    const Typed typed[] = {
        {avcptest::kCds, m_device->GetCDS(), 0},   {avcptest::kCms, m_device->GetCMS(), 1},
        {avcptest::kAvt, m_device->GetAVT(), 2},   {avcptest::kRcs, m_device->GetRCS(), 3},
        {avcptest::kXsrs, m_device->GetXSRS(), 4}, {avcptest::kFesca, m_device->GetXFesca(), 5},
    };
    for (const avcptest::cases::Case& c : cases) {
        SCOPED_TRACE(c.action);
        const Typed* t = nullptr;
        for (const Typed& k : typed) {
            t = std::string(k.type) == c.service ? &k : t;
        }
        ASSERT_NE(nullptr, t);
        Script("reply " + std::to_string(t->index) + " " + c.action + PirlTestHostProcess::Args(c.outs));
        c.run(t->service);
        PirlTestHostProcess::Call call = Received();
        EXPECT_EQ(t->index, call.service);
        EXPECT_EQ(c.action, call.action);
        if (c.ins.size() == 1 && c.ins[0].second == "*") {
            ASSERT_EQ(1u, call.args.size());
            EXPECT_EQ("Elements", call.args[0].first);
        } else {
            EXPECT_EQ(c.ins, call.args);
        }
        EXPECT_EQ(0, m_host->PendingCalls()) << "the second Execute sent a request";
    }
}

} // namespace
