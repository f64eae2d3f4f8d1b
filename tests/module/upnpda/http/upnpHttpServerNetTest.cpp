// The UPnP HTTP server on loopback with a temporary root directory, the description
// registry, the SOAP server and the GENA device behind it: one table of requests per
// method, every answer closing its connection.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "PirlScriptedPeer.h"
#include "PirlTestWait.h"
#include "UpnpDev.h"
#include "UpnpGenaDevice.h"
#include "UpnpServerTestSupport.h"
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

const char* const kType = "urn:schemas-upnp-org:service:Test:1";
// Differs from the content of the file desc.xml that SetUp writes, so a response body shows which
// of the two sources answered.
const char* const kDescription =
    "<?xml version=\"1.0\"?><root><device><deviceType>urn:x:device:T:1</deviceType>"
    "<UDN>uuid:test-1</UDN></device></root>";

// Echo is a plain function without a context argument, so it finds the SOAP server through this
// pointer. SetUp sets it before the HTTP server starts, and TearDown clears it after the server
// has stopped.
upnpSoapServer* g_soap = nullptr;
// Atomic because Echo counts while the server handles a request and the test reads the value from
// its own thread.
std::atomic<int> g_calls{0};
std::string g_lastAction;

// Answers an action with its own arguments. The call is counted before the response is sent, so a
// test that has its answer sees the new count.
int Echo(const char*, const char* action, int argc, Arguments* argv)
{
    g_lastAction = action;
    g_calls++;
    return g_soap->SendResponse(kType, action, argv, (unsigned int)argc);
}

// Builds a request body with the serializer of the SOAP client side, so the tests need no
// hand-written XML.
std::string Envelope(const char* action, const char* type = kType, const std::string& padding = "")
{
    upnpSoapRequest request;
    request.SetServiceType(type);
    request.SetActionName(action);
    char* text = nullptr;
    unsigned long length = 0;
    request.Serialize(204800, &text, &length);
    std::string body(text);
    delete[] text;
    // Padding goes into the envelope as white space before the end tag.
    size_t end = body.rfind("</");
    // The last "</" begins the end tag of the outermost element. White space in front of it makes
    // the text longer without changing its meaning: "<a><b></b></a>" becomes "<a><b></b>  </a>".
    return body.substr(0, end) + padding + body.substr(end);
}

// The headers are inserted as they are, so each one passed in must end with its own line break.
// Content-Length always fits the body; rows that need a wrong or missing length write their
// request by hand.
std::string Post(const std::string& method, const std::string& headers, const std::string& body)
{
    return method + " /control HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string SoapHeaders(const char* action = "Echo")
{
    return std::string("Content-Type: text/xml; charset=\"utf-8\"\r\nSOAPACTION: \"") + kType + "#" + action +
           "\"\r\n";
}

// The GENA device calls this for a new subscription. It sends the initial event with one variable,
// and that event is the NOTIFY for which the subscription tests wait.
void Subscribed(const char* path, const char* sid)
{
    Arguments args[] = {{(char*)"Volume", (char*)"7"}};
    UpnpGenaInitialNotify(path, sid, nullptr, 1, args);
}

// The server uses the SOAP server and the root directory, so it is declared after both and would
// be destroyed before them. TearDown stops it explicitly all the same, while the module behind it
// is still running.
class upnpHttpServerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        port_ = upnptest::NextPort();
        root_.MakeDir("dir");
        root_.Write("a.txt", "file a");
        // The same path is registered as a description below, so GetAndHead can tell which one
        // takes precedence.
        root_.Write("desc.xml", "the file, not the description");
        // The module in state 1 holds the description registry that GET consults.
        const UpnpAddress module[] = {{"127.0.0.1", upnptest::NextPort()}};
        // The module must be running before descriptions and event paths are registered with it.
        // It gets a port of its own, apart from that of the server under test.
        ASSERT_EQ(0, UpnpDevInit(module, 1, nullptr));
        ASSERT_EQ(0, UpnpSsdpRegisterDeviceDescription("/desc.xml", kDescription));
        ASSERT_EQ(0, UpnpGenaDeviceRegistCallback("/event", Subscribed));
        ASSERT_EQ(0, UpnpGenaDeviceStart());
        ASSERT_EQ(0, soap_.Initialize());
        ASSERT_EQ(0, soap_.BindCallback("/control", Echo));
        g_soap = &soap_;
        g_calls = 0;
        address_[0] = {"127.0.0.1", port_};
        // The third argument is false for a device server. OnlyNotifyIsServed passes true and gets
        // a server for a control point.
        server_.reset(new upnpHttpServer(address_, 1, false, nullptr));
        ASSERT_TRUE(server_->IsReady());
        // Root directory and SOAP server are set before Start, so the first request already finds
        // both.
        server_->SetRootDirectory(root_.Path().c_str());
        server_->SetSoapServer(&soap_);
        ASSERT_EQ(0, server_->Start());
    }
    void TearDown() override
    {
        // TearDown also runs when an assertion in SetUp has failed, and the server may not exist
        // then. Otherwise it is stopped first, because its requests use the registry and the
        // subscriptions that UpnpDevFinish ends.
        if (server_) {
            server_->Stop();
        }
        server_.reset();
        UpnpDevFinish();
        g_soap = nullptr;
    }
    // The path goes onto the wire exactly as given. A normal HTTP client might resolve ".."
    // itself, and the server would never see it.
    std::string Get(const std::string& path, const char* method = "GET")
    {
        return RawExchange(port_, std::string(method) + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }

    upnptest::TempDir root_;
    int port_ = 0;
    UpnpAddress address_[1];
    upnpSoapServer soap_;
    std::unique_ptr<upnpHttpServer> server_;
};

TEST_F(upnpHttpServerTest, GetAndHead)
{
    struct Case {
        const char* name;
        const char* method;
        // Dot segments count after decoding: "/dir/%2E%2e/%2e%2E/a.txt" goes down one level and up
        // two, so it leaves the root and gets 400, while "/dir/../a.txt" ends at the root and is
        // served. For the long path, root plus "/" plus (2048 - root) characters make 2049.
        std::string path;
        int status;
        std::string body; // "-" when not checked
    } const cases[] = {
        {"a description before the file of the same path", "GET", "/desc.xml", 200, kDescription},
        {"HEAD of a description", "HEAD", "/desc.xml", 200, ""},
        {"a file", "GET", "/a.txt", 200, "file a"},
        {"HEAD of a file", "HEAD", "/a.txt", 200, ""},
        {"a dot segment that stays below the root", "GET", "/dir/../a.txt", 200, "file a"},
        {"a path that climbs above the root", "GET", "/dir/../../a.txt", 400, "-"},
        {"an encoded climb", "GET", "/%2e%2e/a.txt", 400, "-"},
        {"an encoded climb in mixed case", "GET", "/dir/%2E%2e/%2e%2E/a.txt", 400, "-"},
        {"an encoded NUL", "GET", "/a.txt%00.xml", 400, "-"},
        {"a directory", "GET", "/dir", 404, "-"},
        {"a missing file", "GET", "/none.txt", 404, "-"},
        {"root and path of 2049 characters", "GET", "/" + std::string(2048 - root_.Path().size(), 'x'), 404,
         "-"},
        {"another method", "PUT", "/a.txt", 400, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string response = Get(c.path, c.method);
        EXPECT_EQ(c.status, StatusOf(response));
        EXPECT_EQ("close", FieldOf(response, "Connection"));
        if (c.body != "-") {
            EXPECT_EQ(c.body, BodyOf(response));
        }
        if (c.status == 200) {
            EXPECT_EQ("none", FieldOf(response, "Accept-Ranges"));
            std::string expected = c.path == "/desc.xml" ? std::string(kDescription) : std::string("file a");
            // HEAD has to announce the length that GET would send although its own body is empty,
            // so the expected size comes from the content and not from the response.
            EXPECT_EQ(std::to_string(expected.size()), FieldOf(response, "Content-Length"));
        }
    }
    std::string description = Get("/desc.xml");
    EXPECT_EQ("text/xml; charset=\"utf-8\"", FieldOf(description, "Content-Type"));
    EXPECT_TRUE(HasField(Get("/a.txt"), "Last-Modified"));
}

TEST_F(upnpHttpServerTest, AFileThatShrinksWhileSentEndsTheTransferAndIsClosedOnce)
{
    // 48 MiB is far more than the socket buffers usually hold, so the server is still in the
    // middle of the transfer when the file is cut to 1 MiB.
    const size_t size = 48u << 20;
    root_.Write("big.bin", std::string(size, 'b'));
    // Counted before the connection is made. The client's own socket must therefore be closed
    // again before the second count.
    const int before = upnptest::OpenDescriptors();
    int fd = upnptest::ConnectFrom("127.0.0.1", "127.0.0.1", (unsigned short)port_);
    ASSERT_GE(fd, 0);
    std::string request = "GET /big.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_EQ((ssize_t)request.size(), send(fd, request.data(), request.size(), MSG_NOSIGNAL));
    char buffer[65536];
    // The first bytes show that the server has opened the file and begun to send. Cutting the file
    // before that would merely test a smaller file.
    ssize_t first = recv(fd, buffer, sizeof buffer, 0);
    ASSERT_GT(first, 0);
    ASSERT_EQ(0, truncate((root_.Path() + "/big.bin").c_str(), 1 << 20));
    size_t total = (size_t)first;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // The loop ends when the server closes the connection or nothing arrives for 10 s. The
        // total includes the response head, which is tiny beside the missing 47 MiB.
        if (poll(&p, 1, 10000) <= 0) {
            break;
        }
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        total += (size_t)n;
    }
    close(fd);
    EXPECT_LT(total, size); // the transfer ended early, with the connection
    // The worker's file descriptor and connection are gone again.
    EXPECT_TRUE(PirlWaitUntil([&] { return upnptest::OpenDescriptors() <= before; }, 10000, 20));
}

// A request reaches the action only when its type, length and action header are all acceptable. An
// unsupported charset gets 415, the other refusals 400. For M-POST the prefix from MAN selects the
// header to look for: with ns=02 a "01-SOAPACTION" counts as missing.
TEST_F(upnpHttpServerTest, PostAndMPost)
{
    const std::string body = Envelope("Echo");
    struct Case {
        const char* name;
        std::string request;
        int status;
        bool called;
    } const cases[] = {
        {"POST", Post("POST", SoapHeaders(), body), 200, true},
        {"no Content-Type", Post("POST", "SOAPACTION: \"" + std::string(kType) + "#Echo\"\r\n", body), 400,
         false},
        {"charset ISO-8859-1",
         Post("POST",
              "Content-Type: text/xml; charset=ISO-8859-1\r\nSOAPACTION: \"" + std::string(kType) +
                  "#Echo\"\r\n",
              body),
         415, false},
        // The framework refuses every coding but chunked itself, before dispatch.
        {"gzip transfer coding",
         "POST /control HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: gzip\r\n" + SoapHeaders() + "\r\n", 400,
         false},
        {"no Content-Length", "POST /control HTTP/1.1\r\nHost: h\r\n" + SoapHeaders() + "\r\n" + body, 400,
         false},
        {"conflicting Content-Length",
         "POST /control HTTP/1.1\r\nHost: h\r\n" + SoapHeaders() +
             "Content-Length: 5\r\nContent-Length: 6\r\n\r\n",
         400, false},
        {"no SOAPACTION", Post("POST", "Content-Type: text/xml\r\n", body), 400, false},
        {"an unquoted SOAPACTION",
         Post("POST", "Content-Type: text/xml\r\nSOAPACTION: " + std::string(kType) + "#Echo\r\n", body), 400,
         false},
        {"M-POST with MAN ns 02",
         Post("M-POST",
              "Content-Type: text/xml\r\nMAN: \"http://schemas.xmlsoap.org/soap/envelope/\"; ns=02\r\n"
              "02-SOAPACTION: \"" +
                  std::string(kType) + "#Echo\"\r\n",
              body),
         200, true},
        {"M-POST whose action header has another ns",
         Post("M-POST",
              "Content-Type: text/xml\r\nMAN: \"http://schemas.xmlsoap.org/soap/envelope/\"; ns=02\r\n"
              "01-SOAPACTION: \"" +
                  std::string(kType) + "#Echo\"\r\n",
              body),
         400, false},
        {"M-POST without MAN",
         Post("M-POST", "Content-Type: text/xml\r\n01-SOAPACTION: \"" + std::string(kType) + "#Echo\"\r\n",
              body),
         400, false},
        {"a chunked body",
         "POST /control HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n" + SoapHeaders() + "\r\n" +
             [&] {
                 char size[16];
                 // A chunk size is written in hexadecimal, so a body of 300 bytes is announced as
                 // "12c".
                 snprintf(size, sizeof size, "%zx", body.size());
                 return std::string(size) + "\r\n" + body + "\r\n0\r\n\r\n";
             }(),
         200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The count grows over the rows, so each row compares with the value from before its own
        // request.
        int calls = g_calls;
        std::string response = RawExchange(port_, c.request);
        EXPECT_EQ(c.status, StatusOf(response));
        EXPECT_EQ("close", FieldOf(response, "Connection"));
        EXPECT_EQ(c.called, g_calls > calls);
    }
}

TEST_F(upnpHttpServerTest, ExpectContinueGetsAnInterimStatus)
{
    const std::string body = Envelope("Echo");
    int fd = upnptest::ConnectFrom("127.0.0.1", "127.0.0.1", (unsigned short)port_);
    ASSERT_GE(fd, 0);
    std::string head = "POST /control HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\n" + SoapHeaders() +
                       "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    // The body is held back until the interim answer has come. A server that waited for the body
    // first would run into the poll time-out below.
    send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    char buffer[256] = {};
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(1, poll(&p, 1, 5000));
    ssize_t n = recv(fd, buffer, sizeof buffer - 1, 0);
    ASSERT_GT(n, 0);
    // 25 is the length of the status line with its line break and the empty line, so the interim
    // head must carry no fields.
    EXPECT_EQ(0, strncmp(buffer, "HTTP/1.1 100 Continue\r\n\r\n", 25));
    send(fd, body.data(), body.size(), MSG_NOSIGNAL);
    close(fd);
    // The socket is closed without reading the final answer; that the action ran shows that the
    // body was accepted after the 100.
    EXPECT_TRUE(PirlWaitUntil([] { return g_calls.load() > 0; }, 5000));
}

TEST_F(upnpHttpServerTest, ABodyAbove204800BytesIsCutThere)
{
    // A valid envelope of exactly 204800 bytes, then junk that would make it unreadable.
    std::string body = Envelope("Echo");
    // The first envelope is built just to measure it. The second gets the missing bytes as blanks,
    // so the padded text is exactly as long as the limit.
    body = Envelope("Echo", kType, std::string(204800 - body.size(), ' '));
    ASSERT_EQ(204800u, body.size());
    // The request announces and sends 204800 + 95200 = 300000 bytes. If a single 'j' got through
    // to the parser, the envelope would no longer be well-formed and the action would not be
    // called.
    std::string response = RawExchange(port_, Post("POST", SoapHeaders(), body + std::string(95200, 'j')));
    EXPECT_EQ(200, StatusOf(response));
    EXPECT_EQ(1, g_calls.load());
}

TEST_F(upnpHttpServerTest, SubscribeAndUnsubscribe)
{
    std::vector<PirlScriptedPeer::Script> scripts(
        4, {PirlScriptedPeer::ReadHead(), PirlScriptedPeer::ReadBody(),
            PirlScriptedPeer::Send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")});
    PirlScriptedPeer sink(scripts);
    // Address and port with the opening bracket but without a path: each row adds its own, as in
    // "/second>".
    const std::string own = "<http://127.0.0.1:" + std::to_string(sink.Port());
    auto subscribe = [](const std::string& headers, const char* path = "/event") {
        return std::string("SUBSCRIBE ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
    };
    struct Case {
        const char* name;
        std::string request;
        // The refusals differ in kind: a SID together with NT or CALLBACK is a contradictory
        // request and gets 400, as does a malformed TIMEOUT. A missing or wrong NT, an unusable
        // CALLBACK or an unknown SID gets 412, and an unregistered path 404.
        int status;
    } const cases[] = {
        {"spaces between the entries",
         subscribe("CALLBACK: <http://10.0.0.1:9000/a> " + own + "/b>\r\nNT: upnp:event\r\n"), 412},
        {"a foreign first entry and an own second one",
         subscribe("CALLBACK: <http://10.0.0.1:9000/a>" + own +
                   "/second>\r\nNT: upnp:event\r\nTIMEOUT: Second-1800\r\n"),
         200},
        {"an own entry on port 443", subscribe("CALLBACK: <http://127.0.0.1:443/a>\r\nNT: upnp:event\r\n"),
         412},
        {"an own entry on port 80", subscribe("CALLBACK: <http://127.0.0.1:80/a>\r\nNT: upnp:event\r\n"),
         200},
        {"an unclosed entry", subscribe("CALLBACK: <http://127.0.0.1:8080/a\r\nNT: upnp:event\r\n"), 412},
        {"a wrong NT", subscribe("CALLBACK: " + own + "/a>\r\nNT: upnp:other\r\n"), 412},
        {"a bad TIMEOUT", subscribe("CALLBACK: " + own + "/a>\r\nNT: upnp:event\r\nTIMEOUT: 1800\r\n"), 400},
        {"SID with NT", subscribe("SID: uuid:x\r\nNT: upnp:event\r\n"), 400},
        {"SID with CALLBACK", subscribe("SID: uuid:x\r\nCALLBACK: " + own + "/a>\r\n"), 400},
        {"NT alone", subscribe("NT: upnp:event\r\n"), 412},
        {"CALLBACK alone", subscribe("CALLBACK: " + own + "/a>\r\n"), 412},
        {"nothing", subscribe(""), 412},
        {"a renewal whose TIMEOUT lacks Second-", subscribe("SID: uuid:abc\r\nTIMEOUT: 1800\r\n"), 400},
        {"a renewal of an unknown SID", subscribe("SID: uuid:abc\r\nTIMEOUT: Second-1800\r\n"), 412},
        {"a renewal SID without uuid:", subscribe("SID: abc\r\n"), 412},
        {"an unregistered path", subscribe("CALLBACK: " + own + "/a>\r\nNT: upnp:event\r\n", "/other"), 404},
        {"UNSUBSCRIBE without SID", "UNSUBSCRIBE /event HTTP/1.1\r\nHost: h\r\n\r\n", 412},
        {"UNSUBSCRIBE with SID and NT",
         "UNSUBSCRIBE /event HTTP/1.1\r\nHost: h\r\nSID: uuid:x\r\nNT: upnp:event\r\n\r\n", 400},
        {"UNSUBSCRIBE of an unknown SID", "UNSUBSCRIBE /event HTTP/1.1\r\nHost: h\r\nSID: uuid:x\r\n\r\n",
         412},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string response = RawExchange(port_, c.request);
        EXPECT_EQ(c.status, StatusOf(response));
        EXPECT_EQ("close", FieldOf(response, "Connection"));
        if (c.status == 200) {
            // The server grants 300 s whatever was asked for: one accepted row asks for 1800, the
            // other sends no TIMEOUT.
            EXPECT_EQ("Second-300", FieldOf(response, "TIMEOUT"));
            // Position 0 means that the value begins with "uuid:". An empty value would give npos
            // and fail.
            EXPECT_EQ(0u, FieldOf(response, "SID").find("uuid:"));
            EXPECT_EQ("0", FieldOf(response, "Content-Length"));
        }
    }
    // The initial event of the second case went to the second entry.
    ASSERT_TRUE(
        PirlWaitUntil([&] { return !sink.Received().empty() && !sink.Received()[0].body.empty(); }, 10000));
    // No other accepted row names the sink's port, so its first recorded connection belongs to the
    // second case.
    EXPECT_EQ("NOTIFY /second HTTP/1.1", PirlStartLine(sink.Received()[0].head));
}

TEST_F(upnpHttpServerTest, CallbackUrlsAreFilteredAndTriedInOrder)
{
    // A port with nothing behind it: a NOTIFY there is refused at once.
    int closed = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    socklen_t length = sizeof a;
    // The port field is zero, so the system picks a free port, which getsockname then reports. The
    // socket is bound but never listens: connections to it are refused, and while it stays open
    // nobody else can take the port.
    ASSERT_EQ(0, bind(closed, reinterpret_cast<sockaddr*>(&a), sizeof a));
    ASSERT_EQ(0, getsockname(closed, reinterpret_cast<sockaddr*>(&a), &length));
    const std::string dead = "<http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/dead>";
    struct Case {
        const char* name;
        std::function<std::string(const std::string& live)> callback;
        int status;
        // Null covers two outcomes. A refused subscription sends no event, and with five URLs the
        // four dead ones fill the list, so the live fifth is never tried.
        const char* delivered; // the path that gets the initial event, null for none
    } const cases[] = {
        {"gopher", [](const std::string& live) { return "<gopher" + live.substr(5) + "/g>"; }, 412, nullptr},
        {"gopher, then http",
         [](const std::string& live) { return "<gopher" + live.substr(5) + "/g>" + live + "/h>"; }, 200,
         "/h"},
        // A head line that long is refused before the header is read.
        {"a 10 KB URL", [](const std::string& live) { return live + "/" + std::string(10240, 'x') + ">"; },
         500, nullptr},
        {"a 300-character URL, then a short one",
         [](const std::string& live) { return live + "/" + std::string(300, 'x') + ">" + live + "/short>"; },
         200, "/short"},
        {"no brackets", [](const std::string& live) { return live.substr(1) + "/n"; }, 412, nullptr},
        {"the first URL dead", [&](const std::string& live) { return dead + live + "/second>"; }, 200,
         "/second"},
        {"five URLs: only four are kept",
         [&](const std::string& live) { return dead + dead + dead + dead + live + "/fifth>"; }, 200, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sink for each row, so Accepted counts just the connections that this row caused.
        PirlScriptedPeer sink({{PirlScriptedPeer::ReadHead(), PirlScriptedPeer::ReadBody(),
                                PirlScriptedPeer::Send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")}});
        const std::string live = "<http://127.0.0.1:" + std::to_string(sink.Port());
        std::string response = RawExchange(
            port_, "SUBSCRIBE /event HTTP/1.1\r\nHost: 127.0.0.1\r\nCALLBACK: " + c.callback(live) +
                       "\r\nNT: upnp:event\r\n\r\n");
        EXPECT_EQ(c.status, StatusOf(response));
        if (c.delivered != nullptr) {
            // The event is sent apart from the answer to SUBSCRIBE and may come after it, hence
            // the wait for its body.
            ASSERT_TRUE(PirlWaitUntil(
                [&] { return !sink.Received().empty() && !sink.Received()[0].body.empty(); }, 10000));
            EXPECT_EQ(std::string("NOTIFY ") + c.delivered + " HTTP/1.1",
                      PirlStartLine(sink.Received()[0].head));
        } else if (c.status == 200) {
            PplThreadSleep(1500); // the initial event has been tried by now
            EXPECT_EQ(0, sink.Accepted());
        } else {
            EXPECT_EQ(0, sink.Accepted());
        }
    }
    close(closed);
}

TEST_F(upnpHttpServerTest, OneHostHoldsAtMostHalfOfAPathsSubscriptions)
{
    // The address serves both as source of the connection and as callback host, so the entry
    // belongs to the subscriber, and the subscription counts for that host.
    auto subscribe = [&](const char* from) {
        return StatusOf(
            RawExchange(port_,
                        std::string("SUBSCRIBE /event HTTP/1.1\r\nHost: 127.0.0.1\r\nCALLBACK: <http://") +
                            from + ":9000/cb>\r\nNT: upnp:event\r\n\r\n",
                        from));
    };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(200, subscribe("127.0.0.1")) << i;
    }
    // The sixth subscription from the same host is turned away, but a second host still gets in.
    // The path itself is therefore not full, and 503 comes from the share of one host.
    EXPECT_EQ(503, subscribe("127.0.0.1"));
    EXPECT_EQ(200, subscribe("127.0.0.2"));
}

TEST_F(upnpHttpServerTest, AGetBodyIsDroppedWithinBounds)
{
    // A chunked body that trickles one byte every 200 ms for 20 s.
    int fd = upnptest::ConnectFrom("127.0.0.1", "127.0.0.1", (unsigned short)port_);
    ASSERT_GE(fd, 0);
    std::string head = "GET /a.txt HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n";
    send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    std::atomic<bool> answered{false};
    std::thread trickle([&] {
        for (int i = 0; i < 100 && !answered; ++i) {
            // A chunk of size 1 with its byte. The closing chunk of size 0 never comes, so the
            // server has to give up on the body by itself. The 100 rounds last 20 s, longer than
            // the 15 s the test allows for an answer.
            send(fd, "1\r\nx\r\n", 6, MSG_NOSIGNAL);
            usleep(200 * 1000);
        }
    });
    const int64_t start = PirlNowMs();
    char buffer[4096];
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, 15000);
    answered = true;
    ssize_t n = ready > 0 ? recv(fd, buffer, sizeof buffer - 1, 0) : 0;
    // The thread must be finished before the descriptor is closed, or it could write to a closed
    // or reused one. Its sends use MSG_NOSIGNAL because the server may close first, and SIGPIPE
    // would end the test program.
    trickle.join();
    close(fd);
    ASSERT_GT(n, 0);
    buffer[n] = '\0';
    EXPECT_EQ(200, StatusOf(buffer));
    EXPECT_LT(PirlNowMs() - start, 15000);

    // A large body is dropped up to 204800 bytes, then answered.
    std::string big =
        "GET /a.txt HTTP/1.1\r\nHost: h\r\nContent-Length: 1000000\r\n\r\n" + std::string(300000, 'z');
    // The head promises 1000000 bytes but just 300000 follow. A server that insisted on the whole
    // body would wait in vain; this one answers after dropping its 204800.
    EXPECT_EQ(200, StatusOf(RawExchange(port_, big)));
}

TEST_F(upnpHttpServerTest, ASecondStartAfterAFailedOneWorks)
{
    server_->Stop();
    int blocker = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((unsigned short)port_);
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    int one = 1;
    // Connections that the server closed may linger on the port, and without this option the bind
    // could fail because of them.
    setsockopt(blocker, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    ASSERT_EQ(0, bind(blocker, reinterpret_cast<sockaddr*>(&a), sizeof a));
    ASSERT_EQ(0, listen(blocker, 1));
    // The listening blocker holds the server's port, so Start must fail here and leave nothing
    // behind that hinders the next attempt. The root directory set in SetUp is still in force
    // after it, as the final Get shows.
    EXPECT_NE(0, server_->Start());
    close(blocker);
    ASSERT_EQ(0, server_->Start());
    EXPECT_EQ(200, StatusOf(Get("/a.txt")));
}

TEST(upnpHttpServerControlPointTest, OnlyNotifyIsServed)
{
    const int port = upnptest::NextPort();
    const UpnpAddress address[] = {{"127.0.0.1", port}};
    // With true as third argument this server needs no device module, root directory or SOAP
    // server. Methods that a device would serve get 400, and the answer does not carry a Server
    // field.
    upnpHttpServer server(address, 1, true, nullptr);
    ASSERT_EQ(0, server.Start());
    for (const char* method : {"GET", "HEAD", "SUBSCRIBE", "POST"}) {
        SCOPED_TRACE(method);
        std::string response =
            RawExchange((unsigned short)port,
                        std::string(method) + " / HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\n\r\n");
        EXPECT_EQ(400, StatusOf(response));
        EXPECT_EQ("close", FieldOf(response, "Connection"));
        EXPECT_FALSE(HasField(response, "Server"));
    }
    // Without a bound control point a NOTIFY is refused as well.
    EXPECT_EQ(400, StatusOf(RawExchange((unsigned short)port, "NOTIFY / HTTP/1.1\r\nHost: h\r\n\r\n")));
}

// Unlike ParseCallbackHeader, this parser splits the value into entries and keeps their brackets.
// They must follow each other directly: a blank or comma in between makes the whole value invalid,
// and the first entry is not kept either.
TEST(upnpHttpServerHeaderTest, CallbackEntries)
{
    struct Case {
        const char* value;
        int result;
        std::vector<std::string> entries;
    } const cases[] = {
        {"<http://a/1>", 0, {"<http://a/1>"}},
        {"<http://a/1><http://b/2>", 0, {"<http://a/1>", "<http://b/2>"}},
        {"<http://a/1> <http://b/2>", VASK_ERR_INVALID, {}},
        {"<http://a/1>,<http://b/2>", VASK_ERR_INVALID, {}},
        {"http://a/1", VASK_ERR_INVALID, {}},
        {"<http://a/1", VASK_ERR_INVALID, {}},
        {"", VASK_ERR_INVALID, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        VaskArrayListT<const char*> list(2);
        EXPECT_EQ(c.result, upnpHttpServerRequestHandler::parseMultipleCallbackHeader(c.value, &list));
        std::vector<std::string> got;
        for (int i = 0; i < list.size(); ++i) {
            // Copied into strings, because freeCallbackList below releases the texts that the list
            // points to.
            got.push_back(list.get(i));
        }
        EXPECT_EQ(c.entries, got);
        upnpHttpServerRequestHandler::freeCallbackList(&list);
    }
    // An entry of 259 characters or more is skipped, a shorter one kept.
    const std::string longEntry = "<http://a/" + std::string(248, 'x') + ">";  // 259
    const std::string shortEntry = "<http://a/" + std::string(247, 'x') + ">"; // 258
    VaskArrayListT<const char*> list(2);
    // An entry that is too long is no error: the result stays 0 and the parser goes on with the
    // next one.
    EXPECT_EQ(0, upnpHttpServerRequestHandler::parseMultipleCallbackHeader((longEntry + shortEntry).c_str(),
                                                                           &list));
    ASSERT_EQ(1, list.size());
    EXPECT_EQ(shortEntry, list.get(0));
    upnpHttpServerRequestHandler::freeCallbackList(&list);
}

} // namespace
