// A hosted service made with the module interface directly, reached by our own SOAP client
// and GENA control point over loopback: an action round trip, the initial and a general
// event, renewals beside events, and a SUBSCRIBE whose callback names another host.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../http/UpnpServerTestSupport.h"
#include "../ssdp/SsdpDescriptions.h"
#include "PirlScriptedPeer.h"
#include "PirlTestWait.h"
#include "UpnpDev.h"
#include "UpnpGenaControlPoint.h"
#include "UpnpGenaDevice.h"
#include "UpnpGenaRequest.h"
#include "UpnpGenaSubscription.h"
#include "UpnpSimulSoapClient.h"
#include "UpnpStatus.h"

namespace
{

// Runs a device and a control point in one process, each with its own loopback port, so that
// requests and events cross real connections in both directions. The fixture registers the
// callbacks between UpnpDevInit and UpnpDevStart, then starts the control point. An action goes
// from the SOAP client to EchoAction and back. A subscription makes the device call OnSubscribe,
// whose initial event, like the later UpnpGenaNotify ones, arrives at the control point's port and
// ends in RecordingObserver, which the tests poll.
const char* const kType = "urn:schemas-upnp-org:service:RenderingControl:1";

// The hosted service: an echo action (its values go back as they came, so the test sends
// only texts that need no escaping) and one evented variable.
int EchoAction(const char*, const char* action, int argc, Arguments* argv)
{
    // The reply takes an array of pointers, while the arguments arrive as an array of structs. The
    // pointers refer to argv itself, so the reply must be made before this callback returns.
    std::vector<Arguments*> outs;
    for (int i = 0; i < argc; ++i) {
        outs.push_back(&argv[i]);
    }
    return UpnpSoapReplyActionAnswer(action, argc, outs.data(), kType);
}

// Sends the new subscriber its first event, addressed by sid so that other subscribers on the path
// do not get it. The tests see it as sequence number 0 with the text "Volume=10;".
void OnSubscribe(const char* path, const char* sid)
{
    Arguments volume[] = {{(char*)"Volume", (char*)"10"}};
    UpnpGenaInitialNotify(path, sid, nullptr, 1, volume);
}

// Events arrive on a thread other than the test's, so both methods lock. Each event is flattened
// into "name=value;" pieces in the order received, and Events() returns a copy that a test can
// examine while more events come in.
class RecordingObserver : public UpnpGenaEventObserver
{
  public:
    void Notify(const UpnpGenaEvent* event) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        std::string text;
        for (uint32_t i = 0; i < event->count; ++i) {
            text += std::string(event->variables[i].name) + "=" + event->variables[i].value + ";";
        }
        m_events.emplace_back(event->seq, text);
    }
    std::vector<std::pair<unsigned int, std::string>> Events()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_events;
    }

  private:
    std::mutex m_mutex;
    std::vector<std::pair<unsigned int, std::string>> m_events;
};

class UpnpDeviceEndToEndTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        devicePort_ = upnptest::NextPort();
        cpPort_ = upnptest::NextPort();
        description_ = ssdptest::ExampleRoot();
        const UpnpAddress device[] = {{"127.0.0.1", devicePort_}};
        ASSERT_EQ(0, UpnpDevInit(device, 1, nullptr));
        ASSERT_EQ(0, UpnpSsdpRegisterDeviceDescription("/desc.xml", description_.c_str()));
        ASSERT_EQ(0, UpnpSoapBindCallback("/ctl", EchoAction));
        ASSERT_EQ(0, UpnpGenaDeviceRegistCallback("/evt", OnSubscribe));
        const int started = UpnpDevStart();
        ASSERT_EQ(0, started);
        ASSERT_EQ(0, cp_.Initialize(20));
        const UpnpAddress cp[] = {{"127.0.0.1", cpPort_}};
        ASSERT_EQ(0, cp_.Start(cp, 1, nullptr));
    }
    void TearDown() override
    {
        // The control point goes first, while the device is still there to talk to. It must also
        // be finalized before the fixture's members are destroyed, because it delivers events to
        // observer_.
        cp_.Finalize();
        UpnpDevFinish();
    }
    std::string EventUrl() const { return "http://127.0.0.1:" + std::to_string(devicePort_) + "/evt"; }

    int devicePort_ = 0;
    int cpPort_ = 0;
    std::string description_;
    UpnpGenaControlPoint cp_;
    RecordingObserver observer_;
};

TEST_F(UpnpDeviceEndToEndTest, AnActionCalledByOurSoapClient)
{
    UpnpSimulSoapClient pool;
    ASSERT_EQ(0, pool.Initialize(2));
    char name[] = "DesiredVolume";
    char value[] = "42";
    const UpnpArgument in[] = {{name, value}};
    UpnpArgument* out = nullptr;
    int outCount = -1;
    int errorCode = -1;
    const char* errorDescription = nullptr;
    EXPECT_EQ(0, pool.SendRequest(1, "127.0.0.1", devicePort_, "/ctl", kType, "SetVolume", in, 1, &out,
                                  &outCount, &errorCode, &errorDescription));
    ASSERT_EQ(1, outCount);
    EXPECT_STREQ("DesiredVolume", out[0].name);
    EXPECT_STREQ("42", out[0].value);
    // The results belong to the client's request, so they are given back under the same request
    // number, and only after the checks have read them.
    pool.FreeRequest(1, out, outCount, errorDescription);

    // An unbound control path reaches the client as a failure, not a hang.
    out = nullptr;
    // Together with the null pointer this clears the first call's results, which have been freed,
    // so the second FreeRequest cannot receive them again if the failing call leaves the outputs
    // untouched.
    outCount = -1;
    EXPECT_NE(0, pool.SendRequest(2, "127.0.0.1", devicePort_, "/none", kType, "SetVolume", in, 1, &out,
                                  &outCount, &errorCode, &errorDescription));
    pool.FreeRequest(2, out, outCount, errorDescription);
    EXPECT_EQ(0, pool.Finalize());
}

TEST_F(UpnpDeviceEndToEndTest, InitialAndGeneralEventsReachOurObserver)
{
    UpnpGenaSubscription s(&observer_);
    ASSERT_EQ(0, s.SetEventSubURL(EventUrl().c_str()));
    ASSERT_EQ(0, s.SetCallbackPath("/cb"));
    UpnpGenaRequest subscribe(UpnpGenaRequest::REQUEST_SUBSCRIBE);
    ASSERT_EQ(0, subscribe.Execute(&cp_, &s));
    EXPECT_EQ(300, s.GetTimeout());
    ASSERT_NE(nullptr, s.GetSID());
    // The general event is sent only after the initial one has arrived. This fixes the order the
    // checks rely on: sequence 0 with volume 10, then sequence 1 with volume 11.
    ASSERT_TRUE(PirlWaitUntil([&] { return observer_.Events().size() >= 1; }, 10000));
    Arguments volume[] = {{(char*)"Volume", (char*)"11"}};
    ASSERT_EQ(0, UpnpGenaNotify("/evt", nullptr, 1, volume));
    ASSERT_TRUE(PirlWaitUntil([&] { return observer_.Events().size() >= 2; }, 10000));
    auto events = observer_.Events();
    EXPECT_EQ(0u, events[0].first);
    EXPECT_EQ("Volume=10;", events[0].second);
    EXPECT_EQ(1u, events[1].first);
    EXPECT_EQ("Volume=11;", events[1].second);

    UpnpGenaRequest cancel(UpnpGenaRequest::REQUEST_UNSUBSCRIBE);
    EXPECT_EQ(0, cancel.Execute(&cp_, &s));
    // Unsubscribing also removes the entry from the control point, so the SID no longer finds a
    // subscription.
    EXPECT_EQ(nullptr, cp_.GetSubscription(s.GetSID()));
}

TEST_F(UpnpDeviceEndToEndTest, RenewalsRunBesideNotifies)
{
    UpnpGenaSubscription s(&observer_);
    ASSERT_EQ(0, s.SetEventSubURL(EventUrl().c_str()));
    ASSERT_EQ(0, s.SetCallbackPath("/cb"));
    UpnpGenaRequest subscribe(UpnpGenaRequest::REQUEST_SUBSCRIBE);
    ASSERT_EQ(0, subscribe.Execute(&cp_, &s));
    ASSERT_TRUE(PirlWaitUntil([&] { return observer_.Events().size() >= 1; }, 10000));
    const int rounds = 10;
    std::atomic<int> renewed{0};
    // Results are counted here and compared once the thread has been joined. The client
    // information alternates between a text on even rounds and null on odd ones, so it changes
    // while the other thread's events are coming in.
    std::thread renewer([&] {
        for (int i = 0; i < rounds; ++i) {
            UpnpGenaRequest renew(UpnpGenaRequest::REQUEST_RENEW);
            renewed += renew.Execute(&cp_, &s) == 0 ? 1 : 0;
            cp_.SetXAvClientInfo(i % 2 == 0 ? "av=1.0;" : nullptr); // replaced while requests run
        }
    });
    std::thread notifier([&] {
        for (int i = 0; i < rounds; ++i) {
            std::string text = std::to_string(i);
            // The argument wants a writable char pointer, so it points into the local string,
            // which lives until the end of the round and thus past the notify call.
            Arguments volume[] = {{(char*)"Volume", &text[0]}};
            UpnpGenaNotify("/evt", nullptr, 1, volume);
            PplThreadSleep(20);
        }
    });
    renewer.join();
    notifier.join();
    EXPECT_EQ(rounds, renewed.load());
    // Ten notifies plus the initial event make 11, numbered 0 to 10. A renewal that restarted the
    // numbering would break the match between index and sequence number below.
    ASSERT_TRUE(PirlWaitUntil([&] { return observer_.Events().size() >= (size_t)rounds + 1; }, 20000));
    auto events = observer_.Events();
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(i, events[i].first); // in order, none lost
    }
}

TEST_F(UpnpDeviceEndToEndTest, ACallbackOnAnotherHostIsRefusedAndGetsNoNotify)
{
    // The peer listens before the request goes out, so a notify sent by mistake would connect and
    // be counted.
    PirlScriptedPeer listener({{PirlScriptedPeer::ReadHead()}}, "127.0.0.1");
    const std::string request = "SUBSCRIBE /evt HTTP/1.1\r\nHost: 127.0.0.1\r\nCALLBACK: <http://127.0.0.1:" +
                                std::to_string(listener.Port()) +
                                "/cb>\r\nNT: upnp:event\r\nTIMEOUT: Second-300\r\n\r\n";
    std::string response = upnptest::RawExchange((unsigned short)devicePort_, request, "127.0.0.2");
    EXPECT_EQ(412, upnptest::StatusOf(response));
    // The callbacker would have run within about half a second.
    PplThreadSleep(1500);
    EXPECT_EQ(0, listener.Accepted());
}

} // namespace
