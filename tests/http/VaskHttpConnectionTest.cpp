// Sending over a scripted in-memory socket whose sends fail or stop half-way: chunked
// output resumed from the pending output, the last-chunk marker, and bodies longer than
// INT32_MAX sent in pieces. Receiving is tested over real sockets in the NetTest.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <string>
#include <vector>

#include "PirlFakeSocket.h"
#include "VaskHttpClientConnection.h"
#include "VaskHttpServerConnection.h"
#include "VaskSocket.h"
#include "VaskStatus.h"

namespace
{

// Accepts sends while its byte budget lasts; a send that exceeds it delivers the part
// that fits and fails with failCode. Records the bytes (when recording) and each call's
// length. Receives serve nothing: the peer closed.
class ScriptedSocket : public VaskSocket
{
  public:
    std::string wire;
    std::vector<uint64_t> sendLengths;
    int64_t budget = INT64_MAX;
    int failCode = VASK_ERR_TIMEOUT;
    bool record = true;
    bool closed = false;

    int GetSocket() const override { return 3; }
    int SetSocket(int) override { return VASK_OK; }
    int OpenSocket() override { return VASK_OK; }
    int ConnectSocket(const char*, int, int) override { return VASK_OK; }
    int CloseSocket() override
    {
        closed = true;
        return VASK_OK;
    }
    int SendWithTimeout(const char* data, uint64_t length, int64_t* sent, int) override
    {
        sendLengths.push_back(length);
        uint64_t n = budget < 0 ? 0 : (uint64_t(budget) < length ? uint64_t(budget) : length);
        if (record)
            wire.append(data, size_t(n));
        budget -= int64_t(n);
        *sent = int64_t(n);
        return n == length ? VASK_OK : failCode;
    }
    int ReceiveWithTimeout(char*, int, int64_t* received, int) override
    {
        *received = 0;
        return VASK_ERR_PEER_CLOSED;
    }
    int IsWritable(int, bool) override { return VASK_OK; }
    int IsReadable(int) override { return VASK_OK; }
    int GetLocalAddress(sockaddr_in*) override { return VASK_OK; }
    int GetRemoteAddress(sockaddr_in*) override { return VASK_OK; }
    int Cancel() override { return VASK_OK; }
    int ResetCancel() override { return VASK_OK; }
    int pollingCallback() override { return VASK_OK; }
    int setTimeout(int, int*) override { return VASK_OK; }
    int checkTimeout(int*) override { return VASK_OK; }
};

// A client connection whose request announces chunked coding, so SendBody is chunked.
struct ChunkedClient {
    VaskHttpClientConnection conn;
    ScriptedSocket* socket = new ScriptedSocket;
    size_t headLength = 0;
    ChunkedClient()
    {
        conn.Initialize(socket);
        conn.GetRequest()->SetMethod("POST");
        conn.GetRequest()->SetURI("/upload");
        conn.GetRequest()->SetVersion(VASK_HTTP_VERSION_1_1);
        conn.GetRequest()->SetHeader("Transfer-Encoding", "chunked");
        EXPECT_EQ(VASK_OK, conn.SendHeader(1000));
        EXPECT_EQ(VaskHttpConnection::m_CODING_CHUNKED, conn.GetOutgoingTransferCoding());
        headLength = socket->wire.size();
    }
    ~ChunkedClient() { conn.Close(); }
    std::string Body() const { return socket->wire.substr(headLength); }
    void Allow(int64_t bytes) { socket->budget = bytes; }
};

} // namespace

TEST(VaskHttpConnectionSend, ChunkedBodyOnTheWire)
{
    ChunkedClient c;
    EXPECT_EQ("POST /upload HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", c.socket->wire);
    int64_t sent = -1;
    EXPECT_EQ(VASK_OK, c.conn.SendBody("0123456789", 10, &sent, 1000));
    EXPECT_EQ(10, sent);
    EXPECT_EQ(VASK_OK, c.conn.SendBody("xyz", 3, &sent, 1000));
    EXPECT_EQ(VASK_OK, c.conn.SendBody(nullptr, 0, &sent, 1000));
    EXPECT_EQ(0, sent);
    EXPECT_EQ("A\r\n0123456789\r\n3\r\nxyz\r\n0\r\n\r\n", c.Body());
    EXPECT_EQ(0, c.conn.GetOutgoingChunkState());
    EXPECT_STREQ("", c.conn.GetPendingOutput());
}

TEST(VaskHttpConnectionSend, DataSendFailingMidChunkResumesTheOpenChunk)
{
    ChunkedClient c;
    // The size line and 4 of the 10 bytes go out.
    c.Allow(3 + 4);
    int64_t sent = 0;
    EXPECT_EQ(VASK_ERR_TIMEOUT, c.conn.SendChunkedBody("0123456789", 10, &sent, 1000));
    EXPECT_EQ(4, sent);
    EXPECT_EQ(6, c.conn.GetOutgoingChunkState());
    EXPECT_STREQ("", c.conn.GetPendingOutput());

    // The caller resends the rest plus more data: the open chunk is completed with the owed
    // 6 bytes, then a new chunk carries the rest.
    c.Allow(INT64_MAX);
    EXPECT_EQ(VASK_OK, c.conn.SendChunkedBody("456789abc", 9, &sent, 1000));
    EXPECT_EQ(9, sent);
    EXPECT_EQ(VASK_OK, c.conn.SendChunkedBody("", 0, &sent, 1000));
    EXPECT_EQ("A\r\n0123456789\r\n3\r\nabc\r\n0\r\n\r\n", c.Body());
}

TEST(VaskHttpConnectionSend, FailuresInsideTheFramingLeavePendingOutput)
{
    struct Case {
        const char* name;
        int64_t allow; // bytes of the body that go out before the failure
        int failCode;
        int firstResult; // of SendChunkedBody("0123456789")
        int64_t firstSent;
        const char* pending; // left after the first call
    };
    const Case cases[] = {
        // "A" of "A\r\n" went out.
        {"size line", 1, VASK_ERR_TIMEOUT, VASK_ERR_TIMEOUT, 0, "\r\n"},
        {"size line, send error", 2, VASK_ERR_SEND, VASK_ERR_SEND, 0, "\n"},
        // Everything but the chunk end: a timed-out end counts as success and waits.
        {"chunk end", 13, VASK_ERR_TIMEOUT, VASK_OK, 10, "\r\n"},
        {"chunk end half", 14, VASK_ERR_TIMEOUT, VASK_OK, 10, "\n"},
        {"chunk end, peer closed", 13, VASK_ERR_PEER_CLOSED, VASK_ERR_PEER_CLOSED, 10, "\r\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ChunkedClient c;
        c.socket->failCode = k.failCode;
        c.Allow(k.allow);
        int64_t sent = -1;
        EXPECT_EQ(k.firstResult, c.conn.SendChunkedBody("0123456789", 10, &sent, 1000));
        EXPECT_EQ(k.firstSent, sent);
        EXPECT_STREQ(k.pending, c.conn.GetPendingOutput());

        // A second failure while the pending output is sent sends no data and keeps the rest.
        c.Allow(0);
        EXPECT_EQ(k.failCode, c.conn.SendChunkedBody("0123456789", 10, &sent, 1000));
        EXPECT_EQ(0, sent);
        EXPECT_STREQ(k.pending, c.conn.GetPendingOutput());

        c.Allow(INT64_MAX);
        if (k.firstSent == 0) {
            EXPECT_EQ(VASK_OK, c.conn.SendChunkedBody("0123456789", 10, &sent, 1000));
            EXPECT_EQ(10, sent);
        }
        EXPECT_EQ(VASK_OK, c.conn.SendChunkedBody(nullptr, 0, &sent, 1000));
        EXPECT_EQ("A\r\n0123456789\r\n0\r\n\r\n", c.Body());
    }
}

TEST(VaskHttpConnectionSend, LastChunkMarkerCutShortIsCompletedByTheNextCall)
{
    ChunkedClient c;
    int64_t sent = 0;
    ASSERT_EQ(VASK_OK, c.conn.SendChunkedBody("ab", 2, &sent, 1000));
    c.Allow(2); // "0\r" of "0\r\n\r\n"
    EXPECT_EQ(VASK_ERR_TIMEOUT, c.conn.SendChunkedBody(nullptr, 0, &sent, 1000));
    EXPECT_EQ(-1, c.conn.GetOutgoingChunkState());
    EXPECT_STREQ("\n\r\n", c.conn.GetPendingOutput());
    c.Allow(INT64_MAX);
    // Completing the marker is all the next call does; the body is then complete.
    EXPECT_EQ(VASK_OK, c.conn.SendChunkedBody(nullptr, 0, &sent, 1000));
    EXPECT_EQ(0, c.conn.GetOutgoingChunkState());
    EXPECT_EQ("2\r\nab\r\n0\r\n\r\n", c.Body());

    // The peer closing during the marker is final: no marker is pending.
    ChunkedClient d;
    d.socket->failCode = VASK_ERR_PEER_CLOSED;
    d.Allow(1);
    EXPECT_EQ(VASK_ERR_PEER_CLOSED, d.conn.SendChunkedBody(nullptr, 0, &sent, 1000));
    EXPECT_EQ(0, d.conn.GetOutgoingChunkState());
}

TEST(VaskHttpConnectionSend, LargeChunkSizeLineFitsThePendingOutput)
{
    ChunkedClient c;
    c.socket->record = true;
    // Only 1 byte of the size line goes out, so its 18-character rest is pending.
    c.Allow(1);
    static const char data[1] = {'d'};
    int64_t sent = 0;
    const uint64_t huge = 0x7FFFFFFFFFFFFFFFull;
    EXPECT_EQ(VASK_ERR_TIMEOUT, c.conn.SendChunkedBody(data, huge, &sent, 1000));
    EXPECT_EQ(0, sent);
    EXPECT_STREQ("FFFFFFFFFFFFFFF\r\n", c.conn.GetPendingOutput());
    EXPECT_EQ("7", c.Body());
    EXPECT_EQ(int64_t(huge), c.conn.GetOutgoingChunkState());
}

TEST(VaskHttpConnectionSend, BodyAboveInt32MaxGoesOutInPieces)
{
    const uint64_t length = (uint64_t(1) << 32) + 10; // 2 * INT32_MAX + 12
    // Address space only: the scripted socket never reads the bytes.
    void* region = mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(MAP_FAILED, region);
    VaskHttpServerConnection conn;
    ScriptedSocket* socket = new ScriptedSocket;
    socket->record = false;
    conn.Initialize(socket);
    int64_t sent = 0;
    EXPECT_EQ(VASK_OK, conn.SendBody(static_cast<const char*>(region), length, &sent, 1000));
    EXPECT_EQ(int64_t(length), sent);
    ASSERT_EQ(3u, socket->sendLengths.size());
    EXPECT_EQ(uint64_t(INT32_MAX), socket->sendLengths[0]);
    EXPECT_EQ(uint64_t(INT32_MAX), socket->sendLengths[1]);
    EXPECT_EQ(12u, socket->sendLengths[2]);

    // A failure part-way reports what went out.
    socket->sendLengths.clear();
    socket->budget = int64_t(INT32_MAX) + 5;
    EXPECT_EQ(VASK_ERR_TIMEOUT, conn.SendBody(static_cast<const char*>(region), length, &sent, 1000));
    EXPECT_EQ(int64_t(INT32_MAX) + 5, sent);

    // Zero bytes send nothing.
    socket->sendLengths.clear();
    EXPECT_EQ(VASK_OK, conn.SendBody(nullptr, 0, &sent, 1000));
    EXPECT_EQ(0, sent);
    EXPECT_TRUE(socket->sendLengths.empty());
    munmap(region, length);
    EXPECT_EQ(VASK_OK, conn.Close());
    EXPECT_EQ(nullptr, conn.GetSocket());
}

TEST(VaskHttpConnectionSend, WithoutSocket)
{
    VaskHttpClientConnection conn;
    ASSERT_TRUE(conn.IsMemoryAllocated());
    int64_t n = 5;
    char buf[8];
    int got = 3;
    sockaddr_in a;
    EXPECT_EQ(VASK_ERR_PEER_CLOSED, conn.Send("x", 1, &n, 100));
    EXPECT_EQ(0, n);
    EXPECT_EQ(VASK_ERR_PEER_CLOSED, conn.Receive(buf, sizeof buf, &n, 100));
    EXPECT_EQ(VASK_ERR_PEER_CLOSED, conn.ReceiveLine(buf, sizeof buf, &got, 100));
    EXPECT_EQ(0, got);
    EXPECT_EQ(VASK_ERR_PEER_CLOSED, conn.GetLocalAddress(&a));
    EXPECT_EQ(VASK_ERR_PEER_CLOSED, conn.GetRemoteAddress(&a));
    EXPECT_EQ(VASK_ERR_PEER_CLOSED, conn.ReceiveHeader(100));
    EXPECT_EQ(VASK_OK, conn.Close());
    // An unset method cannot be written.
    EXPECT_NE(VASK_OK, conn.SendHeader(100));
}

TEST(VaskHttpConnectionSend, HeadLongerThan4096BytesGives2005)
{
    VaskHttpServerConnection conn;
    ScriptedSocket* socket = new ScriptedSocket;
    conn.Initialize(socket);
    VaskHttpResponse* r = conn.GetResponse();
    r->SetStatusCode(200);
    r->SetVersion(VASK_HTTP_VERSION_1_1);
    std::string value(900, 'v');
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(VASK_OK, r->SetHeader(("X-" + std::to_string(i)).c_str(), value.c_str()));
    }
    EXPECT_EQ(VASK_ERR_BUFFER_TOO_SMALL, conn.SendHeader(1000));
    EXPECT_TRUE(socket->wire.empty());
    conn.Close();
}

namespace
{

const char kRequestHead[] = "POST /control HTTP/1.1\r\n"
                            "Host: 198.18.0.1:50001\r\n"
                            "Content-Length: 11\r\n"
                            "SOAPACTION: \"urn:x#Play\"\r\n"
                            "X-Folded: one\r\n"
                            "  two\r\n"
                            "x-folded: three\r\n"
                            "\r\n"
                            "hello body!";

} // namespace

// The same head in pieces of every size: the lines parsed in the receive buffer come out
// alike, and the body bytes that came with the head are served first.
TEST(VaskHttpConnectionReceive, HeadInPiecesOfAnySize)
{
    const std::string wire = kRequestHead;
    for (size_t piece : {size_t(1), size_t(2), size_t(7), size_t(64), wire.size()}) {
        PirlFakeSocket* socket = new PirlFakeSocket;
        for (size_t at = 0; at < wire.size(); at += piece) {
            socket->AddPiece(wire.substr(at, piece), piece == 7 && at % 3 == 0);
        }
        VaskHttpServerConnection conn;
        conn.Initialize(socket);
        int result = conn.ReceiveHeader(1000);
        if (piece == 7) {
            // A receive that times out before a piece fails the head with its code.
            EXPECT_EQ(VASK_ERR_TIMEOUT, result);
            conn.Close();
            continue;
        }
        ASSERT_EQ(VASK_OK, result) << piece;
        VaskHttpRequest* request = conn.GetRequest();
        EXPECT_STREQ("POST", request->GetMethod());
        EXPECT_STREQ("/control", request->GetURI());
        ASSERT_EQ(4u, request->Size());
        EXPECT_STREQ("\"urn:x#Play\"", request->GetHeader("soapaction"));
        EXPECT_STREQ("one two, three", request->GetHeader("X-FOLDED"));
        EXPECT_EQ(11, conn.GetIncomingContentLength());
        std::string body;
        char buffer[5];
        int64_t n = 0;
        while (conn.ReceiveBody(buffer, sizeof buffer, &n, 1000) == VASK_OK && n > 0) {
            body.append(buffer, size_t(n));
        }
        EXPECT_EQ("hello body!", body) << piece;
        conn.Close();
    }
}

// A body already in memory goes out with its head in one gathering send unless the
// response is chunked; the count is of body bytes only.
TEST(VaskHttpConnectionSend, HeadAndBodyInOneSend)
{
    struct Case {
        const char* coding; // Transfer-Encoding of the response, null for none
        int64_t budget;     // bytes the peer takes
        int result;
        int vectorSends;
        size_t plainSends;
        int64_t bodySent;
        const char* bodyOnWire;
    };
    const Case cases[] = {
        {nullptr, INT64_MAX, VASK_OK, 1, 0, 10, "0123456789"},
        {"chunked", INT64_MAX, VASK_OK, 0, 4, 10, "A\r\n0123456789\r\n"},
        {nullptr, 0, VASK_ERR_TIMEOUT, 1, 0, 0, ""},
    };
    for (const Case& c : cases) {
        PirlFakeSocket* socket = new PirlFakeSocket;
        VaskHttpServerConnection conn;
        conn.Initialize(socket);
        socket->AddPiece("GET / HTTP/1.1\r\nAccept-Language: de\r\n\r\n");
        ASSERT_EQ(VASK_OK, conn.ReceiveHeader(1000));
        VaskHttpResponse* response = conn.GetResponse();
        response->SetVersion(VASK_HTTP_VERSION_1_1);
        response->SetStatusCode(200);
        if (c.coding != nullptr) {
            response->SetHeader("Transfer-Encoding", c.coding);
        } else {
            response->SetContentLengthHeader(10);
        }
        socket->budget = c.budget;
        int64_t sent = -1;
        EXPECT_EQ(c.result, conn.SendHeaderWithBody("0123456789", 10, &sent, 1000));
        EXPECT_EQ(c.bodySent, sent);
        EXPECT_EQ(c.vectorSends, socket->vectorSends);
        EXPECT_EQ(c.plainSends, socket->sendLengths.size());
        if (c.result == VASK_OK) {
            size_t end = socket->wire.find("\r\n\r\n");
            ASSERT_NE(std::string::npos, end);
            EXPECT_NE(std::string::npos, socket->wire.find("Content-Language: en\r\n"));
            EXPECT_EQ(c.bodyOnWire, socket->wire.substr(end + 4));
        }
        conn.Close();
    }
}
