// A hosted test renderer on the real device stack, in the private namespace: its actions
// called over SOAP by our SOAP client, its LastChange events received by our GENA control
// point, and the answers of a renderer built from the base classes alone.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "PirlTestRenderer.h"
#include "PirlTestWait.h"
#include "PirlVethPeer.h"
#include "UpnpAvLastChange.h"
#include "UpnpDaUtil.h"
#include "UpnpDev.h"
#include "UpnpGenaControlPoint.h"
#include "UpnpGenaRequest.h"
#include "UpnpGenaSubscription.h"
#include "UpnpSimulSoapClient.h"

using namespace pirltest;

namespace
{

const char kLo[] = "127.0.0.1";
// Metadata for the tests whose title already holds XML entities, so each further layer of escaping
// shows up in the text. The same constant is compared after it has been read back, which proves
// that every layer was undone exactly once.
const char kDidl[] =
    "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\"><item id=\"1\" "
    "parentID=\"0\" restricted=\"1\"><dc:title>Tom &amp; Jerry &lt;3</dc:title></item></DIDL-Lite>";

// Counts up from 47600 and gives no number twice within a process. Start takes two, so the first
// test uses 47600 for the renderer and 47601 for the control point, and the next test begins at
// 47602.
unsigned short NextPort()
{
    static int port = 47600;
    return static_cast<unsigned short>(port++);
}

// The description offers AVTransport and RenderingControl. The tests do not take their paths from
// this text: Call and Subscribe use the constants of the service classes, so a path changed here
// has to be changed there as well.
std::string Description()
{
    return "<?xml version=\"1.0\"?>\n<root "
           "xmlns=\"urn:schemas-upnp-org:device-1-0\"><specVersion><major>1</major>"
           "<minor>0</minor></specVersion><device><deviceType>urn:schemas-upnp-org:device:MediaRenderer:1"
           "</deviceType><friendlyName>Test "
           "renderer</friendlyName><manufacturer>pirl</manufacturer><modelName>"
           "renderer</modelName><UDN>uuid:2f0c1d7e-5a61-4c3b-9e0f-7a1b2c3d4e5f</UDN><serviceList><service>"
           "<serviceType>urn:schemas-upnp-org:service:AVTransport:1</serviceType><serviceId>"
           "urn:upnp-org:serviceId:AVTransport</serviceId><SCPDURL>/avt.xml</SCPDURL><controlURL>"
           "/upnp/control/AVTransport</controlURL><eventSubURL>/upnp/event/AVTransport</eventSubURL></"
           "service>"
           "<service><serviceType>urn:schemas-upnp-org:service:RenderingControl:1</serviceType><serviceId>"
           "urn:upnp-org:serviceId:RenderingControl</serviceId><SCPDURL>/rcs.xml</SCPDURL><controlURL>"
           "/upnp/control/RenderingControl</controlURL><eventSubURL>/upnp/event/RenderingControl</"
           "eventSubURL>"
           "</service></serviceList></device></root>\n";
}

using Clock = std::chrono::steady_clock;

// The LastChange values a subscription received, with their arrival times.
struct Seen : UpnpGenaEventObserver {
    // Every event raises count, but only a variable named exactly LastChange adds a value and a
    // time. One lock covers both steps, so a test that sees count go up also finds the value
    // already stored.
    void Notify(const UpnpGenaEvent* event) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (uint32_t i = 0; i < event->count; i++) {
            if (strcmp(event->variables[i].name, "LastChange") == 0) {
                values.push_back(event->variables[i].value);
                // Taken from the steady clock, so the gaps between events stay right when the
                // system time is set during a run.
                times.push_back(Clock::now());
            }
        }
        count++;
    }
    // Takes the mutex itself, and std::mutex is not recursive: a test must not call this while it
    // holds a lock on the same Seen.
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return count;
    }
    std::mutex mutex;
    size_t count = 0;
    std::vector<std::string> values;
    std::vector<Clock::time_point> times;
};

// A text that does not parse is recorded as a failure together with the text itself, but the
// document is still returned and the test goes on with it.
std::unique_ptr<UpnpAvLastChange> Read(const std::string& text, unsigned int kind)
{
    std::unique_ptr<UpnpAvLastChange> doc(new UpnpAvLastChange(50, kind));
    EXPECT_EQ(0, doc->Set(text.c_str())) << text;
    return doc;
}

// name -> value of one instance, null when absent.
const char* ValueOf(const UpnpAvLastChange& doc, unsigned int id, const char* name)
{
    for (unsigned int i = 0; i < doc.GetCount(); i++) {
        const UpnpAvLastChangeInstance* in = doc.GetLastChangeInstance(i);
        // The id test is part of the loop condition, so an instance with another id is passed over
        // without reading its variables. When id 1 is wanted, instance 0 ends its inner loop at
        // once and the search moves on.
        for (unsigned int k = 0; in->GetInstanceID() == id && k < in->GetCount(); k++) {
            if (strcmp(in->GetName(k), name) == 0) {
                return in->GetValue(k);
            }
        }
    }
    return nullptr;
}

// What one SOAP call gave back. rc is the client's return value, 0 for success and 500 where the
// tests expect a fault, and errorCode is the UPnP error inside that fault. rc starts at -1, so an
// answer that was never filled in cannot pass for a success.
struct Answer {
    int rc = -1;
    int errorCode = 0;
    std::vector<std::pair<std::string, std::string>> out;
};

// Runs both ends in one process: TestRenderer as the device, m_soap for actions and m_cp for
// events. A test first calls Start, then subscribes with Seen objects of its own, sends actions
// through Call and compares the answers with the events that arrive.
class RendererNet : public ::testing::Test
{
  protected:
    // Called by each test rather than by SetUp, because the tests differ in baseOnly: true gives a
    // renderer made of the base classes alone. The device is started before the two clients that
    // talk to it.
    void Start(bool baseOnly)
    {
        m_port = NextPort();
        // A port has at most five digits, so with the terminator it fits the eight bytes.
        snprintf(m_portText, sizeof m_portText, "%u", m_port);
        m_description = Description();
        // The port text and the description are passed as pointers. Both live in members declared
        // before m_renderer, so they remain valid for as long as the renderer exists.
        m_renderer.reset(new TestRenderer(kLo, m_portText, "/desc.xml", m_description.c_str(), baseOnly));
        ASSERT_TRUE(m_renderer->IsMemoryAllocated());
        ASSERT_TRUE(m_renderer->BaseAvt()->IsReady());
        // A path bound to the renderer's callback that no registered service has.
        ASSERT_EQ(0, UpnpSoapBindCallback("/orphan/avt", UpnpAvtHandleActionRequest));
        ASSERT_EQ(0, m_renderer->StartDevice());
        ASSERT_EQ(0, m_soap.Initialize(2));
        ASSERT_EQ(0, m_cp.Initialize(4));
        // The control point listens on a port of its own, since the renderer already holds m_port
        // on the same loopback address.
        const UpnpAddress cpAddress{const_cast<char*>(kLo), NextPort()};
        ASSERT_EQ(0, m_cp.Start(&cpAddress, 1, nullptr));
    }
    // The ports are fixed numbers; in a network namespace of its own the test cannot collide with
    // sockets that other processes on the host have opened.
    void SetUp() override { PIRL_REQUIRE_PRIVATE_NETNS(); }
    // The clients are shut down before the renderer, so subscriptions are removed while the device
    // that granted them still exists. The control point gets raw pointers here; the objects
    // themselves stay in m_subscriptions until the fixture is destroyed.
    void TearDown() override
    {
        for (auto& s : m_subscriptions) {
            m_cp.RemoveSubscription(s.get());
        }
        m_cp.Finalize();
        m_soap.Finalize();
        m_renderer.reset();
    }

    // The fixture owns the subscription and the caller gets a raw pointer. That pointer survives
    // later calls, because a growing vector moves only the unique_ptr and not the object behind
    // it.
    UpnpGenaSubscription* Subscribe(const char* path, Seen* seen)
    {
        m_subscriptions.emplace_back(new UpnpGenaSubscription(seen));
        UpnpGenaSubscription* s = m_subscriptions.back().get();
        const std::string url = "http://127.0.0.1:" + std::to_string(m_port) + path;
        EXPECT_EQ(0, s->SetEventSubURL(url.c_str()));
        // The size is read after the new entry was added, so the first subscription listens on
        // /cb1 and the second on /cb2. Distinct paths let the control point tell the subscriptions
        // apart.
        EXPECT_EQ(0, s->SetCallbackPath(("/cb" + std::to_string(m_subscriptions.size())).c_str()));
        UpnpGenaRequest subscribe(UpnpGenaRequest::REQUEST_SUBSCRIBE);
        EXPECT_EQ(0, subscribe.Execute(&m_cp, s));
        return s;
    }

    // Sends one action and returns copies of everything the answer held. A service other than
    // "AVT" is taken as RenderingControl; path replaces the service's control URL only when a test
    // wants to reach a different one.
    Answer Call(const char* service, const char* action,
                const std::vector<std::pair<std::string, std::string>>& in, const char* path = nullptr)
    {
        // In-values go into the envelope as they are given: escape them once, as a peer does.
        std::vector<std::string> escaped;
        for (const auto& p : in) {
            // The additional byte leaves the escaping function room for its terminator, and the
            // resize below takes it off again so that the string holds the text alone.
            std::string e(UpnpDaUtilGetEscapedXMLLength(p.second.c_str()) + 1, '\0');
            UpnpDaUtilEscapeXML(&e[0], p.second.c_str(), e.size());
            e.resize(e.size() - 1);
            escaped.push_back(e);
        }
        // Filled in a second loop, once escaped has its final size. The arguments point into those
        // strings, and a vector that still grew could move them and leave the earlier pointers
        // dangling.
        std::vector<UpnpArgument> args;
        for (size_t i = 0; i < in.size(); i++) {
            args.push_back({const_cast<char*>(in[i].first.c_str()), const_cast<char*>(escaped[i].c_str())});
        }
        const bool avt = strcmp(service, "AVT") == 0;
        if (path == nullptr) {
            path = avt ? UpnpAVTransport::m_CONTROL_URL : UpnpRenderingControl::m_CONTROL_URL;
        }
        Answer a;
        UpnpArgument* out = nullptr;
        int outCount = 0;
        const char* description = nullptr;
        a.rc =
            m_soap.SendRequest(1, kLo, m_port, path,
                               avt ? UpnpAVTransport::m_SERVICE_TYPE : UpnpRenderingControl::m_SERVICE_TYPE,
                               action, args.empty() ? nullptr : &args[0], static_cast<int>(args.size()), &out,
                               &outCount, &a.errorCode, &description);
        // The names and values are copied into strings here because FreeRequest below gives the
        // client's memory back.
        for (int i = 0; i < outCount && out != nullptr; i++) {
            a.out.push_back({out[i].name, out[i].value});
        }
        m_soap.FreeRequest(1, out, outCount, description);
        return a;
    }

    unsigned short m_port = 0;
    char m_portText[8] = "";
    std::string m_description;
    std::unique_ptr<TestRenderer> m_renderer;
    UpnpSimulSoapClient m_soap;
    UpnpGenaControlPoint m_cp;
    std::vector<std::unique_ptr<UpnpGenaSubscription>> m_subscriptions;
};

// Follows the number of tasks from none to 2 to 25, with a new subscriber at each stage, since the
// initial event shows the state at the moment of subscribing.
TEST_F(RendererNet, InitialEventListsEveryTaskAndNothingWithoutTasks)
{
    Start(false);
    Seen none;
    Subscribe(UpnpAVTransport::m_EVENT_SUB_URL, &none);
    // The result is ignored on purpose: running into the time limit is the good case. The wait
    // only gives an unwanted event the chance to arrive before the count is checked.
    PirlWaitUntil([&] { return none.Count() > 0; }, 1000);
    EXPECT_EQ(0u, none.Count());

    m_renderer->AddTasks(2);
    Seen avt, rcs;
    Subscribe(UpnpAVTransport::m_EVENT_SUB_URL, &avt);
    UpnpGenaSubscription* rcsSubscription = Subscribe(UpnpRenderingControl::m_EVENT_SUB_URL, &rcs);
    ASSERT_TRUE(PirlWaitUntil([&] { return avt.Count() >= 1 && rcs.Count() >= 1; }, 10000));
    {
        std::lock_guard<std::mutex> lock(avt.mutex);
        ASSERT_EQ(1u, avt.values.size());
        std::unique_ptr<UpnpAvLastChange> doc = Read(avt.values[0], UpnpAvLastChange::KIND_AVT);
        ASSERT_EQ(2u, doc->GetCount());
        for (unsigned int i = 0; i < 2; i++) {
            EXPECT_EQ(i, doc->GetLastChangeInstance(i)->GetInstanceID());
            EXPECT_EQ(22u, doc->GetLastChangeInstance(i)->GetCount()); // every LastChange variable
        }
        EXPECT_STREQ("NO_MEDIA_PRESENT", ValueOf(*doc, 1, "TransportState"));
        // Position variables are not evented through LastChange in AVTransport; a control point
        // asks for them with GetPositionInfo. The initial event must therefore leave this one out.
        EXPECT_EQ(nullptr, ValueOf(*doc, 1, "RelativeTimePosition"));
    }
    {
        // The block ends this lock before rcs.Count() is called further down, which would
        // otherwise block on the same mutex.
        std::lock_guard<std::mutex> lock(rcs.mutex);
        std::unique_ptr<UpnpAvLastChange> doc = Read(rcs.values.at(0), UpnpAvLastChange::KIND_RCS);
        ASSERT_EQ(2u, doc->GetCount());
        EXPECT_STREQ("FactoryDefaults", ValueOf(*doc, 0, "PresetNameList"));
        // The RenderingControl event namespace contains /RCS/, so the raw text shows which kind of
        // document was sent, independently of the parser.
        EXPECT_NE(std::string::npos, rcs.values[0].find("/RCS/"));
    }
    // The AVTransport object ignores another service's event URL: the RenderingControl
    // subscriber gets no AVTransport document.
    m_renderer->Avt()->HandleSubscriptionRequest(UpnpRenderingControl::m_EVENT_SUB_URL,
                                                 rcsSubscription->GetSID());
    PirlWaitUntil([&] { return rcs.Count() > 1; }, 1000);
    EXPECT_EQ(1u, rcs.Count());

    // 25 tasks at their starting values: far above 8192 bytes, still one initial event.
    m_renderer->AddTasks(23);
    Seen many;
    Subscribe(UpnpAVTransport::m_EVENT_SUB_URL, &many);
    ASSERT_TRUE(PirlWaitUntil([&] { return many.Count() >= 1; }, 10000));
    std::lock_guard<std::mutex> lock(many.mutex);
    EXPECT_GT(many.values.at(0).size(), 8192u);
    std::unique_ptr<UpnpAvLastChange> doc = Read(many.values[0], UpnpAvLastChange::KIND_AVT);
    ASSERT_EQ(25u, doc->GetCount());
    // The ids continue across both AddTasks calls: 2 and 23 tasks give ids 0 to 24, in ascending
    // order in the document.
    EXPECT_EQ(24u, doc->GetLastChangeInstance(24)->GetInstanceID());
}

// Changes instance 1 of AVTransport and instance 0 of RenderingControl, reads the values back
// through actions, then checks that the events tell the same story without repeating anything.
TEST_F(RendererNet, ActionsChangeTasksAndModeratedEventsCarryOnlyChanges)
{
    Start(false);
    m_renderer->AddTasks(2);
    Seen avt, rcs;
    Subscribe(UpnpAVTransport::m_EVENT_SUB_URL, &avt);
    Subscribe(UpnpRenderingControl::m_EVENT_SUB_URL, &rcs);
    // No action is sent before both initial events are in, so values[0] is the starting state and
    // every later entry is a change. The loop below relies on this.
    ASSERT_TRUE(PirlWaitUntil([&] { return avt.Count() >= 1 && rcs.Count() >= 1; }, 10000));

    ASSERT_EQ(
        0,
        Call("AVT", "SetAVTransportURI",
             {{"InstanceID", "1"}, {"CurrentURI", "http://198.18.0.9/a.mp3"}, {"CurrentURIMetaData", kDidl}})
            .rc);
    ASSERT_EQ(0, Call("AVT", "Play", {{"InstanceID", "1"}, {"Speed", "1"}}).rc);
    ASSERT_EQ(
        0,
        Call("RCS", "SetVolume", {{"InstanceID", "0"}, {"Channel", "Master"}, {"DesiredVolume", "42"}}).rc);
    ASSERT_EQ(
        0, Call("RCS", "SetMute", {{"InstanceID", "0"}, {"Channel", "Master"}, {"DesiredMute", "true"}}).rc);
    Answer volume = Call("RCS", "GetVolume", {{"InstanceID", "0"}, {"Channel", "Master"}});
    ASSERT_EQ(0, volume.rc);
    EXPECT_EQ("42", volume.out.at(0).second);
    Answer info = Call("AVT", "GetTransportInfo", {{"InstanceID", "1"}});
    ASSERT_EQ(0, info.rc);
    EXPECT_EQ("PLAYING", info.out.at(0).second);
    Answer media = Call("AVT", "GetMediaInfo", {{"InstanceID", "1"}});
    ASSERT_EQ(0, media.rc);
    // The answer follows the order of the action's argument table: NrTracks, MediaDuration,
    // CurrentURI and then CurrentURIMetaData at index 3.
    EXPECT_EQ(kDidl, media.out.at(3).second);

    // Everything merged has been sent once the moderation period is over.
    auto has = [](Seen& s, const char* what) {
        // Locks for itself, so it may only be called while the caller does not hold s.mutex. The
        // check loop below releases its lock at the end of each pass, before has is used again.
        std::lock_guard<std::mutex> lock(s.mutex);
        for (const std::string& v : s.values) {
            if (v.find(what) != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    // Play and SetMute are the last changes made to their services, so their values mark the end
    // of the expected events.
    ASSERT_TRUE(PirlWaitUntil([&] { return has(avt, "PLAYING") && has(rcs, "Mute val=\"1\""); }, 10000));
    PirlWaitUntil([] { return false; }, 1000); // nothing further is due
    struct Check {
        Seen* seen;
        unsigned int kind;
    };
    for (const Check& c :
         {Check{&avt, UpnpAvLastChange::KIND_AVT}, Check{&rcs, UpnpAvLastChange::KIND_RCS}}) {
        std::lock_guard<std::mutex> lock(c.seen->mutex);
        // The initial event, the first change at once, the rest after the moderation period.
        ASSERT_GE(c.seen->values.size(), 3u);
        std::map<std::string, std::string> last; // "id/name" -> value of the latest event
        // Starts at 1 because the initial event lists all variables, changed or not, and would
        // spoil the comparison.
        for (size_t i = 1; i < c.seen->values.size(); i++) {
            // The first change may follow the initial event at once, so gaps count only from the
            // second change on. LastChange is moderated to one event per 0.2 seconds; 190 ms
            // leaves 10 ms for uneven delivery.
            if (i >= 2) {
                EXPECT_GE(c.seen->times[i] - c.seen->times[i - 1], std::chrono::milliseconds(190)) << i;
            }
            std::unique_ptr<UpnpAvLastChange> doc = Read(c.seen->values[i], c.kind);
            for (unsigned int k = 0; k < doc->GetCount(); k++) {
                const UpnpAvLastChangeInstance* in = doc->GetLastChangeInstance(k);
                // Only the instance that was acted on may appear; the untouched task of each
                // service must stay out of the change events.
                EXPECT_EQ(c.kind == UpnpAvLastChange::KIND_AVT ? 1u : 0u, in->GetInstanceID());
                for (unsigned int v = 0; v < in->GetCount(); v++) {
                    const std::string key = std::to_string(in->GetInstanceID()) + "/" + in->GetName(v);
                    // A key not met before starts as an empty string in the map, so its first
                    // value passes. If one event says PLAYING for 1/TransportState and a later one
                    // says PLAYING again, the two are equal and the check fails.
                    EXPECT_NE(last[key], in->GetValue(v)) << key << " sent again unchanged";
                    last[key] = in->GetValue(v);
                }
            }
        }
        if (c.kind == UpnpAvLastChange::KIND_AVT) {
            EXPECT_EQ("PLAYING", last["1/TransportState"]);
            EXPECT_EQ(kDidl, last["1/CurrentTrackMetaData"]); // the original text, read back
            EXPECT_EQ("http://198.18.0.9/a.mp3", last["1/AVTransportURI"]);
        } else {
            EXPECT_EQ("42", last["0/Volume"]);
            EXPECT_EQ("1", last["0/Mute"]);
        }
    }
    // Escaped once on the wire inside the property: the subscriber's value still holds the
    // document's own escaping of the metadata.
    EXPECT_TRUE(has(avt, "Tom &amp;amp; Jerry &amp;lt;3"));

    // Track metadata past 8192 characters: 7004, answered as 501.
    m_renderer->avtTasks[1]->positionMetaData.assign(8193, 'm');
    Answer position = Call("AVT", "GetPositionInfo", {{"InstanceID", "1"}});
    EXPECT_EQ(500, position.rc);
    EXPECT_EQ(501, position.errorCode);
    // The same unreadable InstanceID gives a different error in each service: 718 from AVTransport
    // and 702 from RenderingControl.
    Answer noInstance = Call("AVT", "GetMediaInfo", {{"InstanceID", "zero"}});
    EXPECT_EQ(718, noInstance.errorCode);
    Answer rcsNoInstance = Call("RCS", "GetMute", {{"InstanceID", "zero"}, {"Channel", "Master"}});
    EXPECT_EQ(702, rcsNoInstance.errorCode);
}

// No tasks are added here, so the answers come from the services alone: 401 for an action the base
// does not offer, and an invalid instance for one that it does.
TEST_F(RendererNet, BaseServicesAndUnknownControlUrls)
{
    Start(true);
    struct Case {
        const char* service;
        const char* action;
        std::vector<std::pair<std::string, std::string>> in;
        int errorCode;
    };
    // Play and ListPresets are required actions, so they get as far as looking up instance 0 and
    // fail there with 718 and 702. The others are optional in the standard and are turned down as
    // 401 before the instance matters.
    const Case cases[] = {
        {"AVT", "Record", {{"InstanceID", "0"}}, 401},
        {"AVT",
         "X_SetBGMURI",
         {{"InstanceID", "0"},
          {"CurrentBGMURI", "u"},
          {"CurrentBGMMetaData", ""},
          {"CurrentBGMPlayMode", "N"}},
         401},
        {"AVT", "Play", {{"InstanceID", "0"}, {"Speed", "1"}}, 718},
        {"AVT", "Pause", {{"InstanceID", "0"}}, 401},
        {"RCS", "GetVolumeDB", {{"InstanceID", "0"}, {"Channel", "Master"}}, 401},
        {"RCS", "ListPresets", {{"InstanceID", "0"}}, 702},
        {"RCS", "SetVolume", {{"InstanceID", "0"}, {"Channel", "Master"}, {"DesiredVolume", "5"}}, 401},
    };
    for (const Case& c : cases) {
        Answer a = Call(c.service, c.action, c.in);
        EXPECT_EQ(500, a.rc) << c.action;
        EXPECT_EQ(c.errorCode, a.errorCode) << c.action;
    }
    // A control URL no registered service has: the callbacks send nothing and return 501,
    // and the SOAP server's own fault answers the peer.
    EXPECT_EQ(501, UpnpAvtHandleActionRequest("/orphan/avt", "Play", 0, nullptr));
    EXPECT_EQ(501, UpnpRcsHandleActionRequest("/orphan/rcs", "GetMute", 0, nullptr));
    // Start bound this path to the AVTransport callback, so the request travels through the SOAP
    // server and the peer gets a complete fault, unlike the two direct calls above, which show
    // only the return value.
    Answer orphan = Call("AVT", "Play", {{"InstanceID", "0"}, {"Speed", "1"}}, "/orphan/avt");
    EXPECT_EQ(500, orphan.rc);
    EXPECT_EQ(501, orphan.errorCode);
}

} // namespace
