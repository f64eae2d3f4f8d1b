// The SOAP server behind a real UPnP HTTP server on loopback: what reaches the callbacks,
// what the peer is answered in each case (never a bare close), and the per-thread request.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "../http/UpnpServerTestSupport.h"
#include "PirlTestWait.h"
#include "UpnpStatus.h"
#include "upnpHttpServer.h"
#include "upnpSoapRequest.h"
#include "upnpSoapServer.h"

namespace
{

using upnptest::BodyOf;
using upnptest::FieldOf;
using upnptest::HasField;
using upnptest::RawExchange;
using upnptest::StatusOf;

// Runs a SOAP server behind an HTTP server on loopback, posts raw requests to it and checks both
// the answer and what the callback saw. The action name selects what Callback does, and its
// observations go into atomics that the test thread reads after the exchange. The SOAP server is
// initialized and bound before the HTTP server starts, and the HTTP server is destroyed before
// g_soap is cleared. A separate test covers the callback table without a network.
const char* const kType1 = "urn:schemas-upnp-org:service:Test:1";
const char* const kType2 = "urn:schemas-upnp-org:service:Test:2";

// Callback has no context parameter, so it finds the server under test through this pointer.
upnpSoapServer* g_soap = nullptr;
// Atomic because the callbacks write these on server threads while the test thread reads them.
// Only g_calls and g_waiting are reset for each test; the others keep the last callback's values,
// so a test must make its own call before reading them.
std::atomic<int> g_calls{0};
std::atomic<int> g_argc{-1};
std::atomic<bool> g_argvNull{false};
std::atomic<int> g_replyResult{0};
std::atomic<int> g_waiting{0};

// Answers through the Send functions, not through its return value, which is 0 in every branch. An
// action name without a branch gives no answer.
int Callback(const char*, const char* action, int argc, Arguments* argv)
{
    g_calls++;
    g_argc = argc;
    g_argvNull = argv == nullptr;
    const std::string name = action;
    if (name == "Echo") {
        // Sends the incoming arguments straight back. Without arguments argv is null and the count
        // 0, which is accepted as an empty response.
        g_replyResult = g_soap->SendResponse(kType1, action, argv, (unsigned int)argc);
    } else if (name == "NullValue") {
        UpnpArgument out[] = {{(char*)"Result", nullptr}};
        g_replyResult = g_soap->SendResponse(kType1, action, out, 1);
    } else if (name == "Huge") {
        // The value alone fills the 200704-byte limit, so the tags and envelope around it push the
        // response over.
        std::string value(200704, 'h');
        UpnpArgument out[] = {{(char*)"Result", &value[0]}};
        g_replyResult = g_soap->SendResponse(kType1, action, out, 1);
    } else if (name == "Fault") {
        g_replyResult = g_soap->SendErrorResponse(402, "Invalid Args");
    } else if (name == "Header") {
        // Both requests are inside their callbacks at once before either answers.
        g_waiting++;
        // If request data were shared between threads, the later request would have replaced the
        // earlier one's header by now. The 10000 limit keeps a lone call from waiting forever.
        PirlWaitUntil([] { return g_waiting.load() >= 2; }, 10000);
        // The null check matters because a std::string must not be built from a null pointer. The
        // placeholder would then show up in the test's comparison.
        std::string value =
            g_soap->GetRequestHeader("X-Test") ? g_soap->GetRequestHeader("X-Test") : "<null>";
        UpnpArgument out[] = {{(char*)"Seen", &value[0]}};
        g_replyResult = g_soap->SendResponse(kType1, action, out, 1);
    } else if (name == "Extra") {
        // Accepted as it stands, this value would end its own line and start a second header named
        // Injected.
        g_replyResult = g_soap->SetResponseHeader("X-Bad", "a\r\nInjected: 1");
        int ok = g_soap->SetResponseHeader("X-Good", "yes");
        // Packs two results into one atomic: a first result of 7 and a second of 0 give 70000. The
        // expected product comes out only if the second call returned 0.
        g_replyResult = g_replyResult * 10000 + ok;
        g_soap->SendResponse(kType1, action, nullptr, 0);
    }
    // "Nothing": no answer at all.
    return 0;
}

// Action and type go into the body only. Post takes its own pair for SOAPACTION, so a test can
// make the two disagree.
std::string Envelope(const char* action, const char* type, const std::string& arguments = "")
{
    return std::string(
               "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
               "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:") +
           action + " xmlns:u=\"" + type + "\">" + arguments + "</u:" + action + "></s:Body></s:Envelope>";
}

// Text in extra is inserted as complete header lines, so each must end with \r\n or it would run
// into Content-Length.
std::string Post(const char* path, const char* action, const std::string& body, const char* type = kType1,
                 const std::string& extra = "")
{
    return std::string("POST ") + path +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml; charset=\"utf-8\"\r\n" +
           "SOAPACTION: \"" + type + "#" + action + "\"\r\n" + extra +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Needs both the 500 status and the code inside its element, so 501 appearing elsewhere in the
// body does not count.
bool IsFault(const std::string& response, int code)
{
    std::string body = BodyOf(response);
    return StatusOf(response) == 500 &&
           body.find("<errorCode>" + std::to_string(code) + "</errorCode>") != std::string::npos;
}

// Gives each test a fresh SOAP server and HTTP server, with Callback bound to /control. Since
// server_ is declared after soap_, it is also destroyed first.
class upnpSoapServerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        port_ = upnptest::NextPort();
        ASSERT_EQ(0, soap_.Initialize());
        ASSERT_EQ(0, soap_.BindCallback("/control", Callback));
        // Set before Start, because a callback may run as soon as the server accepts connections.
        g_soap = &soap_;
        g_calls = 0;
        g_waiting = 0;
        address_[0] = {"127.0.0.1", port_};
        server_.reset(new upnpHttpServer(address_, 1, false, nullptr));
        server_->SetSoapServer(&soap_);
        ASSERT_EQ(0, server_->Start());
    }
    void TearDown() override
    {
        // Order matters: a callback still running after g_soap became null would dereference it.
        server_.reset();
        g_soap = nullptr;
    }
    // Sends a consistent request, with the same action and type in the header and the body.
    std::string Call(const char* action, const char* type = kType1, const std::string& args = "")
    {
        return RawExchange((unsigned short)port_,
                           Post("/control", action, Envelope(action, type, args), type));
    }

    int port_ = 0;
    UpnpAddress address_[1];
    upnpSoapServer soap_;
    std::unique_ptr<upnpHttpServer> server_;
};

TEST_F(upnpSoapServerTest, WhatThePeerIsAnswered)
{
    // Called separates faults raised before the callback from those that follow it, as both can
    // carry 501. The body's service version may differ from SOAPACTION, but its type name and
    // action may not. A callback that sends nothing, or whose response is refused, still leaves
    // the peer with a 501 fault.
    struct Case {
        const char* name;
        std::string request;
        int status;
        int fault; // 0: none
        bool called;
        const char* bodyPart; // "" when not checked
    } const cases[] = {
        {"an echo", Post("/control", "Echo", Envelope("Echo", kType1, "<In>v</In>")), 200, 0, true,
         "<In>v</In></u:EchoResponse>"},
        {"an unbound path", Post("/other", "Echo", Envelope("Echo", kType1)), 404, 0, false, ""},
        {"a body that is not XML", Post("/control", "Echo", "this is not xml"), 500, 501, false, ""},
        {"version 2 in the body for version 1 in SOAPACTION",
         Post("/control", "Echo", Envelope("Echo", kType2)), 200, 0, true, ""},
        {"another service type in the body",
         Post("/control", "Echo", Envelope("Echo", "urn:schemas-upnp-org:service:Other:1")), 500, 501, false,
         ""},
        {"another action in the body", Post("/control", "Echo", Envelope("Fault", kType1)), 500, 501, false,
         ""},
        {"a fault", Post("/control", "Fault", Envelope("Fault", kType1)), 500, 402, true, "Invalid Args"},
        {"a null out value", Post("/control", "NullValue", Envelope("NullValue", kType1)), 500, 501, true,
         "Action Failed"},
        {"a response above 200704 bytes", Post("/control", "Huge", Envelope("Huge", kType1)), 500, 501, true,
         ""},
        {"a callback that answers nothing", Post("/control", "Nothing", Envelope("Nothing", kType1)), 500,
         501, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter runs on across the loop, so each case compares with the value before its own
        // request.
        int calls = g_calls;
        std::string response = RawExchange((unsigned short)port_, c.request);
        EXPECT_EQ(c.status, StatusOf(response));
        EXPECT_EQ(c.called, g_calls > calls);
        EXPECT_EQ("close", FieldOf(response, "Connection"));
        if (c.fault != 0) {
            EXPECT_TRUE(IsFault(response, c.fault)) << response;
        }
        // The unbound path gets a bare 404 with an explicit zero length; every other case carries
        // an XML body, faults included.
        if (c.status == 404) {
            EXPECT_EQ("", BodyOf(response));
            EXPECT_EQ("0", FieldOf(response, "Content-Length"));
        } else {
            EXPECT_EQ("text/xml; charset=\"utf-8\"", FieldOf(response, "Content-Type"));
            EXPECT_TRUE(HasField(response, "EXT"));
            // Checks the announced length against the bytes actually received, which catches a
            // truncated or padded body.
            EXPECT_EQ(std::to_string(BodyOf(response).size()), FieldOf(response, "Content-Length"));
        }
        if (c.bodyPart[0] != '\0') {
            EXPECT_NE(std::string::npos, BodyOf(response).find(c.bodyPart));
        }
    }
}

TEST_F(upnpSoapServerTest, TheRepliesResultsReachTheCallback)
{
    // A refused reply is reported twice: the callback gets the error as a return value, and the
    // peer gets the 501 fault checked in the previous test.
    struct Case {
        const char* action;
        int result;
    } const cases[] = {
        {"Echo", 0},
        {"NullValue", VASK_ERR_INVALID},
        {"Huge", VASK_ERR_BUFFER_TOO_SMALL},
        {"Fault", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        Call(c.action);
        EXPECT_EQ(c.result, g_replyResult.load());
    }
}

TEST_F(upnpSoapServerTest, NoArgumentsGiveCountZeroAndNoArray)
{
    EXPECT_EQ(200, StatusOf(Call("Echo")));
    EXPECT_EQ(0, g_argc.load());
    // The array is null, not merely empty, so a callback must look at argc before touching argv.
    EXPECT_TRUE(g_argvNull.load());
    EXPECT_EQ(200, StatusOf(Call("Echo", kType1, "<A>1</A><B>2</B>")));
    EXPECT_EQ(2, g_argc.load());
    EXPECT_FALSE(g_argvNull.load());
}

TEST_F(upnpSoapServerTest, ResponseHeadersRefuseLineBreaks)
{
    std::string response = Call("Extra");
    EXPECT_EQ(200, StatusOf(response));
    // The refused header contributes the factor and the accepted one adds 0.
    EXPECT_EQ(VASK_ERR_INVALID * 10000, g_replyResult.load());
    EXPECT_EQ("yes", FieldOf(response, "X-Good"));
    EXPECT_FALSE(HasField(response, "Injected"));
    // The offending header is dropped as a whole, not cut at the line break.
    EXPECT_FALSE(HasField(response, "X-Bad"));
}

TEST_F(upnpSoapServerTest, TwoConcurrentRequestsSeeTheirOwnHeaders)
{
    // Each string is written by one thread and read only after both joins, so no lock is needed.
    std::string first, second;
    // The requests have to overlap: the Header callback holds its answer until two calls are
    // inside, so sending them one after the other would make the first wait out its limit.
    std::thread a([&] {
        first = RawExchange((unsigned short)port_, Post("/control", "Header", Envelope("Header", kType1),
                                                        kType1, "X-Test: first\r\n"));
    });
    std::thread b([&] {
        second = RawExchange((unsigned short)port_, Post("/control", "Header", Envelope("Header", kType1),
                                                         kType1, "X-Test: second\r\n"));
    });
    a.join();
    b.join();
    EXPECT_NE(std::string::npos, BodyOf(first).find("<Seen>first</Seen>"));
    EXPECT_NE(std::string::npos, BodyOf(second).find("<Seen>second</Seen>"));
}

TEST_F(upnpSoapServerTest, OffASoapThreadThereIsNoRequest)
{
    // The test thread is not handling a request, so the getters answer with null instead of the
    // data of some other request.
    EXPECT_EQ(nullptr, soap_.GetRequestHeader("Host"));
    EXPECT_EQ(nullptr, soap_.GetClientAddress());
    EXPECT_EQ(nullptr, soap_.GetAccessInfo());
    EXPECT_EQ(VASK_ERR_STATE, soap_.SendResponse(kType1, "Echo", nullptr, 0));
    EXPECT_EQ(VASK_ERR_STATE, soap_.SendErrorResponse(501, "x"));
    // Arguments are checked before the state: a negative code or null text gives VASK_ERR_INVALID
    // even without a request, while valid arguments give VASK_ERR_STATE.
    EXPECT_EQ(VASK_ERR_INVALID, soap_.SendErrorResponse(-1, "x"));
    EXPECT_EQ(VASK_ERR_INVALID, soap_.SendErrorResponse(501, nullptr));
    EXPECT_EQ(VASK_ERR_STATE, soap_.SetResponseHeader("A", "b"));
    // Without a request the time is zero rather than an error, so callers cannot tell the reason
    // from the value.
    PplTime t = soap_.GetReceivedTime();
    EXPECT_EQ(0, t.sec);
    EXPECT_EQ(0, t.usec);
}

// A loopback listener that records whether anyone connected: the witness that a document's
// entities and DTD were never fetched.
class FetchWitness
{
  public:
    FetchWitness() : port_(upnptest::NextPort()), fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port_);
        inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        int on = 1;
        // Must precede bind. It allows binding while old connections on the port are still in
        // TIME_WAIT.
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // Listen runs only after a successful bind. A failed socket call makes bind fail too, so
        // this one flag covers all three steps.
        listening_ =
            bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd_, 8) == 0;
    }
    ~FetchWitness() { close(fd_); }
    // Has to be checked before relying on Contacted: without a listener no connection could
    // arrive, and the witness would prove nothing.
    bool Listening() const { return listening_; }
    std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // A listening socket becomes readable once a connection is pending, even if nobody accepts it.
    // The zero timeout makes this an immediate look that does not wait.
    bool Contacted() const
    {
        pollfd p{fd_, POLLIN, 0};
        return poll(&p, 1, 0) > 0;
    }

  private:
    unsigned short port_;
    int fd_;
    bool listening_ = false;
};

// SOAP forbids a DTD: any body with one is refused before the reader or the callback sees
// it, whatever it declares, and nothing it names is fetched; a body nested past the reader's
// depth bound is refused as a whole.
TEST_F(upnpSoapServerTest, BodiesWithADtdOrTooDeepAreRefused)
{
    FetchWitness witness;
    ASSERT_TRUE(witness.Listening());
    // The envelopes without their XML declaration, which goes before the DTD.
    const std::string prolog = "<?xml version=\"1.0\"?>";
    // Cuts off exactly the declaration that Envelope puts in front, so that a DTD can be placed
    // between the two. The &x; reference makes the entity cases actually use what they declare.
    const std::string envelope = Envelope("Echo", kType1, "<In>&x;</In>").substr(prolog.size());
    const std::string plain = Envelope("Echo", kType1, "<In>v</In>").substr(prolog.size());
    std::string laughs = "<!DOCTYPE s:Envelope [<!ENTITY x0 \"lol\">";
    // Each level refers ten times to the one below, so x9 would expand to 10^9 copies of "lol",
    // about 3 GB, from a declaration of very modest size.
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY x" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) {
            laughs += "&x" + std::to_string(i - 1) + ";";
        }
        laughs += "\">";
    }
    laughs += "<!ENTITY x \"&x9;\">]>";
    // As deep as a whole body under the server's 204800-byte cap can be: read to its end, not
    // cut off (which would fail as XML anyway).
    std::string deep;
    // 25,000 pairs of <a> and </a> take 25000 * 7 = 175000 bytes, which leaves room for the
    // envelope under the cap. With every element closed, depth is the only reason to refuse the
    // body.
    for (int i = 0; i < 25000; ++i) {
        deep += "<a>";
    }
    for (int i = 0; i < 25000; ++i) {
        deep += "</a>";
    }
    // The external cases point at the witness in three ways: through an entity used in the body,
    // through the DTD itself, and through a parameter entity that is expanded inside the DTD.
    struct Case {
        const char* name;
        std::string body;
    } const cases[] = {
        {"a bare DTD", prolog + "<!DOCTYPE s:Envelope>" + plain},
        {"billion laughs", prolog + laughs + envelope},
        {"an external entity",
         prolog + "<!DOCTYPE s:Envelope [<!ENTITY x SYSTEM \"" + witness.Url("/entity") + "\">]>" + envelope},
        {"an external DTD",
         prolog + "<!DOCTYPE s:Envelope SYSTEM \"" + witness.Url("/dtd") + "\">" + envelope},
        {"an external parameter entity", prolog + "<!DOCTYPE s:Envelope [<!ENTITY % p SYSTEM \"" +
                                             witness.Url("/p") + "\"> %p;]>" + envelope},
        {"25,000 nested elements", Envelope("Echo", kType1, "<In>" + deep + "</In>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int calls = g_calls;
        std::string response = RawExchange((unsigned short)port_, Post("/control", "Echo", c.body));
        EXPECT_TRUE(IsFault(response, 501)) << response.substr(0, 300);
        // The count must not move: the body is refused before any callback runs.
        EXPECT_EQ(calls, g_calls.load());
        // Checked after the answer has arrived, so a fetch made while the body was being parsed
        // would already have left its connection pending.
        EXPECT_FALSE(witness.Contacted());
    }
    // The same envelope without a DTD still reaches the callback.
    EXPECT_EQ(200, StatusOf(Call("Echo", kType1, "<In>v</In>")));
}

TEST(upnpSoapServerBindTest, Bindings)
{
    upnpSoapServer soap;
    ASSERT_EQ(0, soap.Initialize());
    // A binding needs a path, a callback and a leading slash in the path; "a" fails where "/a" is
    // accepted below.
    EXPECT_EQ(VASK_ERR_INVALID, soap.BindCallback(nullptr, Callback));
    EXPECT_EQ(VASK_ERR_INVALID, soap.BindCallback("/a", nullptr));
    EXPECT_EQ(VASK_ERR_INVALID, soap.BindCallback("a", Callback));
    upnpSoapServer::CallbackTable table;
    auto other = [](const char*, const char*, int, Arguments*) { return 1; };
    ASSERT_EQ(0, table.Add("/a", Callback));
    // The duplicate is reported as success although it has no effect, so a caller cannot learn
    // from the result that its callback is not in use.
    ASSERT_EQ(0, table.Add("/a", other));
    EXPECT_EQ(&Callback, table.Get("/a")); // the first binding wins
    // Paths match exactly: letter case and a trailing slash both count, and a null path finds
    // nothing.
    EXPECT_EQ(nullptr, table.Get("/A"));
    EXPECT_EQ(nullptr, table.Get("/a/"));
    EXPECT_EQ(nullptr, table.Get(nullptr));
    EXPECT_EQ(0, soap.Finalize());
}

} // namespace
