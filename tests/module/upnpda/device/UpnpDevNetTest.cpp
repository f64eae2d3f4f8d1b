// The device-side module interface: its states, the set-up checks, the replies from a SOAP
// callback, the description lookup, the start's roll-back and the finish that waits for a
// reply in flight.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "../http/UpnpServerTestSupport.h"
#include "../ssdp/SsdpDescriptions.h"
#include "PirlTestWait.h"
#include "UpnpDev.h"
#include "UpnpGenaDevice.h"
#include "UpnpStatus.h"

// Starts the stack; the test fails when it cannot start.
#define START_OR_SKIP()                                                                                      \
    do {                                                                                                     \
        const int started_ = UpnpDevStart();                                                                 \
        ASSERT_EQ(0, started_);                                                                              \
    } while (0)

namespace
{

using upnptest::BodyOf;
using upnptest::FieldOf;
using upnptest::HasField;
using upnptest::RawExchange;
using upnptest::StatusOf;

// Drives the device stack through direct module calls and real HTTP exchanges over loopback, and
// checks each result against the state the stack is in. The fixture picks a port per test, and
// Stack() does the set-up that belongs between UpnpDevInit and UpnpDevStart, since the setters are
// refused once the stack runs. A SOAP request goes from Call() and Post() to the stack, which
// invokes Action(), and that passes the action name to the handler a test put in g_action. The
// stack and g_action are process-wide, so TearDown must leave both ready for the next test.
const char* const kType = "urn:schemas-upnp-org:service:Test:1";

// The handler runs on a different thread from the test body and there is no lock, so assign it
// before sending the request and leave it alone until the exchange or UpnpDevFinish is over.
std::function<void(const char* action)> g_action;

// The reply functions take no request argument, so a handler calls them from inside this callback.
// The return value is 0 even if the handler sent no reply or its reply was refused; the server
// then answers with a 500 of its own.
int Action(const char*, const char* action, int, Arguments*)
{
    if (g_action) {
        g_action(action);
    }
    return 0;
}

// Puts the action name into the start tag, the end tag and the SOAPACTION header, so the three
// agree. It is not escaped and must be a valid XML name. The body is built first because
// Content-Length needs its size.
std::string Post(const char* action)
{
    std::string body =
        std::string(
            "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
            "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:") +
        action + " xmlns:u=\"" + kType + "\"></u:" + action + "></s:Body></s:Envelope>";
    return std::string(
               "POST /control HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\nSOAPACTION: \"") +
           kType + "#" + action + "\"\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

class UpnpDevTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        port_ = upnptest::NextPort();
        address_[0] = {"127.0.0.1", port_};
        description_ = ssdptest::ExampleRoot();
        g_action = nullptr;
    }
    void TearDown() override
    {
        // The result is ignored because a test may have finished the stack already or never set it
        // up, which gives VASK_ERR_STATE. Finishing comes before g_action is cleared: it waits for
        // a running callback, so the handler is not destroyed while it executes.
        UpnpDevFinish();
        // The device information outlives UpnpDevFinish and can be set before UpnpDevInit, so
        // without this call the X-AV headers of one test could show up in the next.
        UpnpSetPometDeviceInformation(nullptr);
        g_action = nullptr;
    }
    // Init, one description, the control path.
    void Stack()
    {
        ASSERT_EQ(0, UpnpDevInit(address_, 1, nullptr));
        ASSERT_EQ(0, UpnpSsdpRegisterDeviceDescription("/desc.xml", description_.c_str()));
        ASSERT_EQ(0, UpnpSoapBindCallback("/control", Action));
    }
    std::string Call(const char* action) { return RawExchange((unsigned short)port_, Post(action)); }

    int port_ = 0;
    UpnpAddress address_[1];
    std::string description_;
};

TEST_F(UpnpDevTest, InitChecks)
{
    // Each row must fail without leaving anything half built. The last one shows that the address
    // alone makes a duplicate: ports 8000 and 8001 differ, yet the pair is refused.
    struct Case {
        const char* name;
        std::vector<UpnpAddress> addresses;
        int result;
    } const cases[] = {
        {"no addresses", {}, VASK_ERR_INVALID},
        {"a null text", {{nullptr, 8000}}, VASK_ERR_INVALID},
        {"port 443", {{"127.0.0.1", 443}}, VASK_ERR_INVALID},
        {"any port", {{"127.0.0.1", -1}}, VASK_ERR_INVALID},
        {"a duplicate address", {{"127.0.0.1", 8000}, {"127.0.0.1", 8001}}, VASK_ERR_INVALID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, UpnpDevInit(c.addresses.empty() ? nullptr : c.addresses.data(),
                                        (unsigned int)c.addresses.size(), nullptr));
        EXPECT_EQ(VASK_ERR_STATE, UpnpDevFinish()); // nothing was built
    }
    // A valid init directly after the refused ones shows that they left no state behind. A second
    // init is then refused until the stack is finished.
    ASSERT_EQ(0, UpnpDevInit(address_, 1, nullptr));
    EXPECT_EQ(VASK_ERR_STATE, UpnpDevInit(address_, 1, nullptr));
    EXPECT_EQ(VASK_ERR_STATE, UpnpDevStart()); // the SSDP device has no root description yet
}

TEST_F(UpnpDevTest, ServerNameAndStateOfTheSetters)
{
    Stack();
    EXPECT_EQ(VASK_ERR_INVALID, UpnpSetServerName(nullptr, "2", "P", "1"));
    // The name is made of 980 characters to exceed what the setter accepts, so an overlong name is
    // reported instead of being cut.
    EXPECT_EQ(VASK_ERR_INVALID, UpnpSetServerName(std::string(980, 'o').c_str(), "2", "P", "1"));
    ASSERT_EQ(0, UpnpSetServerName("FedoraCore", "2", "VASK-X", "1.9.1"));
    // The second accepted call replaces the first: the header checked below is built from these
    // four texts as "Linux/6", the fixed "UPnP/1.0" and "Pirl/2.0".
    ASSERT_EQ(0, UpnpSetServerName("Linux", "6", "Pirl", "2.0"));
    START_OR_SKIP();
    std::string response = RawExchange((unsigned short)port_, "GET /desc.xml HTTP/1.1\r\nHost: h\r\n\r\n");
    EXPECT_EQ(200, StatusOf(response));
    EXPECT_EQ("Linux/6 UPnP/1.0 Pirl/2.0", FieldOf(response, "Server"));
    EXPECT_EQ(VASK_ERR_STATE, UpnpSetServerName("FedoraCore", "2", "VASK-X", "1.9.1"));
    EXPECT_EQ(VASK_ERR_STATE, UpnpSoapBindCallback("/other", Action));
    EXPECT_EQ(VASK_ERR_STATE, UpnpSsdpRegisterServiceDescription("/s.xml", "<scpd/>"));
    EXPECT_EQ(VASK_ERR_STATE, UpnpSetHttpNac(nullptr));
    EXPECT_EQ(VASK_ERR_STATE, UpnpDevStart());
}

TEST_F(UpnpDevTest, TheDefaultServerName)
{
    // No name is set here. When the preceding test ran in the same process, its "Linux/6" must not
    // survive the finish and the new init.
    Stack();
    START_OR_SKIP();
    std::string response = RawExchange((unsigned short)port_, "GET /desc.xml HTTP/1.1\r\nHost: h\r\n\r\n");
    EXPECT_EQ("FedoraCore/2 UPnP/1.0 VASK-X/1.9.1", FieldOf(response, "Server"));
}

TEST_F(UpnpDevTest, RepliesFromTheCallback)
{
    Stack();
    START_OR_SKIP();
    std::atomic<int> result{-1};
    g_action = [&](const char* action) {
        const std::string name = action;
        if (name == "Empty") {
            result = UpnpSoapReplyActionAnswer(action, 0, nullptr, kType);
        } else if (name == "BadCode") {
            // The code is not a number, so the call fails and stores no reply. The client still
            // gets an answer, the server's own error 501, as the table below expects.
            result = UpnpSoapReplyError("abc", "x");
        } else if (name == "Invalid") {
            result = UpnpSoapReplyInvalidActionError();
        } else if (name == "Memory") {
            result = UpnpSoapReplyOutOfMemoryError();
        } else if (name == "Accessors") {
            std::string seen = std::string(UpnpSoapGetClientAddress() ? UpnpSoapGetClientAddress() : "-") +
                               "|" + (UpnpSoapGetLocalIpAddress() ? UpnpSoapGetLocalIpAddress() : "-") + "|" +
                               (UpnpSoapGetRequestHeader("Host") ? UpnpSoapGetRequestHeader("Host") : "-");
            PplTime received = UpnpSoapGetReceivedTime();
            // The header is set ahead of the reply it is to travel with. This is how values seen
            // inside the callback get back to the client for checking.
            UpnpSoapSetResponseHeader("X-Seen", seen.c_str());
            result = received.sec != 0 && UpnpSoapGetAccessInfo() != nullptr ? 0 : 1;
            Arguments out = {(char*)"Out", (char*)"v"};
            Arguments* outs[] = {&out};
            UpnpSoapReplyActionAnswer(action, 1, outs, kType);
        }
    };
    struct Case {
        const char* action;
        int result;
        int status;
        const char* bodyPart;
    } const cases[] = {
        {"Empty", 0, 200,
         "<u:EmptyResponse xmlns:u=\"urn:schemas-upnp-org:service:Test:1\"></u:EmptyResponse>"},
        {"BadCode", VASK_ERR_INVALID, 500, "<errorCode>501</errorCode>"},
        {"Invalid", 0, 500, "<errorCode>401</errorCode><errorDescription>Invalid Action</errorDescription>"},
        {"Memory", 0, 500, "<errorCode>603</errorCode><errorDescription>Out of Memory</errorDescription>"},
        {"Accessors", 0, 200, "<Out>v</Out>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // No handler stores -1, so a callback that did not run cannot pass on the result of the
        // previous row.
        result = -1;
        std::string response = Call(c.action);
        EXPECT_EQ(c.result, result.load());
        EXPECT_EQ(c.status, StatusOf(response));
        EXPECT_NE(std::string::npos, BodyOf(response).find(c.bodyPart)) << BodyOf(response);
        if (std::string(c.action) == "Accessors") {
            EXPECT_EQ("127.0.0.1|127.0.0.1|127.0.0.1", FieldOf(response, "X-Seen"));
        }
    }
}

TEST_F(UpnpDevTest, RepliesOutsideTheStartedStateGive2004)
{
    Arguments* none = nullptr;
    // Run once per state. The functions that return a code must give VASK_ERR_STATE, while the
    // accessors have no code to return and give null or a zero time instead.
    auto all = [&] {
        std::vector<int> results = {UpnpSoapReplyActionAnswer("A", 0, &none, kType),
                                    UpnpSoapReplyError("401", "x"),
                                    UpnpSoapReplyInvalidActionError(),
                                    UpnpSoapReplyOutOfMemoryError(),
                                    UpnpSoapSetResponseHeader("A", "b"),
                                    UpnpSsdpNotify(nullptr, nullptr, UPNP_SSDP_NOTIFICATION_ALIVE, nullptr)};
        for (int r : results) {
            EXPECT_EQ(VASK_ERR_STATE, r);
        }
        EXPECT_EQ(nullptr, UpnpSoapGetRequestHeader("Host"));
        EXPECT_EQ(nullptr, UpnpSoapGetClientAddress());
        EXPECT_EQ(0, UpnpSoapGetReceivedTime().sec);
    };
    all(); // never set up
    Stack();
    all(); // initialised, not started
}

TEST_F(UpnpDevTest, FinishWaitsForAReplyInFlight)
{
    Stack();
    START_OR_SKIP();
    PirlLatch inCallback;
    std::atomic<int> late{-1};
    std::atomic<int64_t> callbackEnd{0};
    // The handler refers to locals of this test. That holds only because UpnpDevFinish and the
    // join below keep the test from returning while it runs.
    g_action = [&](const char*) {
        inCallback.Open();
        // Finish has begun meanwhile: the state is 0, the reply is refused.
        PplThreadSleep(800);
        late = UpnpSoapReplyActionAnswer("Slow", 0, nullptr, kType);
        callbackEnd = PirlNowMs();
    };
    std::string response;
    std::thread client([&] { response = Call("Slow"); });
    EXPECT_TRUE(inCallback.Wait(10000));
    // Finish thus begins about 100 ms into the callback's 800 ms sleep and has to block for
    // roughly the remaining 700 ms.
    PplThreadSleep(100);
    EXPECT_EQ(0, UpnpDevFinish());
    // Taken before the join, so the time spent waiting for the client is not mistaken for a wait
    // inside UpnpDevFinish.
    const int64_t finished = PirlNowMs();
    client.join();
    EXPECT_EQ(VASK_ERR_STATE, late.load());
    EXPECT_GE(finished, callbackEnd.load());
    EXPECT_EQ(500, StatusOf(response)); // the server still answers the action
    EXPECT_EQ(VASK_ERR_STATE, UpnpDevFinish());
}

TEST_F(UpnpDevTest, DescriptionLookupByState)
{
    const char* text = nullptr;
    // The lookup works from init to finish, whether started or not. Outside that span it reports
    // the state, which differs from the error for a path that was not registered.
    EXPECT_EQ(VASK_ERR_STATE, UpnpSsdpGetMyDescription("/desc.xml", &text));
    Stack();
    EXPECT_EQ(0, UpnpSsdpGetMyDescription("/desc.xml", &text));
    EXPECT_EQ(description_, text);
    EXPECT_EQ(UPNP_ERR_SSDP_NO_DESCRIPTION, UpnpSsdpGetMyDescription("/other.xml", &text));
    START_OR_SKIP();
    EXPECT_EQ(0, UpnpSsdpGetMyDescription("/desc.xml", &text));
    ASSERT_EQ(0, UpnpDevFinish());
    EXPECT_EQ(VASK_ERR_STATE, UpnpSsdpGetMyDescription("/desc.xml", &text));
}

TEST_F(UpnpDevTest, AFailedSsdpStartRollsBackToState1)
{
    // A root device takes three messages and each service one more, so 99 services make 102.
    // Registration in Stack() still accepts the description; the start is what fails.
    description_ = ssdptest::RootWithServices(99); // 102 messages per set
    Stack();
    EXPECT_EQ(VASK_ERR_STATE, UpnpDevStart());
    Arguments change[] = {{(char*)"V", (char*)"1"}};
    EXPECT_EQ(VASK_ERR_STATE, UpnpGenaNotify("/e", nullptr, 1, change)); // GENA stopped
    // An empty response means that the HTTP server is not serving either, so the roll-back reaches
    // the parts started before SSDP.
    EXPECT_EQ("", RawExchange((unsigned short)port_, "GET /desc.xml HTTP/1.1\r\nHost: h\r\n\r\n", "127.0.0.1",
                              2000));
    // Binding is refused in the started state, so success here proves that the failed start left
    // the stack initialised and open to further set-up.
    EXPECT_EQ(0, UpnpSoapBindCallback("/again", Action)); // still state 1
    const char* text = nullptr;
    EXPECT_EQ(0, UpnpSsdpGetMyDescription("/desc.xml", &text));
}

TEST_F(UpnpDevTest, XAvValues)
{
    PometDeviceInformation bad;
    bad.av = (char*)"bad value";
    bad.cn = (char*)"Maker";
    bad.mn = (char*)"Model";
    bad.mv = (char*)"1";
    PometDeviceInformation good;
    good.av = (char*)"1.0";
    good.cn = (char*)"Maker";
    good.mn = (char*)"Model";
    good.mv = (char*)"1";
    good.pa = (char*)"Living room";
    ASSERT_EQ(0, UpnpSetPometDeviceInformation(&good));
    // The refused value also discards the good one set just before: the first response below
    // carries neither X-AV header. Hence the good value is set again for the second round.
    EXPECT_NE(0, UpnpSetPometDeviceInformation(&bad));
    Stack();
    START_OR_SKIP();
    std::string response = RawExchange((unsigned short)port_, "GET /desc.xml HTTP/1.1\r\nHost: h\r\n\r\n");
    EXPECT_EQ(200, StatusOf(response));
    EXPECT_FALSE(HasField(response, "X-AV-Server-Info"));
    EXPECT_FALSE(HasField(response, "X-AV-Physical-Unit-Info"));
    ASSERT_EQ(0, UpnpDevFinish());

    ASSERT_EQ(0, UpnpSetPometDeviceInformation(&good));
    Stack();
    START_OR_SKIP();
    response = RawExchange((unsigned short)port_, "GET /desc.xml HTTP/1.1\r\nHost: h\r\n\r\n");
    EXPECT_NE(std::string::npos, FieldOf(response, "X-AV-Server-Info").find("Maker"));
    EXPECT_TRUE(HasField(response, "X-AV-Physical-Unit-Info"));
}

} // namespace
