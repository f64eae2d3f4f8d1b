// A hosted device and service on the real device stack over loopback, driven by our SOAP
// client and our GENA control point: every answer path of an action request, a service
// that is not ready, and the initial event of a new subscriber.
#include <gtest/gtest.h>
#include <stdio.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../../../../demo/PirlDemoSwitch.h"
#include "DeviceTestSupport.h"
#include "PirlTestWait.h"
#include "PirlVethPeer.h"
#include "UpnpDev.h"
#include "UpnpEmbeddedDevice.h"
#include "UpnpGenaControlPoint.h"
#include "UpnpGenaRequest.h"
#include "UpnpGenaSubscription.h"
#include "UpnpSimulSoapClient.h"

using namespace devtest;

namespace
{

const char kLo[] = "127.0.0.1";

// Counts up from 47100 for the life of the process: the first call gives 47100, the next 47101. No
// two servers in these tests share a port, even while an earlier test's sockets are still closing.
// The counter has no lock, so call it from the test thread.
unsigned short NextPort()
{
    static int port = 47100;
    return static_cast<unsigned short>(port++);
}

// The bound callback is a plain function without a context argument, so it reaches its service
// through this pointer. SetUp sets it before binding the path, and TearDown clears it.
ProbeService* g_notReady = nullptr;

// Bound to a path of its own: hands every request to the service that is not ready.
int OnNotReady(const char* path, const char* action, int argc, Arguments* args)
{
    return g_notReady != nullptr ? g_notReady->HandleActionRequest(path, action, argc, args)
                                 : UPNP_ERR_INVALID;
}

// Holds one reply in strings of its own, so it outlives the client's buffers. rc is 0 for an
// answered request and otherwise the HTTP status, such as 500 or 404, while errorCode is the UPnP
// code carried in the fault.
struct Answer {
    int rc = -1;
    std::vector<std::pair<std::string, std::string>> out;
    int errorCode = 0;
    std::string errorDescription;
};

// Each test gets a fresh device with one ready service, one service that is not ready and one
// bound path that no service owns. A request goes from Call over loopback to the callback bound to
// its path, from there to a service, and comes back as an Answer.
class ServiceNet : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        PIRL_REQUIRE_PRIVATE_NETNS();
        m_port = NextPort();
        snprintf(m_portText, sizeof m_portText, "%u", m_port);
        m_description = Description();
        // The port text and description are members, so the pointers passed here stay valid until
        // TearDown has destroyed the device.
        m_device.reset(
            new UpnpDevice(kLo, m_portText, nullptr, "/probe/desc.xml", m_description.c_str(), nullptr));
        ASSERT_TRUE(m_device->IsMemoryAllocated());
        // Must come after the device: a service binds to the device stack while it is constructed,
        // and without one it would not be ready.
        m_service.reset(new ProbeService());
        ASSERT_TRUE(m_service->IsReady());
        // The slash and 1023 letters make 1024 characters, one more than a service can take. This
        // service therefore stays not ready although the device exists.
        const std::string longUrl = "/" + std::string(1023, 'c');
        m_notReady.reset(new ProbeService(longUrl.c_str(), "/notready/event"));
        g_notReady = m_notReady.get();
        ASSERT_EQ(0, UpnpSoapBindCallback("/notready/control", OnNotReady));
        // No registered service has this control URL, so OnAction is called but finds nobody to
        // hand the request to.
        ASSERT_EQ(0, UpnpSoapBindCallback("/orphan/control", OnAction));
        ASSERT_EQ(0, Registry().RegisterService(m_service.get()));
        ASSERT_EQ(0, m_device->StartDevice());
        EXPECT_FALSE(m_device->IsMemoryAllocated()); // the address list is gone
        ASSERT_EQ(0, m_soap.Initialize(2));
    }

    // The order matters. The client goes first so that no new request starts, then the stack is
    // finished, and only then are the services destroyed, because the registry and callbacks reach
    // them through raw pointers.
    void TearDown() override
    {
        m_soap.Finalize();
        // TearDown also runs when an assertion ended SetUp early, so the service or the device may
        // not exist yet.
        if (m_service) {
            Registry().UnregisterService(m_service.get());
        }
        if (m_device) {
            EXPECT_EQ(0, m_device->FinishDevice());
        }
        m_service.reset();
        m_notReady.reset();
        g_notReady = nullptr;
        m_device.reset();
    }

    // Sends one request and waits for its reply. In-values go out as given, so the caller escapes
    // any markup; out-values come back decoded.
    Answer Call(const char* action, const std::vector<std::pair<std::string, std::string>>& in = {},
                const char* path = "/probe/control")
    {
        // These entries only borrow the characters of the pairs in the parameter, which live until
        // the request is done.
        std::vector<UpnpArgument> args;
        for (const auto& p : in) {
            args.push_back({const_cast<char*>(p.first.c_str()), const_cast<char*>(p.second.c_str())});
        }
        Answer a;
        UpnpArgument* out = nullptr;
        int outCount = 0;
        const char* description = nullptr;
        // An empty vector has no first element to point at, so a call without arguments passes
        // null and a count of 0.
        a.rc =
            m_soap.SendRequest(1, kLo, m_port, path, kServiceType, action, args.empty() ? nullptr : &args[0],
                               static_cast<int>(args.size()), &out, &outCount, &a.errorCode, &description);
        // The values are copied before FreeRequest below, which ends the life of everything the
        // client returned, the error description included.
        for (int i = 0; i < outCount && out != nullptr; i++) {
            a.out.push_back({out[i].name, out[i].value});
        }
        a.errorDescription = description != nullptr ? description : "";
        m_soap.FreeRequest(1, out, outCount, description);
        return a;
    }

    unsigned short m_port = 0;
    char m_portText[8] = "";
    std::string m_description;
    std::unique_ptr<UpnpDevice> m_device;
    std::unique_ptr<ProbeService> m_service;
    std::unique_ptr<ProbeService> m_notReady; // its control URL does not fit
    UpnpSimulSoapClient m_soap;
};

// The action name selects the outcome. A refusal is expected as HTTP 500 with the UPnP code in the
// fault: 714 arrives unchanged, while Fail2002 and Fail900 both arrive as 501.
TEST_F(ServiceNet, EveryAnswerPathOfAnAction)
{
    struct Case {
        const char* action;
        int errorCode; // 0: answered
        std::vector<std::pair<std::string, std::string>> out;
    };
    // The two ampersand cases sit on either side of the size limit: 41000 times 5 is 205000 bytes,
    // 200 over 204800, while 40000 times 5 plus the terminator is 200001.
    const Case cases[] = {
        {"Nope", 401, {}},
        {"Fail2002", 501, {}},
        {"Fail714", 714, {}},
        {"Fail900", 501, {}},
        {"Amps", 501, {}}, // 41000 ampersands need more than 204800 bytes escaped
        // 40000 need 200001 bytes ("&amp;" is five characters): they fit and are answered.
        {"Amps40000", 0, {{"Out", std::string(40000, '&')}}},
        {"CutFirst", 501, {}}, // a cut first value is not hidden by a fine second one
        {"Markup", 0, {{"A", "<x a=\"1\">&</x>"}, {"B", "plain"}}}, // escaped once, read back
    };
    for (const Case& c : cases) {
        Answer a = Call(c.action);
        if (c.errorCode == 0) {
            EXPECT_EQ(0, a.rc) << c.action;
            EXPECT_EQ(c.out, a.out) << c.action;
        } else {
            EXPECT_EQ(500, a.rc) << c.action;
            EXPECT_EQ(c.errorCode, a.errorCode) << c.action;
            // The text repeats the action name, which shows that the fault belongs to this request
            // and not to the one before it.
            EXPECT_EQ(std::string("Action ") + c.action + " failed\n", a.errorDescription) << c.action;
        }
    }
    // In-values are escaped by the caller; the reader hands them on decoded.
    Answer echo = Call("Echo", {{"Text", "a &lt; b &amp; &quot;c&quot;"}});
    ASSERT_EQ(0, echo.rc) << echo.errorCode << " " << echo.errorDescription;
    // The value was decoded for the action, escaped in the reply and decoded again by the client.
    // One escape too many on the way back would leave "a &lt; b" here.
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"Result", "a < b & \"c\""}}), echo.out);
}

// A request is compared with the service's document before its action runs, so a refused one must
// leave the action's call counter untouched.
TEST_F(ServiceNet, InArgumentsMustBeThoseOfTheScpd)
{
    // Pair declares two in-arguments and one out-argument. The out-argument must not count towards
    // what the caller has to send, or the first case with A and B would be refused.
    const char scpd[] =
        "<?xml version=\"1.0\"?><scpd "
        "xmlns=\"urn:schemas-upnp-org:service-1-0\"><specVersion><major>1</major>"
        "<minor>0</minor></specVersion><actionList><action><name>Pair</name><argumentList>"
        "<argument><name>A</name><direction>in</direction><relatedStateVariable>V</relatedStateVariable>"
        "</argument><argument><name>B</name><direction>in</direction><relatedStateVariable>V"
        "</relatedStateVariable></argument><argument><name>Out</name><direction>out</direction>"
        "<relatedStateVariable>V</relatedStateVariable></argument></argumentList></action></actionList>"
        "<serviceStateTable><stateVariable sendEvents=\"no\"><name>V</name><dataType>string</dataType>"
        "</stateVariable></serviceStateTable></scpd>";
    ASSERT_EQ(0, m_service->SetScpd(scpd));
    FixedAction* pair = m_service->Action("Pair");
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> in;
        int errorCode; // 0: reaches the action
    };
    // Names are matched exactly and in any order. Comparing the number of arguments is not enough:
    // A sent twice also makes two, yet B is missing.
    const Case cases[] = {
        {"as declared", {{"A", "1"}, {"B", "2"}}, 0},
        {"in another order", {{"B", "2"}, {"A", "1"}}, 0},
        {"one missing", {{"A", "1"}}, 402},
        {"none", {}, 402},
        {"an extra one", {{"A", "1"}, {"B", "2"}, {"C", "3"}}, 402},
        {"a misnamed one", {{"A", "1"}, {"b", "2"}}, 402},
        {"one twice", {{"A", "1"}, {"A", "2"}}, 402},
    };
    for (const Case& c : cases) {
        // The counter keeps growing over the cases, so each one is measured from its own starting
        // value: plus one if the request reaches the action, otherwise no change.
        const int before = pair->calls.load();
        Answer a = Call("Pair", c.in);
        EXPECT_EQ(c.errorCode == 0 ? 0 : 500, a.rc) << c.what;
        if (c.errorCode != 0) {
            EXPECT_EQ(c.errorCode, a.errorCode) << c.what;
        }
        EXPECT_EQ(c.errorCode == 0 ? before + 1 : before, pair->calls.load()) << c.what;
    }
    // An action the document does not list is not checked.
    EXPECT_EQ(0, Call("Echo", {{"Text", "x"}, {"Other", "y"}}).rc);
}

TEST_F(ServiceNet, UnansweredRequestsReachThePeerAs501)
{
    const std::string longUrl = "/" + std::string(1023, 'c');
    EXPECT_FALSE(m_notReady->IsReady());
    // The path is the very URL the service was built with, so the refusal comes from its not being
    // ready and not from a mismatch.
    EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, m_notReady->HandleActionRequest(longUrl.c_str(), "Echo", 0, nullptr));
    // A ready service also refuses a path other than its own control URL, with a different code.
    EXPECT_EQ(UPNP_ERR_INVALID, m_service->HandleActionRequest("/other", "Echo", 0, nullptr));

    struct Case {
        const char* what;
        const char* path;
        int rc;
        int errorCode;
    };
    // The local codes 7005 and 7000 stay on the device side; the peer sees 501 for both. An
    // unbound path never reaches a callback and gets a bare 404 without a UPnP error.
    const Case cases[] = {
        {"service not ready (7005)", "/notready/control", 500, 501},
        {"no service for the path (7000)", "/orphan/control", 500, 501},
        {"nothing bound", "/unbound/control", 404, 0},
    };
    for (const Case& c : cases) {
        Answer a = Call("Echo", {{"Text", "x"}}, c.path);
        EXPECT_EQ(c.rc, a.rc) << c.what;
        // Here 0 means that the reply has no UPnP code to compare.
        if (c.errorCode != 0) {
            EXPECT_EQ(c.errorCode, a.errorCode) << c.what;
        }
    }
    EXPECT_EQ(0, Call("Echo", {{"Text", "x"}}).rc); // the ready service still answers
}

TEST_F(ServiceNet, InitialEventCarriesTheEventedVariablesEscapedOnce)
{
    // 7000 characters, one in four markup: 12250 bytes once escaped.
    std::string big;
    for (int i = 0; i < 7000; i++) {
        // The index cycles through '<', 'a', '&' and 'b', giving 1750 of each. Escaping adds 3
        // bytes per '<' and 4 per '&', so the 7000 characters become 19250.
        big += "<a&b"[i % 4];
    }
    m_service->LoadVariables(big);

    // Collects events for the test thread to inspect. It copies the strings out of each event, so
    // nothing here depends on the event after Notify returns.
    struct Seen : UpnpGenaEventObserver {
        void Notify(const UpnpGenaEvent* event) override
        {
            std::lock_guard<std::mutex> lock(mutex);
            std::vector<std::pair<std::string, std::string>> vars;
            for (uint32_t i = 0; i < event->count; i++) {
                vars.push_back({event->variables[i].name, event->variables[i].value});
            }
            events.push_back(vars);
        }
        // Takes the lock itself, and the mutex is not recursive, so it must not be called while
        // the caller holds it.
        size_t Count()
        {
            std::lock_guard<std::mutex> lock(mutex);
            return events.size();
        }
        std::mutex mutex;
        std::vector<std::vector<std::pair<std::string, std::string>>> events;
    } seen;

    // Declared after the observer, so the control point and the subscription are both gone before
    // the observer they report to.
    UpnpGenaControlPoint cp;
    ASSERT_EQ(0, cp.Initialize(4));
    const UpnpAddress cpAddress{kLo, NextPort()};
    ASSERT_EQ(0, cp.Start(&cpAddress, 1, nullptr));
    UpnpGenaSubscription subscription(&seen);
    const std::string eventUrl = "http://127.0.0.1:" + std::to_string(m_port) + "/probe/event";
    ASSERT_EQ(0, subscription.SetEventSubURL(eventUrl.c_str()));
    ASSERT_EQ(0, subscription.SetCallbackPath("/cb"));
    UpnpGenaRequest subscribe(UpnpGenaRequest::REQUEST_SUBSCRIBE);
    // Success here only means that the subscription was accepted. The initial event arrives as a
    // separate message to the callback path, hence the wait below.
    ASSERT_EQ(0, subscribe.Execute(&cp, &subscription));

    ASSERT_TRUE(PirlWaitUntil([&] { return seen.Count() >= 1; }, 10000));
    {
        // The lock is confined to this block. Held across the next wait, it would block both Count
        // and the delivery of the second event.
        std::lock_guard<std::mutex> lock(seen.mutex);
        // One event carries both variables in table order. Index 1 is B, so the variable at index
        // 0 is not evented and must be absent.
        const std::vector<std::pair<std::string, std::string>> expected = {{"B", "b & <b>"}, {"D", big}};
        EXPECT_EQ(expected, seen.events[0]);
    }

    // A later change of an evented variable reaches the subscriber the same way.
    ASSERT_EQ(0, m_service->GetStateVariable()->SetValue(1, "x<y"));
    ASSERT_TRUE(PirlWaitUntil([&] { return seen.Count() >= 2; }, 10000));
    {
        std::lock_guard<std::mutex> lock(seen.mutex);
        // Unlike the initial event, this one names only the variable that changed.
        EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"B", "x<y"}}), seen.events[1]);
    }
    // The subscription is destroyed before the control point at the end of the scope, so it is
    // taken out first.
    cp.RemoveSubscription(&subscription);
    cp.Finalize();
}

TEST(DemoSwitchNet, SetTargetTakesOnlyAUpnpBoolean)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    pirldemo::DemoSwitch device;
    const unsigned short port = NextPort();
    ASSERT_EQ(0, device.Start(kLo, port, nullptr));
    UpnpSimulSoapClient soap;
    ASSERT_EQ(0, soap.Initialize(1));
    // Reduces a reply to 0 or the UPnP error code. The status is copied before FreeRequest and
    // left alone unless exactly one value came back.
    auto call = [&](const char* action, std::vector<UpnpArgument> in, std::string* status) {
        UpnpArgument* out = nullptr;
        int outCount = 0;
        int errorCode = 0;
        const char* description = nullptr;
        int rc = soap.SendRequest(1, kLo, port, pirldemo::kControlPath, pirldemo::kServiceType, action,
                                  in.empty() ? nullptr : &in[0], static_cast<int>(in.size()), &out, &outCount,
                                  &errorCode, &description);
        if (status != nullptr && outCount == 1) {
            *status = out[0].value;
        }
        soap.FreeRequest(1, out, outCount, description);
        return rc == 0 ? 0 : errorCode;
    };
    struct Case {
        const char* value;
        int errorCode;
        const char* status; // GetStatus afterwards
    };
    // The cases share one switch, so their order counts: a refused value must leave the state
    // before it. The first three keep the initial "0", "yes" turns it to "1", and "TRUE" shows
    // that letter case is ignored.
    const Case cases[] = {
        {"maybe", 402, "0"}, {"2", 402, "0"}, {"", 402, "0"}, {"yes", 0, "1"},
        {"TRUE", 0, "1"},    {"no", 0, "0"},  {"1", 0, "1"},  {"false", 0, "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.errorCode, call("SetTarget", {{(char*)"newTargetValue", (char*)c.value}}, nullptr))
            << c.value;
        // Starts empty for each case, so a missing reply cannot pass with the previous status.
        std::string status;
        EXPECT_EQ(0, call("GetStatus", {}, &status));
        EXPECT_EQ(c.status, status) << c.value;
    }
    // The argument list is checked against the switch's own document.
    EXPECT_EQ(402, call("SetTarget", {{(char*)"NewTargetValue", (char*)"1"}}, nullptr));
    // The right argument does not excuse an extra one.
    EXPECT_EQ(402,
              call("SetTarget", {{(char*)"newTargetValue", (char*)"1"}, {(char*)"x", (char*)"1"}}, nullptr));
    soap.Finalize();
    device.Stop();
}

TEST(DeviceNet, PortTextAndMemoryFlag)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    const std::string description = Description();
    {
        // A port text with a trailing letter is kept as given and only refused on start. The inner
        // scope destroys this device before the shared pointers are checked, and before the next
        // device creates them anew.
        UpnpDevice device(kLo, "80x", nullptr, "/probe/desc.xml", description.c_str(), nullptr);
        EXPECT_TRUE(device.IsMemoryAllocated());
        EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, device.StopDevice());
        EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, device.StartDevice());
        EXPECT_FALSE(device.IsMemoryAllocated());
        EXPECT_EQ(0, device.FinishDevice()); // never initialised
        EXPECT_STREQ("80x", device.GetSsdpPortNumber());
        EXPECT_STREQ(kLo, device.GetIpAddress());
    }
    EXPECT_EQ(nullptr, g_ptimer); // the creator deleted the shared objects
    EXPECT_EQ(nullptr, g_pthreadFactory);

    char port[8];
    snprintf(port, sizeof port, "%u", NextPort());
    UpnpDevice root(kLo, port, "/tmp", "/probe/desc.xml", description.c_str(), nullptr);
    ASSERT_NE(nullptr, g_ptimer);
    {
        // An embedded device answers the getters with its root's values. Its own start, stop and
        // finish succeed without touching the root, which is still unstarted after this block.
        UpnpEmbeddedDevice embedded(&root);
        EXPECT_TRUE(embedded.IsMemoryAllocated());
        EXPECT_EQ(0, embedded.StartDevice());
        EXPECT_EQ(0, embedded.StopDevice());
        EXPECT_EQ(0, embedded.FinishDevice());
        EXPECT_STREQ(port, embedded.GetSsdpPortNumber());
        EXPECT_STREQ(kLo, embedded.GetIpAddress());
        EXPECT_STREQ("/tmp", embedded.GetDescriptionDirectory());
        EXPECT_STREQ("/probe/desc.xml", embedded.GetDescriptionUrl());
        EXPECT_EQ(root.GetDescription(), embedded.GetDescription());
    }
    EXPECT_TRUE(root.IsMemoryAllocated());
    EXPECT_EQ(0, root.StartDevice());
    EXPECT_FALSE(root.IsMemoryAllocated());
    // Not started twice: the stack refuses, and the device may no longer start.
    EXPECT_NE(0, root.StartDevice());
    // The refused second start leaves the device marked as not initialised, so stopping is refused
    // too, while finishing still succeeds.
    EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, root.StopDevice());
    EXPECT_EQ(0, root.FinishDevice());
    EXPECT_EQ(0, root.FinishDevice()); // finished once only
}

} // namespace
