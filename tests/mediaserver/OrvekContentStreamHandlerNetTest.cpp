// The DLNA stream handler on loopback, through the real streaming server and a raw client
// that reads the answers byte for byte: framing, DLNA fields, byte and time seek, stalled
// clients and uploads, answered from the scripted content handler.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Orvek.h"
#include "OrvekStreamingTestSupport.h"
#include "PirlFakeClock.h"
#include "PirlScriptedContentHandler.h"
#include "PirlTestWait.h"
#include "PirlVethPeer.h"

using namespace orvektest;

namespace
{

// Expected fields: a null value means the field must be absent.
using Fields = std::vector<std::pair<const char*, const char*>>;

// Looks at the listed fields and ignores others in the reply. A field that is expected must also
// occur exactly once, so a duplicate fails even when its value is right. The ASSERT in this void
// helper leaves just the helper; the calling test goes on with its next row.
void CheckFields(const nurbtest::Reply& reply, const Fields& fields, const std::string& what)
{
    for (const auto& f : fields) {
        const char* got = reply.Field(f.first);
        if (f.second == nullptr) {
            EXPECT_EQ(nullptr, got) << what << ": " << f.first << " is " << (got ? got : "");
        } else {
            ASSERT_NE(nullptr, got) << what << ": no " << f.first;
            EXPECT_STREQ(f.second, got) << what << ": " << f.first;
            EXPECT_EQ(1, reply.Count(f.first)) << what << ": " << f.first;
        }
    }
}

// A socket to the server from the given local address, with a small receive buffer when asked.
int ConnectFrom(unsigned short port, const char* local, int receiveBuffer = 0)
{
    // The caller owns the returned descriptor. On the failure paths after this point it is closed
    // here and -1 is returned.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Has to come before connect, because the receive window agreed in the TCP handshake depends
    // on this size.
    if (receiveBuffer > 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port in the structure is still 0 at this point, so bind fixes the address and the kernel
    // picks a free port. Without a local address the kernel chooses both.
    if (local != nullptr) {
        inet_pton(AF_INET, local, &a.sin_addr);
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(fd);
            return -1;
        }
    }
    // The same structure now becomes the server's address, which is possible because bind has
    // already used the local one.
    a.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Everything the server sends until it closes (or timeoutMs passes).
std::string ReadAll(int fd, int timeoutMs)
{
    std::string all;
    // One deadline covers the whole read: poll gets what is left of it, so time spent on earlier
    // pieces counts.
    int64_t deadline = PirlNowMs() + timeoutMs;
    char buffer[65536];
    while (PirlNowMs() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int(deadline - PirlNowMs())) <= 0)
            break;
        // Zero is an orderly close and a negative value an error such as a reset. Both end the
        // loop, and what arrived before is still returned, so a caller cannot tell a close from a
        // timeout by the result.
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        all.append(buffer, size_t(n));
    }
    return all;
}

// A test starts one server on factory_, installs a PirlContentScript that tells the content
// handler how to answer, sends a raw request and then looks at the reply and at factory_.record,
// where the handler notes what it was asked. The record is filled on the server's side while the
// test runs, so its plain members are read under record.mutex and its counters with load().
class StreamHandlerNetTest : public ::testing::Test
{
  protected:
    void SetUp() override { PIRL_REQUIRE_PRIVATE_NETNS(); }
    // Stops the server before the hooks are put back. The hooks are free functions, not members of
    // the fixture, so a value left in place would carry over into the next test.
    void TearDown() override
    {
        server_.Stop();
        orvekTestSetServerTimeoutMs(0);
        orvekTestSetUploadWait(0, 0);
        orvekTestHideConnectionList(false);
    }
    void Start(const ServerOptions& o = ServerOptions()) { ASSERT_EQ(0, server_.Start(&factory_, o)); }
    // Installs the script and then makes one exchange. The order matters, since the handler
    // answers by the script that is set when the request arrives. closed receives whether the
    // server ended the connection; head tells the reader that no body follows.
    nurbtest::Reply Ask(const PirlContentScript& s, const std::string& request, bool* closed = nullptr,
                        bool head = false)
    {
        factory_.Set(s);
        // A connection kept alive stays open far longer than the wait for its close.
        return Exchange(server_.Port(), request, closed, head, 5000, 500);
    }

    // Declared before server_ and therefore destroyed after it, because the server is started with
    // this object's address.
    PirlScriptedContentFactory factory_;
    StreamingServer server_;
};

// --- Framing of every answer.

TEST_F(StreamHandlerNetTest, FramingTable)
{
    // A body can end in three ways: by Content-Length, by the last chunk, or by closing the
    // connection. HTTP/1.1 gets chunks unless the handler asks for a length; HTTP/1.0 has no
    // chunked coding and gets a length and a close. Where neither a length nor chunks apply, the
    // close is the sole end mark, so closes must be true.
    struct Case {
        const char* what;
        std::string request;
        std::function<void(PirlContentScript&)> script;
        int status;
        Fields fields;
        size_t bodyLength; // of the decoded body
        bool chunkedEnd;   // the raw body ends with the last chunk
        bool closes;
    };
    auto none = [](PirlContentScript&) {};
    // Makes the handler ask for framing by length. The row "neither framing" uses 7 instead, which
    // selects neither a length nor chunks.
    auto lengthType = [](PirlContentScript& s) { s.transferType = 1001; };
    const std::string post = "POST /up HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\nhello";
    const Case cases[] = {
        {"bytes=0- with the handler leaving the range",
         Get("/a", "Range: bytes=0-\r\n"),
         lengthType,
         206,
         {{"Content-Range", "bytes 0-999/1000"}, {"Content-Length", "1000"}, {"Transfer-Encoding", nullptr}},
         1000,
         false,
         false},
        {"bytes=0- with the handler setting 999",
         Get("/a", "Range: bytes=0-\r\n"),
         [](PirlContentScript& s) {
             // The last byte the handler names is the same one the server works out when the range
             // is left alone: 1000 - 1 = 999. Both rows therefore expect equal replies.
             s.transferType = 1001;
             s.byteSeekLast = 999;
         },
         206,
         {{"Content-Range", "bytes 0-999/1000"}, {"Content-Length", "1000"}},
         1000,
         false,
         false},
        {"HTTP/1.1 chunked",
         Get("/a"),
         none,
         200,
         {{"Transfer-Encoding", "chunked"}, {"Content-Length", nullptr}, {"Connection", "Keep-Alive"}},
         1000,
         true,
         false},
        {"HTTP/1.0 with a length",
         Get("/a", "", "HTTP/1.0"),
         none,
         200,
         {{"Content-Length", "1000"}, {"Connection", "close"}, {"Transfer-Encoding", nullptr}},
         1000,
         false,
         true},
        {"HTTP/1.1 length type, length unknown",
         Get("/a"),
         [](PirlContentScript& s) {
             // Length framing is asked for, but there is no length to announce, so the server
             // falls back to ending the body with a close.
             s.transferType = 1001;
             s.fileLength = -100;
         },
         200,
         {{"Connection", "close"}, {"Content-Length", nullptr}, {"Transfer-Encoding", nullptr}},
         1000,
         false,
         true},
        {"neither framing",
         Get("/a"),
         [](PirlContentScript& s) { s.transferType = 7; },
         200,
         {{"Connection", "close"}, {"Content-Length", nullptr}, {"Transfer-Encoding", nullptr}},
         1000,
         false,
         true},
        {"OPTIONS",
         Get("/a", "", "HTTP/1.1", "OPTIONS"),
         none,
         200,
         {{"Allow", "OPTIONS, GET, HEAD, POST"}, {"Content-Length", "0"}, {"Transfer-Encoding", nullptr}},
         0,
         false,
         false},
        {"POST", post, none, 200, {{"Content-Length", "0"}, {"Transfer-Encoding", nullptr}}, 0, false, false},
        {"Read runs past the range",
         Get("/a", "Range: bytes=0-99\r\n"),
         lengthType,
         206,
         {{"Content-Range", "bytes 0-99/1000"}, {"Content-Length", "100"}},
         100,
         false,
         false},
        {"PUT", Get("/a", "", "HTTP/1.1", "PUT"), none, 501, {{"Connection", "close"}}, 0, false, true},
    };
    Start();
    for (const Case& c : cases) {
        // A new script for this row, so that nothing set by an earlier row remains.
        PirlContentScript s;
        c.script(s);
        bool closed = false;
        nurbtest::Reply reply = Ask(s, c.request, &closed);
        EXPECT_EQ(c.status, reply.status) << c.what;
        CheckFields(reply, c.fields, c.what);
        EXPECT_EQ(c.bodyLength, reply.body.size()) << c.what;
        if (c.chunkedEnd) {
            // rawBody still holds the chunk framing. The zero-length chunk tells the client that
            // the body is complete and not cut off.
            EXPECT_EQ("0\r\n\r\n", reply.rawBody.substr(reply.rawBody.size() - 5)) << c.what;
        }
        EXPECT_EQ(c.closes, closed) << c.what;
    }
    std::lock_guard<std::mutex> g(factory_.record.mutex);
    // The POST row alone sends a body, so these five bytes are all that the whole table uploads.
    // updateRes 0 belongs to an upload that succeeded; the failing uploads further down record
    // 10001.
    EXPECT_EQ("hello", factory_.record.written);
    EXPECT_EQ(0, factory_.record.updateRes);
}

TEST_F(StreamHandlerNetTest, HeadAnswersTheFieldsOfGetWithoutBody)
{
    // The same script and fields go out once as GET and once as HEAD. The GET fields serve as the
    // expected values, so the test needs no list of its own, and the equal counts rule out a field
    // that HEAD alone would send.
    Start();
    PirlContentScript s;
    s.transferType = 1001;
    s.hasFourth = true;
    s.fourth = "DLNA.ORG_OP=01;DLNA.ORG_FLAGS=01700000000000000000000000000000";
    const std::string fields = "Range: bytes=10-19\r\ngetcontentFeatures.dlna.org: 1\r\n";
    nurbtest::Reply get = Ask(s, Get("/a", fields));
    nurbtest::RawClient client;
    ASSERT_TRUE(client.Connect(server_.Port()));
    factory_.Set(s);
    ASSERT_TRUE(client.Send(Get("/a", fields, "HTTP/1.1", "HEAD")));
    nurbtest::Reply head;
    ASSERT_TRUE(client.ReadReply(&head, 5000, true));
    EXPECT_EQ(206, head.status);
    EXPECT_EQ(get.status, head.status);
    for (const auto& f : get.fields) {
        // The two replies may be made in different seconds, so Date can differ.
        if (f.first != "Date") {
            EXPECT_STREQ(f.second.c_str(), head.Field(f.first.c_str())) << f.first;
        }
    }
    EXPECT_EQ(get.fields.size(), head.fields.size());
    EXPECT_TRUE(client.StaysQuiet(200)); // no body after the head

    // An error status of Head reaches a HEAD request as well.
    s.hasContentType = false;
    factory_.Set(s);
    ASSERT_TRUE(client.Send(Get("/a", "", "HTTP/1.1", "HEAD")));
    ASSERT_TRUE(client.ReadReply(&head, 5000, true));
    EXPECT_EQ(500, head.status);
}

TEST_F(StreamHandlerNetTest, FailureAfterTheHeadOnlyCloses)
{
    Start();
    // Makes the request fail after the head has been sent. A status that is already out cannot be
    // taken back, so the client learns of the failure just from the close.
    orvekTestHideConnectionList(true);
    PirlContentScript s;
    factory_.Set(s);
    nurbtest::RawClient client;
    ASSERT_TRUE(client.Connect(server_.Port()));
    ASSERT_TRUE(client.Send(Get("/a")));
    std::string all;
    EXPECT_TRUE(client.WaitClosed(5000, &all));
    EXPECT_EQ(0u, all.find("HTTP/1.1 200 OK\r\n"));
    // Searching from 1 skips the status line at 0. A second match would mean that an error reply
    // was written into the body.
    EXPECT_EQ(std::string::npos, all.find("HTTP/1.1", 1));
    // The handler is closed exactly once on this failure path too.
    EXPECT_EQ(1, factory_.record.closes.load());
}

// --- DLNA fields.

TEST_F(StreamHandlerNetTest, DlnaFieldTable)
{
    // Streaming is refused with 406 on an image and Interactive on video, while Background goes
    // with both. A mode in the wrong case is a malformed field and gives 400, not 406. The reply
    // names the mode in effect: an image asked for without a mode gives Interactive, and a handler
    // that changes the mode overrides the client's choice.
    struct Case {
        const char* what;
        std::string fields;
        std::function<void(PirlContentScript&)> script;
        int status;
        Fields expect;
    };
    auto image = [](PirlContentScript& s) { s.contentType = "image/jpeg"; };
    auto none = [](PirlContentScript&) {};
    // Vary is expected for cacheable content and names whichever of the play speed and time seek
    // fields the request carried; with both present they share one field.
    auto cacheable = [](PirlContentScript& s) { s.cache = true; };
    auto withIfo = [](bool cache) {
        return [cache](PirlContentScript& s) {
            s.cache = cache;
            s.hasIfo = true;
            s.ifo = "http://127.0.0.1/x.ifo";
        };
    };
    // The values 0 to 3 are sent as two binary digits, so 2 becomes "10". Values outside that
    // range, 4 and -1, send no field at all.
    auto scms = [](int v) { return [v](PirlContentScript& s) { s.scms = v; }; };
    const Case cases[] = {
        {"Streaming on video",
         "transferMode.dlna.org: Streaming\r\n",
         none,
         200,
         {{"transferMode.dlna.org", "Streaming"}}},
        {"Interactive on video", "transferMode.dlna.org: Interactive\r\n", none, 406, {}},
        {"Streaming on an image", "transferMode.dlna.org: Streaming\r\n", image, 406, {}},
        {"Background on video",
         "transferMode.dlna.org: Background\r\n",
         none,
         200,
         {{"transferMode.dlna.org", "Background"}}},
        {"Background on an image",
         "transferMode.dlna.org: Background\r\n",
         image,
         200,
         {{"transferMode.dlna.org", "Background"}}},
        {"lower-case streaming", "transferMode.dlna.org: streaming\r\n", none, 400, {}},
        {"no mode on an image", "", image, 200, {{"transferMode.dlna.org", "Interactive"}}},
        {"handler turns the mode to Background",
         "transferMode.dlna.org: Streaming\r\n",
         [](PirlContentScript& s) { s.changeMode = 0x400000; },
         200,
         {{"transferMode.dlna.org", "Background"}}},
        {"content features",
         "getcontentFeatures.dlna.org: 1\r\n",
         [](PirlContentScript& s) {
             // hasFourth has to be set together with the text. The text is sent back unchanged in
             // contentFeatures.dlna.org.
             s.hasFourth = true;
             s.fourth = "DLNA.ORG_PN=MPEG_PS_PAL;DLNA.ORG_OP=01";
         },
         200,
         {{"contentFeatures.dlna.org", "DLNA.ORG_PN=MPEG_PS_PAL;DLNA.ORG_OP=01"}}},
        {"content features 0", "getcontentFeatures.dlna.org: 0\r\n", none, 400, {}},
        {"scms 0", "", scms(0), 200, {{"scmsFlag.dlna.org", "00"}}},
        {"scms 1", "", scms(1), 200, {{"scmsFlag.dlna.org", "01"}}},
        {"scms 2", "", scms(2), 200, {{"scmsFlag.dlna.org", "10"}}},
        {"scms 3", "", scms(3), 200, {{"scmsFlag.dlna.org", "11"}}},
        {"scms 4", "", scms(4), 200, {{"scmsFlag.dlna.org", nullptr}}},
        {"scms -1", "", scms(-1), 200, {{"scmsFlag.dlna.org", nullptr}}},
        {"IFO, cacheable",
         "Pragma: getIfoFileURI.dlna.org\r\n",
         withIfo(true),
         200,
         {{"Pragma", "IfoFileURI.dlna.org=\"http://127.0.0.1/x.ifo\""}, {"CACHE-CONTROL", nullptr}}},
        {"IFO in a list, not cacheable",
         "Pragma: no-cache, getIfoFileURI.dlna.org \r\n",
         withIfo(false),
         200,
         {{"Pragma", "IfoFileURI.dlna.org=\"http://127.0.0.1/x.ifo\", no-cache"},
          {"CACHE-CONTROL", "no-cache"}}},
        {"no IFO token, not cacheable",
         "Pragma: no-cache\r\n",
         withIfo(false),
         200,
         {{"Pragma", "no-cache"}, {"CACHE-CONTROL", "no-cache"}}},
        {"no token, cacheable", "", cacheable, 200, {{"Pragma", nullptr}, {"CACHE-CONTROL", nullptr}}},
        {"a token that only starts alike",
         "Pragma: getIfoFileURI.dlna.orgx\r\n",
         withIfo(true),
         200,
         {{"Pragma", nullptr}}},
        {"Vary 1",
         "PlaySpeed.dlna.org: speed=2\r\n",
         cacheable,
         200,
         {{"Vary", "PlaySpeed.dlna.org"}, {"PlaySpeed.dlna.org", "speed=2"}}},
        {"Vary 2",
         "TimeSeekRange.dlna.org: npt=0-\r\n",
         cacheable,
         200,
         {{"Vary", "TimeSeekRange.dlna.org"}}},
        {"Vary 3",
         "PlaySpeed.dlna.org: speed=1/2\r\nTimeSeekRange.dlna.org: npt=0-\r\n",
         cacheable,
         200,
         {{"Vary", "PlaySpeed.dlna.org, TimeSeekRange.dlna.org"}}},
        {"no Vary when not cacheable", "PlaySpeed.dlna.org: speed=2\r\n", none, 200, {{"Vary", nullptr}}},
        {"play speed echoed whole",
         "PlaySpeed.dlna.org: x; speed=-4\r\n",
         none,
         200,
         {{"PlaySpeed.dlna.org", "x; speed=-4"}}},
        {"play speed without speed=", "PlaySpeed.dlna.org: 2\r\n", none, 400, {}},
        {"play speed beside a Range is ignored",
         "PlaySpeed.dlna.org: 2\r\nRange: bytes=0-\r\n",
         none,
         206,
         {{"PlaySpeed.dlna.org", nullptr}}},
    };
    Start();
    for (const Case& c : cases) {
        PirlContentScript s;
        c.script(s);
        nurbtest::Reply reply = Ask(s, Get("/a", c.fields));
        EXPECT_EQ(c.status, reply.status) << c.what;
        CheckFields(reply, c.expect, c.what);
    }
}

TEST_F(StreamHandlerNetTest, OpenParametersByMethodAndVersion)
{
    Start();
    PirlContentScript s;
    struct Case {
        std::string request;
        uint32_t mode, version, transfer;
    };
    // The numbers are what Open receives. The mode is 10 for GET, 11 for HEAD, 12 for POST and 13
    // for DELETE; the version is 11 for HTTP/1.1 and 1 for HTTP/1.0. The transfer mode is
    // 0x1000000 for Streaming, 0x800000 for Interactive, 0x400000 for Background and 0 when the
    // field is missing.
    const Case cases[] = {
        {Get("/a", "transferMode.dlna.org: Streaming\r\n"), 10, 11, 0x1000000},
        {Get("/a", "", "HTTP/1.0", "HEAD"), 11, 1, 0},
        {"POST /a HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\ntransferMode.dlna.org: Background\r\n\r\n", 12,
         11, 0x400000},
        {Get("/a", "transferMode.dlna.org: Interactive\r\n", "HTTP/1.1", "DELETE"), 13, 11, 0x800000},
    };
    for (const Case& c : cases) {
        // The reply is not checked here, just what reached the handler. A HEAD has to be announced
        // to the reader, as its reply may name a length with no body behind it.
        Ask(s, c.request, nullptr, c.request.compare(0, 4, "HEAD") == 0);
        std::lock_guard<std::mutex> g(factory_.record.mutex);
        EXPECT_EQ(c.mode, factory_.record.openMode) << c.request;
        EXPECT_EQ(c.version, factory_.record.httpVersion) << c.request;
        EXPECT_EQ(c.transfer, factory_.record.transferMode) << c.request;
    }
}

TEST_F(StreamHandlerNetTest, LinkProtectedContentStaysInTheSubnet)
{
    ServerOptions o;
    o.netmask = "255.255.255.255";
    Start(o);
    PirlContentScript s;
    // Open gives the same answer to both clients, so the client's address is the one thing that
    // can make the replies differ.
    s.openResult = 0x10000;
    factory_.Set(s);
    for (const char* from : {"127.0.0.2", "127.0.0.1"}) {
        int fd = ConnectFrom(server_.Port(), from);
        ASSERT_GE(fd, 0) << from;
        // Asking for a close lets ReadAll return as soon as the server is done and not after its
        // full 3000 ms.
        std::string request = Get("/a", "Range.dtcp.com: bytes=0-9\r\nConnection: close\r\n");
        ASSERT_EQ(ssize_t(request.size()), send(fd, request.data(), request.size(), MSG_NOSIGNAL));
        std::string all = ReadAll(fd, 3000);
        close(fd);
        if (std::string(from) == "127.0.0.2") {
            EXPECT_EQ(0u, all.find("HTTP/1.1 403 ")) << all;
        } else {
            // The DTCP range is answered with 200 and a Content-Range field of its own, unlike a
            // plain Range, which gives 206.
            EXPECT_EQ(0u, all.find("HTTP/1.1 200 OK\r\n")) << all;
            EXPECT_NE(std::string::npos, all.find("\r\nContent-Range.dtcp.com: bytes 0-9/1000\r\n")) << all;
        }
    }
    EXPECT_EQ(2, factory_.record.closes.load()); // Close also after the refusal
}

// --- Seek fields.

TEST_F(StreamHandlerNetTest, SeekTable)
{
    struct Case {
        std::string fields;
        std::function<void(PirlContentScript&)> script;
        int status;
        Fields expect;
    };
    auto none = [](PirlContentScript&) {};
    // Twenty digits exceed a 64-bit integer, whose largest signed value has 19. Such a number has
    // to count as too large, not as bad syntax and not as a wrapped value: as first byte it gives
    // 416, as last byte it is cut to 999.
    const std::string digits20 = "99999999999999999999";
    // The content has 1000 bytes. Bad syntax, a reversed byte range and a suffix such as
    // bytes=-500 give 400, while a first byte at or past the end gives 416. Of several ranges the
    // first is served. A reversed time range differs from a reversed byte range: npt=10-5 gives
    // 416. When Range and a time seek come together, Range wins and the time field is left out of
    // the reply.
    const Case cases[] = {
        {"Range: bytes=\r\n", none, 400, {}},
        {"Range: bytes=-\r\n", none, 400, {}},
        {"Range: bytes=a-1\r\n", none, 400, {}},
        {"Range: bytes=1-a\r\n", none, 400, {}},
        {"Range: bytes=5-2\r\n", none, 400, {}},
        {"Range: items=0-1\r\n", none, 400, {}},
        {"Range: bytes=-500\r\n", none, 400, {}},
        {"Range: bytes=-0\r\n", none, 400, {}},
        {"Range: bytes=1000-\r\n", none, 416, {}},
        {"Range: bytes=" + digits20 + "-\r\n", none, 416, {}},
        {"Range: bytes=0-" + digits20 + "\r\n", none, 206, {{"Content-Range", "bytes 0-999/1000"}}},
        {"Range: bytes=0-5000\r\n", none, 206, {{"Content-Range", "bytes 0-999/1000"}}},
        {"Range: bytes=0-1,5-9\r\n", none, 206, {{"Content-Range", "bytes 0-1/1000"}}},
        {"Range: bytes=3-9 \r\n", none, 206, {{"Content-Range", "bytes 3-9/1000"}}},
        {"Range: bytes=0-9\r\n", [](PirlContentScript& s) { s.seekable[0] = false; }, 406, {}},
        {"Range: bytes=0-9\r\n", [](PirlContentScript& s) { s.byteSeekResult = 416; }, 416, {}},
        {"Range: bytes=500-\r\n", [](PirlContentScript& s) { s.byteSeekLast = 100; }, 416, {}},
        {"Range: bytes=10-\r\n", [](PirlContentScript& s) { s.fileLength = -100; }, 416, {}},
        {"Range: bytes=10-19\r\n",
         [](PirlContentScript& s) { s.fileLength = -100; },
         206,
         {{"Content-Range", "bytes 10-19/*"}}},
        {"TimeSeekRange.dlna.org: npt=10-5\r\n", none, 416, {}},
        {"TimeSeekRange.dlna.org: npt=now-\r\n", none, 400, {}},
        {"TimeSeekRange.dlna.org: npt=-5\r\n", none, 400, {}},
        {"TimeSeekRange.dlna.org: npt=\r\n", none, 400, {}},
        {"TimeSeekRange.dlna.org: npt=1:60:00-\r\n", none, 400, {}},
        {"TimeSeekRange.dlna.org: npt=abc-\r\n", none, 400, {}},
        {"TimeSeekRange.dlna.org: ntp=1-\r\n", none, 400, {}},
        {"TimeSeekRange.dlna.org: npt=" + std::string(25, '9') + ":00:00-\r\n", none, 416, {}},
        {"TimeSeekRange.dlna.org: npt=5.1234-\r\n",
         none,
         200,
         {{"TimeSeekRange.dlna.org", "npt=5.123-/* bytes=0-999/1000"}}},
        {"TimeSeekRange.dlna.org: npt=1-2\r\n",
         [](PirlContentScript& s) {
             // The handler maps the seconds to bytes, here 1-2 s to 100-199, and the reply repeats
             // that. The duration 0:01:40.5 is written in seconds, 60 + 40.5 = 100.500. With an
             // unknown length, as in the next row, the byte part drops out and the duration is a
             // star.
             s.timeSeekFirst = 100;
             s.timeSeekLast = 199;
             s.hasDuration = true;
             s.duration = "0:01:40.5";
         },
         200,
         {{"TimeSeekRange.dlna.org", "npt=1.000-2.000/100.500 bytes=100-199/1000"}}},
        {"TimeSeekRange.dlna.org: npt=1-\r\n",
         [](PirlContentScript& s) { s.fileLength = -100; },
         200,
         {{"TimeSeekRange.dlna.org", "npt=1.000-/*"}}},
        {"TimeSeekRange.dlna.org: npt=1-\r\n", [](PirlContentScript& s) { s.seekable[1] = false; }, 406, {}},
        {"TimeSeekRange.dlna.org: npt=1-\r\n", [](PirlContentScript& s) { s.timeSeekResult = 416; }, 416, {}},
        {"X-Seek-Range: npt=now-\r\n", none, 200, {{"X-Content-Range", "npt=0.000-"}}},
        {"X-Seek-Range: npt=2-3\r\n",
         [](PirlContentScript& s) { s.timeSeekLast = 499; },
         200,
         {{"X-Content-Range", "npt=2.000-3.000"}}},
        {"Range: bytes=0-9\r\nTimeSeekRange.dlna.org: npt=1-\r\n",
         none,
         206,
         {{"Content-Range", "bytes 0-9/1000"}, {"TimeSeekRange.dlna.org", nullptr}}},
    };
    Start();
    for (const Case& c : cases) {
        PirlContentScript s;
        // Set before the row's own script, so that a row can still override it. Framing by length
        // gives a Content-Length that the body can be measured against.
        s.transferType = 1001;
        c.script(s);
        nurbtest::Reply reply = Ask(s, Get("/a", c.fields));
        EXPECT_EQ(c.status, reply.status) << c.fields;
        CheckFields(reply, c.expect, c.fields);
        if (reply.status == 206 || reply.status == 200) {
            const char* length = reply.Field("Content-Length");
            // A reply whose length is unknown may come without the field, and then there is
            // nothing to compare.
            if (length != nullptr) {
                EXPECT_EQ(size_t(atoll(length)), reply.body.size()) << c.fields;
            }
        }
    }
    // What the handler was asked for the time seek of 5.1234 s and for both fields at once.
    PirlContentScript s;
    Ask(s, Get("/a", "TimeSeekRange.dlna.org: npt=5.1234-\r\n"));
    {
        std::lock_guard<std::mutex> g(factory_.record.mutex);
        // Times reach the handler in whole milliseconds: 5.1234 s is cut to 5123, and an open end
        // is passed as -1.
        EXPECT_EQ(5123, factory_.record.timeStart);
        EXPECT_EQ(-1, factory_.record.timeEnd);
        // A marker that no real seek would leave behind. If it is still there after the next
        // request, the handler was not asked for a time seek.
        factory_.record.timeStart = LONG_MIN;
    }
    Ask(s, Get("/a", "Range: bytes=0-\r\nTimeSeekRange.dlna.org: npt=1-\r\n"));
    std::lock_guard<std::mutex> g(factory_.record.mutex);
    EXPECT_EQ(LONG_MIN, factory_.record.timeStart);
    EXPECT_EQ(0, factory_.record.seekFirst);
    // The open end of bytes=0- goes to the handler as -1, not as 999.
    EXPECT_EQ(-1, factory_.record.seekLast);
}

// --- Stalled clients and uploads.

TEST_F(StreamHandlerNetTest, StalledClientIsGivenUpOnAtTheLimitOrTheVeto)
{
    // Shortens the server's timeout so that a stalled send is noticed quickly. The overall limit
    // is the 1 s set below; the two together decide how long the passes take.
    orvekTestSetServerTimeoutMs(200);
    ServerOptions o;
    o.sendTimeout2 = 1; // seconds
    Start(o);
    // The first pass lets the handler agree to go on, so the stream lasts until the limit, at
    // least 1000 ms. In the second pass the handler declines, and one veto ends the stream before
    // the limit, in under 900 ms.
    for (bool veto : {false, true}) {
        PirlContentScript s;
        // 32 MiB against a client that offers a 4096-byte receive buffer and reads nothing: far
        // more than the socket buffers can take in, so the server's send has to stall.
        s.content = std::string(32 << 20, 'y');
        s.pieceSize = 1 << 20;
        s.fileLength = long(s.content.size());
        s.continuesToSend = !veto;
        factory_.Set(s);
        int fd = ConnectFrom(server_.Port(), nullptr, 4096);
        ASSERT_GE(fd, 0);
        std::string request = Get("/big");
        ASSERT_EQ(ssize_t(request.size()), send(fd, request.data(), request.size(), MSG_NOSIGNAL));
        // Measured from the sent request to the handler's close. The closes counter runs on across
        // both passes, so the second one waits for 2.
        int64_t start = PirlNowMs();
        // Read nothing; the server ends the stream by itself.
        EXPECT_TRUE(PirlWaitUntil([&] { return factory_.record.closes.load() == (veto ? 2 : 1); }, 10000));
        int64_t took = PirlNowMs() - start;
        if (veto) {
            EXPECT_LT(took, 900);
            EXPECT_EQ(1, factory_.record.sendVetoes.load());
        } else {
            EXPECT_GE(took, 1000);
            EXPECT_LT(took, 4000);
        }
        // Collects what was already under way when the server gave up. Less than the whole content
        // shows that the stream was cut short.
        std::string all = ReadAll(fd, 3000);
        EXPECT_LT(all.size(), s.content.size()) << veto;
        close(fd);
    }
}

TEST_F(StreamHandlerNetTest, SilentUploadFailsSlowSteadyUploadDoesNot)
{
    orvekTestSetServerTimeoutMs(200);
    Start();
    // Both passes announce 100000 bytes and send none. The first fails on the receive timeout, the
    // second because the handler declines to wait on; the client gets a 500 in either case.
    for (bool veto : {false, true}) {
        PirlContentScript s;
        s.continuesToReceive = !veto;
        factory_.Set(s);
        nurbtest::RawClient client;
        ASSERT_TRUE(client.Connect(server_.Port()));
        int64_t start = PirlNowMs();
        // Above the head waiter's 64 KiB, so the body is the handler's to read.
        ASSERT_TRUE(client.Send("POST /up HTTP/1.1\r\nHost: h\r\nContent-Length: 100000\r\n\r\n"));
        nurbtest::Reply reply;
        ASSERT_TRUE(client.ReadReply(&reply, 5000));
        EXPECT_EQ(500, reply.status) << veto;
        EXPECT_LT(PirlNowMs() - start, 2000) << veto;
        std::lock_guard<std::mutex> g(factory_.record.mutex);
        // 10001 is the result the handler is given for a failed upload, where a complete one gives
        // 0.
        EXPECT_EQ(10001, factory_.record.updateRes) << veto;
    }
    // One veto over two passes: the handler that agreed to continue is not counted.
    EXPECT_EQ(1, factory_.record.receiveVetoes.load());

    // 12 KiB, one every 150 ms: many receive times in all, steady per KiB.
    PirlContentScript s;
    factory_.Set(s);
    factory_.record.written.clear();
    nurbtest::RawClient client;
    ASSERT_TRUE(client.Connect(server_.Port()));
    ASSERT_TRUE(client.Send("POST /up HTTP/1.1\r\nHost: h\r\nContent-Length: 12288\r\n\r\n"));
    // Twelve pauses of 150 ms make at least 1800 ms, nine times the 200 ms timeout, while a single
    // pause stays below it. The upload passes because the time is measured per piece and not over
    // the whole body.
    for (int i = 0; i < 12; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        ASSERT_TRUE(client.Send(std::string(1024, char('a' + i))));
    }
    nurbtest::Reply reply;
    ASSERT_TRUE(client.ReadReply(&reply, 5000));
    EXPECT_EQ(200, reply.status);
    std::lock_guard<std::mutex> g(factory_.record.mutex);
    EXPECT_EQ(12288u, factory_.record.written.size());
    EXPECT_EQ(0, factory_.record.updateRes);
}

TEST_F(StreamHandlerNetTest, UploadWritesAreBounded)
{
    Start();
    struct Case {
        const char* what;
        int writeResult;
        int writeLimit;
        int status;
    };
    // Write is offered at most the 10 bytes of the body. An answer of 1000 is more than was
    // offered and fails like -1 does, so the count is not taken on trust. A short write is
    // repeated for the rest, so ten writes of one byte still end in 200.
    const Case cases[] = {
        {"Write takes more than offered", 1000, 0, 500},
        {"Write makes no progress", 0, 0, 500},
        {"Write fails", -1, 0, 500},
        {"Write takes a byte at a time", 0, 1, 200},
    };
    for (const Case& c : cases) {
        PirlContentScript s;
        s.writeResult = c.writeResult;
        s.writeLimit = c.writeLimit;
        // writeResult 0 is also what the last row uses, so a Write without progress needs a flag
        // of its own. It is chosen by the row's text: rewording that row without changing this
        // line would switch it off.
        s.writeNothing = std::string(c.what) == "Write makes no progress";
        factory_.Set(s);
        bool closed = false;
        nurbtest::Reply reply = Exchange(
            server_.Port(), "POST /up HTTP/1.1\r\nHost: h\r\nContent-Length: 10\r\n\r\n0123456789", &closed);
        EXPECT_EQ(c.status, reply.status) << c.what;
    }
}

TEST_F(StreamHandlerNetTest, ShutdownFlagAndClockStepEndTheBody)
{
    Start();
    // The shutdown flag set while the handler reads: the body ends there, the connection closes.
    PirlLatch gate;
    PirlContentScript s;
    std::atomic<int> reading{0};
    // Holds the handler inside its first read, so that the flag is set at a known point. reading
    // tells the test that this point has been reached, and the bounded wait keeps a failing test
    // from blocking the handler for good.
    s.onRead = [&](int piece) {
        if (piece == 0) {
            reading++;
            gate.Wait(20000);
        }
    };
    factory_.Set(s);
    nurbtest::RawClient client;
    ASSERT_TRUE(client.Connect(server_.Port()));
    ASSERT_TRUE(client.Send(Get("/a")));
    ASSERT_TRUE(PirlWaitUntil([&] { return reading.load() == 1; }, 5000));
    // Set before the gate opens. The other way round, the 1000 bytes could be out before the flag
    // is seen.
    Orvek::GetInstance()->GetConnectionList()->SetShutdownFlag(true);
    gate.Open();
    std::string all;
    EXPECT_TRUE(client.WaitClosed(5000, &all));
    EXPECT_EQ(0u, all.find("HTTP/1.1 200 OK\r\n"));
    // Without the zero chunk the client can tell that the body is incomplete. The search starts 2
    // characters into the blank line, so that a zero chunk directly after the head would be found
    // as well.
    EXPECT_EQ(std::string::npos, all.find("\r\n0\r\n\r\n", all.find("\r\n\r\n") + 2));
    // The list belongs to the Orvek singleton, so the flag would still be set for the second half
    // of this test.
    Orvek::GetInstance()->GetConnectionList()->SetShutdownFlag(false);

    // The tick clock stepped back between two pieces.
    PirlFakeClock clock(PirlFakeClock::kTickClock);
    PirlContentScript back;
    back.pieceSize = 100;
    // Pieces count from 0 and the 1000 bytes make ten of them, so the clock steps back 10 s during
    // the third read, with most of the body still to come.
    back.onRead = [&clock](int piece) {
        if (piece == 2)
            clock.AdvanceMs(-10000);
    };
    factory_.Set(back);
    nurbtest::RawClient second;
    ASSERT_TRUE(second.Connect(server_.Port()));
    ASSERT_TRUE(second.Send(Get("/a")));
    EXPECT_TRUE(second.WaitClosed(5000, &all));
    EXPECT_EQ(0u, all.find("HTTP/1.1 200 OK\r\n"));
    EXPECT_EQ(std::string::npos, all.find("\r\n0\r\n\r\n", all.find("\r\n\r\n") + 2));
    // Counted from the blank line. Even if three pieces went out as chunks of their own, they
    // would take 3 * 106 bytes with framing, 322 with the blank line, so 400 leaves no room for a
    // fourth.
    EXPECT_LT(all.size() - all.find("\r\n\r\n"), 400u);
}

} // namespace
