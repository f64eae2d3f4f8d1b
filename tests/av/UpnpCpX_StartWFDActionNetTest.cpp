// X_StartWFD against a loopback peer: the Elements document the device receives for full
// values, an empty sink address, no secondary sink, a null source name, and no Elements at
// all for a null switch mode; and the renderer and connection actions' conversion edges.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AvCpActionTestSupport.h"
#include "UpnpAction.h"
#include "UpnpAvStatus.h"
#include "UpnpCpGetCurrentConnectionInfoAction.h"
#include "UpnpCpGetMuteAction.h"
#include "UpnpCpGetPositionInfoAction.h"
#include "UpnpCpSeekAction.h"
#include "UpnpCpStatus.h"
#include "UpnpCpX_StartWFDAction.h"

using namespace avcptest;

namespace
{

// The item tests compare the whole Elements value, so every newline, the attribute order and the
// namespace order in this constant count. Each expected value is this head, then the row's item,
// then "</DIDL-Lite>\n".
const std::string kHead = "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\"\n"
                          "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
                          "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\"\n"
                          "xmlns:av=\"urn:schemas-tavo-com:av\">\n";

class WfdNet : public AvPeerFixture
{
};

TEST_F(WfdNet, ElementsAsTheDeviceReceivesThem)
{
    // make is a function because each row needs its own constructor arguments and a service that
    // exists only once the loop runs. It returns a raw pointer that the loop must take over.
    struct Case {
        const char* name;
        std::function<UpnpCpX_StartWFDAction*(UpnpCpService*)> make;
        const char* item; // null: no Elements argument at all
    };
    const Case cases[] = {
        {"full values",
         [](UpnpCpService* s) {
             // The value compared still holds &amp;, &quot; and &lt;, so this escaping belongs to
             // the Elements document itself: "wfd&1" becomes id="wfd&amp;1". The two bytes of the
             // accented letter pass unchanged, and the port -1 is written as a signed number. The
             // secondary sink takes no audio-only bit, unlike the other two devices.
             return new UpnpCpX_StartWFDAction(s, "wfd&1", "192.168.49.1", 7236, 1, "Src \"<1>\"", 0,
                                               "192.168.49.2", 7237, 0, "Sink\xc3\xa9", 1, "192.168.49.3", -1,
                                               1, "Sec", "seamless");
         },
         "<item id=\"wfd&amp;1\"><sourceDeviceParam ipAddress=\"192.168.49.1\" rtspPort=\"7236\" "
         "cpProtectionBit=\"1\" deviceName=\"Src &quot;&lt;1&gt;&quot;\" audioOnlySupportBit=\"0\">"
         "</sourceDeviceParam><sinkDeviceParam ipAddress=\"192.168.49.2\" rtspPort=\"7237\" "
         "cpProtectionBit=\"0\" deviceName=\"Sink\xc3\xa9\" audioOnlySupportBit=\"1\"></sinkDeviceParam>"
         "<secSinkDeviceParam ipAddress=\"192.168.49.3\" rtspPort=\"-1\" cpProtectionBit=\"1\" "
         "deviceName=\"Sec\"></secSinkDeviceParam><av:seamlessSwitchMode>seamless</av:seamlessSwitchMode>"
         "</item>"},
        {"an empty sink address",
         [](UpnpCpService* s) {
             // An empty sink address drops all the sink's attributes, even though port 7237 and
             // the name "Sink" are given, but the empty element stays. The empty switch mode is
             // still written, as an empty element.
             return new UpnpCpX_StartWFDAction(s, "0", "10.0.0.1", 7236, 0, "Src", 1, "", 7237, 0, "Sink", 0,
                                               "10.0.0.3", 7238, 0, "Sec", "");
         },
         "<item id=\"0\"><sourceDeviceParam ipAddress=\"10.0.0.1\" rtspPort=\"7236\" cpProtectionBit=\"0\" "
         "deviceName=\"Src\" "
         "audioOnlySupportBit=\"1\"></sourceDeviceParam><sinkDeviceParam></sinkDeviceParam>"
         "<secSinkDeviceParam ipAddress=\"10.0.0.3\" rtspPort=\"7238\" cpProtectionBit=\"0\" "
         "deviceName=\"Sec\">"
         "</secSinkDeviceParam><av:seamlessSwitchMode></av:seamlessSwitchMode></item>"},
        {"no secondary sink, a null source name and object id",
         [](UpnpCpService* s) {
             return new UpnpCpX_StartWFDAction(s, nullptr, nullptr, 7236, 0, nullptr, 0, "10.0.0.2", 1, 1,
                                               nullptr, 1, nullptr, 0, 0, nullptr, "off");
         },
         "<item id=\"\"><sourceDeviceParam ipAddress=\"\" rtspPort=\"7236\" cpProtectionBit=\"0\" "
         "deviceName=\"\" "
         "audioOnlySupportBit=\"0\"></sourceDeviceParam><sinkDeviceParam></"
         "sinkDeviceParam><secSinkDeviceParam>"
         "</secSinkDeviceParam><av:seamlessSwitchMode>off</av:seamlessSwitchMode></item>"},
        {"a null switch mode",
         [](UpnpCpService* s) {
             // Source and sink are complete here, so the null last argument alone decides that no
             // document is sent. Compare the second row, where "" as the mode still gives a full
             // document.
             return new UpnpCpX_StartWFDAction(s, "0", "10.0.0.1", 7236, 0, "Src", 0, "10.0.0.2", 1, 0,
                                               "Sink", 0, nullptr, 0, 0, nullptr, nullptr);
         },
         nullptr},
    };
    // A failed ASSERT leaves the whole test, so the rows after it do not run; the trace names the
    // row that failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The action is built on a raw pointer to this service, so the service is declared first
        // and is destroyed after the action. The check for exactly one request in each pass relies
        // on the count starting afresh with each Serve.
        std::unique_ptr<UpnpCpService> service =
            Serve(kCms, ScpdOf("X_StartWFD", {"Elements"}, {}), ResponseOf(kCms, "X_StartWFD", {}));
        std::unique_ptr<UpnpCpX_StartWFDAction> a(c.make(service.get()));
        // A missing Elements argument is not an error for the caller: even the null-mode row
        // returns 0 and sends its request.
        ASSERT_EQ(0, a->Execute());
        ASSERT_EQ(1, ControlRequests());
        Args received = LastArgs("X_StartWFD");
        // This branch has to end with continue, because adding a null item to kHead below would be
        // undefined. The raw body is searched as well, so an argument that was sent but lost in
        // parsing would still be noticed.
        if (c.item == nullptr) {
            EXPECT_TRUE(received.empty()) << LastBody();
            EXPECT_EQ(std::string::npos, LastBody().find("Elements"));
            continue;
        }
        ASSERT_EQ(1u, received.size()) << LastBody();
        EXPECT_EQ("Elements", received[0].first);
        EXPECT_EQ(kHead + c.item + "</DIDL-Lite>\n", received[0].second);
    }
}

// Reads an in-value the action holds before it is sent.
template <class A> bool HasValue(A& a, const char* name)
{
    // Deriving from A lets the test name m_action, which reaches the values stored in the action
    // without sending anything.
    struct Probe : A {
        static UpnpAction* Of(A& a) { return static_cast<Probe&>(a).m_action; }
    };
    const char* text = nullptr;
    UpnpAction* action = Probe::Of(a);
    // True needs a zero return and a string that was really set, which is why text starts as null.
    // A missing action also gives false, so a false result alone does not tell which of the two
    // happened.
    return action != nullptr && action->GetConstValue(name, &text) == 0 && text != nullptr;
}

class RendererNet : public AvPeerFixture
{
};

TEST_F(RendererNet, ConversionEdges)
{
    // An unknown seek mode stops the constructor before Target.
    {
        std::unique_ptr<UpnpCpService> service =
            Serve(kAvt, ScpdOf("Seek", {"InstanceID", "Unit", "Target"}, {}), ResponseOf(kAvt, "Seek", {}));
        UpnpCpSeekAction seek(service.get(), 0, UPNP_AVT_SEEK_UNKNOWN, "0:00:01");
        // This check shows that the action exists and that its first value was stored, so the
        // false result for Target means that Target was not set.
        EXPECT_TRUE(HasValue(seek, "InstanceID"));
        EXPECT_FALSE(HasValue(seek, "Target"));
        // A constructor cannot return an error, so the failed conversion shows up here, and the
        // request count stays at 0.
        EXPECT_EQ(UPNP_ERR_INVALID, seek.Execute());
        EXPECT_EQ(0, ControlRequests());
    }
    struct Mute {
        const char* text;
        bool expected;
    };
    // Case does not matter for "YES", and text such as "no" or "" reads as false. Execute returns
    // 0 for all six, so none of them counts as a conversion error, unlike the bad numbers further
    // down.
    const Mute mutes[] = {{"YES", true}, {"true", true}, {"1", true},
                          {"0", false},  {"no", false},  {"", false}};
    for (const Mute& m : mutes) {
        SCOPED_TRACE(m.text);
        std::unique_ptr<UpnpCpService> service =
            Serve(kRcs, ScpdOf("GetMute", {"InstanceID", "Channel"}, {"CurrentMute"}),
                  ResponseOf(kRcs, "GetMute", {{"CurrentMute", m.text}}));
        UpnpCpGetMuteAction a(service.get(), 0, "Master");
        EXPECT_EQ(0, a.Execute());
        EXPECT_EQ(m.expected, a.GetCurrentMute());
    }
    // Reading stops at the first out-argument: Track "-".
    {
        // Every value after Track except the last is usable, so the nulls and the zero RelCount
        // below come from reading having stopped, not from bad input.
        std::unique_ptr<UpnpCpService> service =
            Serve(kAvt,
                  ScpdOf("GetPositionInfo", {"InstanceID"},
                         {"Track", "TrackDuration", "TrackMetaData", "TrackURI", "RelTime", "AbsTime",
                          "RelCount", "AbsCount"}),
                  ResponseOf(kAvt, "GetPositionInfo",
                             {{"Track", "-"},
                              {"TrackDuration", "0:00:01"},
                              {"TrackMetaData", ""},
                              {"TrackURI", "u"},
                              {"RelTime", "0:00:01"},
                              {"AbsTime", "0:00:01"},
                              {"RelCount", "1"},
                              {"AbsCount", ""}}));
        UpnpCpGetPositionInfoAction a(service.get(), 0);
        EXPECT_EQ(UPNP_CP_ERR_OUT_ARGS, a.Execute());
        // The failed unsigned conversion leaves the largest 32-bit value in the member, so a
        // caller has to check the result of Execute before using the number.
        EXPECT_EQ(4294967295u, a.GetTrack());
        EXPECT_EQ(nullptr, a.GetTrackDuration());
        EXPECT_EQ(nullptr, a.GetTrackMetaData());
        EXPECT_EQ(nullptr, a.GetTrackURI());
        EXPECT_EQ(nullptr, a.GetRelTime());
        EXPECT_EQ(nullptr, a.GetAbsTime());
        EXPECT_EQ(0, a.GetRelCount());
    }
    // An empty i32 stops at 2147483647; the strings read before it stay handed over.
    {
        // The bad value now sits seventh of eight. AbsCount is "1" on the wire but reads back as
        // 0, because it comes after the failure.
        std::unique_ptr<UpnpCpService> service =
            Serve(kAvt,
                  ScpdOf("GetPositionInfo", {"InstanceID"},
                         {"Track", "TrackDuration", "TrackMetaData", "TrackURI", "RelTime", "AbsTime",
                          "RelCount", "AbsCount"}),
                  ResponseOf(kAvt, "GetPositionInfo",
                             {{"Track", "1"},
                              {"TrackDuration", "0:00:01"},
                              {"TrackMetaData", ""},
                              {"TrackURI", "u"},
                              {"RelTime", "0:00:01"},
                              {"AbsTime", "0:00:01"},
                              {"RelCount", ""},
                              {"AbsCount", "1"}}));
        UpnpCpGetPositionInfoAction a(service.get(), 0);
        EXPECT_EQ(UPNP_CP_ERR_OUT_ARGS, a.Execute());
        EXPECT_EQ(2147483647, a.GetRelCount());
        EXPECT_EQ(0, a.GetAbsCount());
        // The getter hands the array over, so the caller must free it with delete[], even when
        // Execute has failed.
        std::unique_ptr<char[]> uri(a.GetTrackURI());
        ASSERT_TRUE(uri);
        EXPECT_STREQ("u", uri.get());
    }
    struct Info {
        const char* direction;
        const char* status;
        int expected;
        UpnpCmsDirection dir;
        UpnpCmsConnectionStatus st;
    };
    // Direction is read before Status. With "bogus" the direction is therefore already stored as
    // output and the status becomes unknown. With "sideways" the direction reads back as input,
    // the same as a real "Input", so only the return code tells them apart.
    const Info infos[] = {
        {"Input", "UnreliableChannel", 0, UPNP_CMS_INPUT, UPNP_CMS_STATUS_UNRELIABLE_CHANNEL},
        {"Output", "OK", 0, UPNP_CMS_OUTPUT, UPNP_CMS_STATUS_OK},
        {"Output", "bogus", UPNP_CP_ERR_OUT_ARGS, UPNP_CMS_OUTPUT, UPNP_CMS_STATUS_UNKNOWN},
        {"sideways", "OK", UPNP_CP_ERR_OUT_ARGS, UPNP_CMS_INPUT, UPNP_CMS_STATUS_OK},
    };
    for (const Info& i : infos) {
        SCOPED_TRACE(std::string(i.direction) + " " + i.status);
        std::unique_ptr<UpnpCpService> service =
            Serve(kCms,
                  ScpdOf("GetCurrentConnectionInfo", {"ConnectionID"},
                         {"RcsID", "AVTransportID", "ProtocolInfo", "PeerConnectionManager",
                          "PeerConnectionID", "Direction", "Status"}),
                  ResponseOf(kCms, "GetCurrentConnectionInfo",
                             {{"RcsID", "0"},
                              {"AVTransportID", "0"},
                              {"ProtocolInfo", "p"},
                              {"PeerConnectionManager", "m"},
                              {"PeerConnectionID", "-1"},
                              {"Direction", i.direction},
                              {"Status", i.status}}));
        UpnpCpGetCurrentConnectionInfoAction a(service.get(), 0);
        EXPECT_EQ(i.expected, a.Execute());
        EXPECT_EQ(i.dir, a.GetDirection());
        // The status is compared in each row except "sideways", where reading ended before Status;
        // the OK in that row is not checked.
        if (i.expected == 0 || std::string(i.direction) != "sideways") {
            EXPECT_EQ(i.st, a.GetStatus());
        }
        std::unique_ptr<char[]> info(a.GetProtocolInfo()); // read before the failure, freed here
        EXPECT_TRUE(info);
    }
}

} // namespace
