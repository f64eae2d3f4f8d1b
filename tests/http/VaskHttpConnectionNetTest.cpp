// HTTP connections over a socketpair with a scripted peer: the line reader, head
// receiving with its size and time limits, bodies by length, by close and chunked, and
// the heads that go out.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "VaskHttpClientConnection.h"
#include "VaskHttpServerConnection.h"
#include "VaskStatus.h"
#include "VaskTcpSocket.h"

namespace
{

using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A connection whose socket is one end of a socketpair; the test plays the peer.
template <class Conn> struct Linked {
    Conn conn;
    int peer = -1;
    // Only WriteLater starts this thread. Assigning to a joinable std::thread ends the program, so
    // one Linked takes at most one WriteLater call.
    std::thread writer;
    // Atomic because the destructor sets it while the writer thread polls it between pieces.
    std::atomic<bool> stop{false};

    Linked()
    {
        int fds[2];
        EXPECT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
        VaskTcpSocket* s = new VaskTcpSocket(100);
        s->SetSocket(fds[0]);
        conn.Initialize(s);
        peer = fds[1];
    }
    ~Linked()
    {
        // A writer still at work (a dribbling or blocked peer) is stopped first.
        stop = true;
        // The shutdown has to come before the join: a writer blocked in send() on a full socket
        // buffer gets an error from it and returns. The peer descriptor is closed last because the
        // writer uses it until it is joined.
        if (conn.GetSocket() != nullptr)
            shutdown(conn.GetSocket()->GetSocket(), SHUT_RDWR);
        if (writer.joinable())
            writer.join();
        conn.Close();
        if (peer >= 0)
            close(peer);
    }
    bool Send(const char* data, size_t size)
    {
        size_t off = 0;
        while (off < size) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
            // SIGPIPE would end the whole test program. send() may also take only part of the
            // data, hence the loop.
            ssize_t n = send(peer, data + off, size - off, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            off += size_t(n);
        }
        return true;
    }
    // Runs on the test's own thread, so the data must fit in the socket buffer: nothing reads the
    // other end while this call blocks. Larger amounts go through WriteLater.
    void Write(const std::string& data) { Send(data.data(), data.size()); }
    // Writes from another thread, optionally one piece every gapMs, then closes when asked.
    void WriteLater(std::string data, int gapMs = 0, size_t piece = 0, bool closeAfter = false)
    {
        // The data is captured by value, so it outlives the caller's temporary string.
        writer = std::thread([this, data, gapMs, piece, closeAfter] {
            // A piece of 0 means everything in one step. Empty data gives a step of 0, which does
            // no harm as the loop is then never entered.
            size_t step = piece == 0 ? data.size() : piece;
            for (size_t off = 0; off < data.size() && !stop.load(); off += step) {
                // The pause comes before each piece, the first included: four pieces with a gap of
                // 400 ms are complete after about 1600 ms.
                if (gapMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
                if (!Send(data.data() + off, std::min(step, data.size() - off)))
                    return;
            }
            // Closes the writing direction only. The connection reads an end of stream, while the
            // descriptor stays open for the destructor to close.
            if (closeAfter)
                shutdown(peer, SHUT_WR);
        });
    }
    void ClosePeer() { shutdown(peer, SHUT_WR); }
    // What the connection wrote, up to a pause of 200 ms.
    std::string ReadWire()
    {
        std::string out;
        char buf[4096];
        pollfd p{peer, POLLIN, 0};
        // poll() gives 0 once nothing has come for 200 ms, which ends the loop when the connection
        // stays open; an end of stream or an error ends it through read().
        while (poll(&p, 1, 200) == 1) {
            ssize_t n = read(peer, buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, size_t(n));
        }
        return out;
    }
};

struct Body {
    std::string data;
    int result = VASK_OK;
    int calls = 0;
};

// Reads the body until a call gives 0 bytes (complete) or an error.
template <class Conn> Body ReadBody(Conn& conn, int64_t size = 1000, int timeoutMs = 2000)
{
    Body b;
    std::string buf(size_t(size), '\0');
    // The bound keeps a ReceiveBody that never reports an end from hanging the test run.
    for (int guard = 0; guard < 100000; ++guard) {
        int64_t n = -1;
        b.result = conn.ReceiveBody(&buf[0], size, &n, timeoutMs);
        ++b.calls;
        // Bytes are kept before the result is looked at, so a test can check both the error and
        // the data that came ahead of it.
        if (n > 0)
            b.data.append(buf.data(), size_t(n));
        if (b.result != VASK_OK || n == 0)
            break;
    }
    return b;
}

// Ends with the empty line, so tests append the first chunk size line directly to it.
const char kChunkedHead[] = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

} // namespace

TEST(VaskHttpConnectionLine, CrLfEndsALineAndABareLfDoesNot)
{
    Linked<VaskHttpServerConnection> l;
    // Five lines in one write: "a\nb", an empty one, "xyz", 4094 L and 4095 M. The calls below
    // take them in this order, so each check depends on the ones before it.
    l.Write("a\nb\r\n\r\nxyz\r\n" + std::string(4094, 'L') + "\r\n" + std::string(4095, 'M') + "\r\n");
    char line[5000];
    int got = -1;
    EXPECT_EQ(VASK_OK, l.conn.ReceiveLine(line, sizeof line, &got, 1000));
    EXPECT_STREQ("a\nb", line);
    // The count is what the call took from the socket, not the length of the line. This first call
    // had to read, so it is above 0.
    EXPECT_GT(got, 0);
    EXPECT_EQ(VASK_OK, l.conn.ReceiveLine(line, sizeof line, &got, 1000));
    EXPECT_STREQ("", line);
    EXPECT_EQ(0, got); // served from the buffer

    // Too long for the caller's buffer: 2005 and the line stays for a larger one.
    EXPECT_EQ(VASK_ERR_BUFFER_TOO_SMALL, l.conn.ReceiveLine(line, 3, &got, 1000));
    // Three characters and the terminating NUL need exactly 4 bytes, so a size of 3 fails and 4 is
    // the smallest that works.
    EXPECT_EQ(VASK_OK, l.conn.ReceiveLine(line, 4, &got, 1000));
    EXPECT_STREQ("xyz", line);

    // 4094 characters are the most a line can hold; 4095 fill the buffer without CR LF.
    EXPECT_EQ(VASK_OK, l.conn.ReceiveLine(line, sizeof line, &got, 1000));
    // With CR LF the L line comes to 4096 bytes and the M line to 4097. The caller's 5000 bytes
    // would hold either, so the limit met here is the connection's own.
    EXPECT_EQ(4094u, strlen(line));
    EXPECT_EQ(VASK_ERR_BUFFER_TOO_SMALL, l.conn.ReceiveLine(line, sizeof line, &got, 1000));

    // Initialize drops what is buffered.
    l.conn.Initialize();
    EXPECT_EQ(0, l.conn.GetBufferedLength());
    EXPECT_EQ(VASK_ERR_TIMEOUT, l.conn.ReceiveLine(line, sizeof line, &got, 0));
    l.ClosePeer();
    EXPECT_EQ(VASK_ERR_PEER_CLOSED, l.conn.ReceiveLine(line, sizeof line, &got, 1000));
}

TEST(VaskHttpConnectionLine, EachWaitOfReceiveLineGetsTheWholeTimeout)
{
    Linked<VaskHttpServerConnection> l;
    // Four pieces 400 ms apart under a 1000 ms time-out: every wait is well within it,
    // the line as a whole takes longer.
    l.WriteLater("ab"
                 "cd"
                 "ef"
                 "\r\n",
                 400, 2);
    char line[16];
    int got = 0;
    EXPECT_EQ(VASK_OK, l.conn.ReceiveLine(line, sizeof line, &got, 1000));
    EXPECT_STREQ("abcdef", line);
    // Six letters and the CR LF, summed over all the reads of this call.
    EXPECT_EQ(8, got);
}

TEST(VaskHttpConnectionHead, RequestWithBodyBytesThatCameWithTheHead)
{
    Linked<VaskHttpServerConnection> l;
    // The two empty lines ahead of the request line must be skipped. The folded value loses its
    // outer spaces and the line break with its indentation becomes one space, giving "a folded".
    // Four of the ten body bytes follow the head.
    l.Write("\r\n\r\nPOST /x?y=1 HTTP/1.1\r\nHost: h\r\nContent-Length: 10\r\nX-Long:  a\r\n  folded "
            "\r\n\r\n0123");
    ASSERT_EQ(VASK_OK, l.conn.ReceiveHeader(2000));
    VaskHttpRequest* r = l.conn.GetRequest();
    EXPECT_STREQ("POST", r->GetMethod());
    EXPECT_STREQ("/x?y=1", r->GetURI());
    EXPECT_EQ(VASK_HTTP_VERSION_1_1, r->GetVersion());
    EXPECT_STREQ("h", r->GetHeader("host"));
    EXPECT_STREQ("a folded", r->GetHeader("X-Long"));
    EXPECT_EQ(10, l.conn.GetIncomingContentLength());
    EXPECT_EQ(VaskHttpConnection::m_CODING_NONE, l.conn.GetIncomingTransferCoding());
    EXPECT_TRUE(l.conn.HasMoreEntityBody());
    EXPECT_EQ(4, l.conn.GetBufferedLength());

    // The buffered bytes come first, without waiting for the socket.
    char buf[100];
    int64_t n = 0;
    // A time-out of 0 leaves no time to wait, so success shows the four bytes came from the
    // buffer. The call returns what it has and does not hold out for the full ten.
    EXPECT_EQ(VASK_OK, l.conn.ReceiveBody(buf, sizeof buf, &n, 0));
    EXPECT_EQ(4, n);
    EXPECT_EQ("0123", std::string(buf, 4));
    // Six bytes complete the body of 10; the five of "EXTRA" must not be handed out as body data.
    l.Write("456789EXTRA");
    Body b = ReadBody(l.conn);
    EXPECT_EQ(VASK_OK, b.result);
    EXPECT_EQ("456789", b.data);
    EXPECT_FALSE(l.conn.HasMoreEntityBody());
    // The bytes past the body stay for the next message.
    EXPECT_EQ(VASK_OK, l.conn.Receive(buf, sizeof buf, &n, 1000));
    EXPECT_EQ("EXTRA", std::string(buf, size_t(n)));
}

TEST(VaskHttpConnectionHead, ContentLengthRules)
{
    struct Case {
        const char* fields;
        int result;
        // -1 stands for no usable length given, -2 for a Content-Length that was refused.
        int64_t length;
        // -1 is no transfer coding, 1 is chunked and 0 is a coding other than chunked, such as
        // gzip.
        int coding;
    };
    // 5000000000 does not fit in 32 bits, so it checks that the length is kept as 64 bits.
    // Repeating the same value is accepted; two different values are not.
    const Case cases[] = {
        {"Content-Length: 5\r\n", VASK_OK, 5, -1},
        {"Content-Length: 5000000000\r\n", VASK_OK, 5000000000LL, -1},
        {"", VASK_OK, -1, -1},
        {"Content-Length: 0\r\n", VASK_OK, 0, -1},
        {"Content-Length: 5\r\nContent-Length: 5\r\n", VASK_OK, 5, -1},
        {"Content-Length: -5\r\n", VASK_ERR_MALFORMED, -2, -1},
        {"Content-Length: +5\r\n", VASK_ERR_MALFORMED, -2, -1},
        {"Content-Length: 5 5\r\n", VASK_ERR_MALFORMED, -2, -1},
        {"Content-Length: five\r\n", VASK_ERR_MALFORMED, -2, -1},
        {"Content-Length: 5\r\nContent-Length: 10\r\n", VASK_ERR_MALFORMED, -2, -1},
        // Chunked coding wins: Content-Length, good or bad, is ignored.
        {"Content-Length: 3\r\nTransfer-Encoding: chunked\r\n", VASK_OK, -1, 1},
        {"Transfer-Encoding: CHUNKED\r\nContent-Length: x\r\n", VASK_OK, -1, 1},
        {"Transfer-Encoding: gzip\r\nContent-Length: 5\r\n", VASK_OK, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        Linked<VaskHttpClientConnection> l;
        l.Write(std::string("HTTP/1.1 200 OK\r\n") + c.fields + "\r\n");
        EXPECT_EQ(c.result, l.conn.ReceiveHeader(1000));
        EXPECT_EQ(c.length, l.conn.GetIncomingContentLength());
        EXPECT_EQ(c.coding, l.conn.GetIncomingTransferCoding());
        // With gzip the head succeeds and the length is 5, yet the body cannot be read:
        // ReceiveBody refuses it just as it does after a failed head.
        if (c.result != VASK_OK || c.coding == 0) {
            char buf[8];
            // Set to 7 beforehand so that the 0 checked below must have been written by the call.
            int64_t n = 7;
            EXPECT_EQ(VASK_ERR_MALFORMED, l.conn.ReceiveBody(buf, sizeof buf, &n, 100));
            EXPECT_EQ(0, n);
        }
    }
}

TEST(VaskHttpConnectionHead, MalformedStartLinesFailTheHead)
{
    // The cases are status codes out of range or not three digits long, no space after the code, a
    // CR inside the line and a protocol name other than HTTP.
    const char* lines[] = {
        "HTTP/1.1 000 X",   "HTTP/1.1 -12 X",    "HTTP/1.1 200",   "HTTP/1.1 20 OK",
        "HTTP/1.1\r200 OK", "HTTP/1.1 200 O\rK", "FTP/1.1 200 OK",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        Linked<VaskHttpClientConnection> l;
        // A good field and the empty line complete the head, so the start line is the only reason
        // to fail.
        l.Write(std::string(line) + "\r\nA: b\r\n\r\n");
        EXPECT_EQ(VASK_ERR_MALFORMED, l.conn.ReceiveHeader(1000));
    }
    // A request line with a NUL inside.
    Linked<VaskHttpServerConnection> l;
    // The explicit length keeps the bytes after the NUL; built from the plain literal, the string
    // would end at "GET /a".
    l.Write(std::string("GET /a\0b HTTP/1.1\r\n\r\n", 22));
    EXPECT_EQ(VASK_ERR_MALFORMED, l.conn.ReceiveHeader(1000));
}

TEST(VaskHttpConnectionHead, BadFieldLinesAreDroppedAndTheHeadGoesOn)
{
    Linked<VaskHttpServerConnection> l;
    // Four bad lines: a continuation with no field before it, a name with a space, a CR in a value
    // and a NUL in a value. The NUL is added as a string of its own, since it would cut the
    // literal short.
    l.Write(std::string("GET / HTTP/1.1\r\n"
                        " leading continuation\r\n"
                        "Bad Name: x\r\n"
                        "Cr: a\rb\r\n"
                        "Nul: a") +
            std::string(1, '\0') + "b\r\n" + "Good: yes\r\n\r\n");
    ASSERT_EQ(VASK_OK, l.conn.ReceiveHeader(1000));
    VaskHttpRequest* r = l.conn.GetRequest();
    EXPECT_STREQ("yes", r->GetHeader("Good"));
    EXPECT_EQ(nullptr, r->GetHeader("Cr"));
    EXPECT_EQ(nullptr, r->GetHeader("Nul"));
    // The count also covers the continuation and "Bad Name", which are not looked up by name.
    EXPECT_EQ(1u, r->Size());
}

TEST(VaskHttpConnectionHead, SizeLimits)
{
    // A 5000-character line cannot be held: 2005.
    {
        Linked<VaskHttpServerConnection> l;
        l.WriteLater("GET / HTTP/1.1\r\nX-Big: " + std::string(5000, 'b') + "\r\n\r\n");
        EXPECT_EQ(VASK_ERR_BUFFER_TOO_SMALL, l.conn.ReceiveHeader(2000));
    }
    // Over 8192 bytes: the first fields are kept, the rest read and dropped up to the
    // empty line; the bytes after it stay for the body.
    {
        Linked<VaskHttpServerConnection> l;
        std::string head = "GET / HTTP/1.1\r\n";
        // Each field takes 71 bytes, so 200 of them make 14200. After the 16 bytes of the request
        // line about 115 fit in 8192: X-F1050 ends near byte 3637 and is kept, X-F1199 lies well
        // past the limit.
        for (int i = 0; i < 200; ++i) {
            head += "X-F" + std::to_string(1000 + i) + ": " + std::string(60, 'v') + "\r\n";
        }
        l.WriteLater(head + "Content-Length: 4\r\n\r\nBODY");
        ASSERT_EQ(VASK_OK, l.conn.ReceiveHeader(2000));
        VaskHttpRequest* r = l.conn.GetRequest();
        EXPECT_NE(nullptr, r->GetHeader("X-F1000"));
        EXPECT_NE(nullptr, r->GetHeader("X-F1050"));
        EXPECT_EQ(nullptr, r->GetHeader("X-F1199"));
        EXPECT_EQ(nullptr, r->GetHeader("Content-Length"));
        // Loose bounds around the 115 or so that fit, so the test does not fix the exact field at
        // which keeping stops.
        EXPECT_GT(r->Size(), 80u);
        EXPECT_LT(r->Size(), 200u);
        char buf[8];
        int64_t n = 0;
        // Content-Length was among the dropped fields, so the head gives no body length; Receive
        // fetches the raw bytes instead.
        EXPECT_EQ(VASK_OK, l.conn.Receive(buf, sizeof buf, &n, 1000));
        EXPECT_EQ("BODY", std::string(buf, size_t(n)));
    }
    // Over 64 KiB without the empty line: 2114, long before the peer is done.
    {
        Linked<VaskHttpServerConnection> l;
        std::string head = "GET / HTTP/1.1\r\n";
        // Each line takes 112 bytes, so 64 KiB is passed after about 585 of some 1786 lines. The
        // writer may still be blocked when the check is done; the destructor releases it.
        while (head.size() < 200000)
            head += "X-Filler: " + std::string(100, 'f') + "\r\n";
        l.WriteLater(head);
        EXPECT_EQ(VASK_ERR_MALFORMED, l.conn.ReceiveHeader(5000));
    }
    // Empty lines before the start line count towards the 64 KiB as well.
    {
        Linked<VaskHttpServerConnection> l;
        std::string blank;
        // 35000 empty lines make 70000 bytes, above 65536, so the good request behind them does
        // not save the head.
        while (blank.size() < 70000)
            blank += "\r\n";
        l.WriteLater(blank + "GET / HTTP/1.1\r\n\r\n");
        EXPECT_EQ(VASK_ERR_MALFORMED, l.conn.ReceiveHeader(5000));
    }
    // The 301st distinct field is dropped, the head still succeeds.
    {
        Linked<VaskHttpServerConnection> l;
        std::string head = "GET / HTTP/1.1\r\n";
        // F0 to F300 come to about 2600 bytes, far below the 8192 limit, so only the number of
        // fields can cause the drop.
        for (int i = 0; i < 301; ++i)
            head += "F" + std::to_string(i) + ": v\r\n";
        l.WriteLater(head + "\r\n");
        EXPECT_EQ(VASK_OK, l.conn.ReceiveHeader(2000));
        EXPECT_EQ(300u, l.conn.GetRequest()->Size());
        EXPECT_EQ(nullptr, l.conn.GetRequest()->GetHeader("F300"));
    }
}

TEST(VaskHttpConnectionHead, OneDeadlineForTheWholeHead)
{
    // One byte every 200 ms with a 1000 ms time-out: each read alone would succeed, the head
    // as a whole ends at the deadline.
    Linked<VaskHttpServerConnection> l;
    // The head has 38 bytes and would need about 7600 ms, so the call can return in under 3000 ms
    // only by giving up.
    l.WriteLater("GET / HTTP/1.1\r\nHost: slow.example\r\n\r\n", 200, 1);
    Clock::time_point start = Clock::now();
    EXPECT_EQ(VASK_ERR_TIMEOUT, l.conn.ReceiveHeader(1000));
    // Slightly below 1000 to leave room for timer rounding.
    EXPECT_GE(MsSince(start), 900);
    EXPECT_LT(MsSince(start), 3000);
}

TEST(VaskHttpConnectionHead, PeerClosingBeforeOrInsideTheHead)
{
    {
        Linked<VaskHttpServerConnection> l;
        l.ClosePeer();
        EXPECT_EQ(VASK_ERR_PEER_CLOSED, l.conn.ReceiveHeader(1000));
    }
    {
        Linked<VaskHttpClientConnection> l;
        // The start line and a field are whole, but the empty line is absent, so a close here is
        // an error and not the end of a short head.
        l.Write("HTTP/1.1 200 OK\r\nA: b\r\n");
        l.ClosePeer();
        EXPECT_EQ(VASK_ERR_PEER_CLOSED, l.conn.ReceiveHeader(1000));
    }
}

TEST(VaskHttpConnectionBody, ChunkedBodyWithExtensionsAndTrailers)
{
    Linked<VaskHttpClientConnection> l;
    // 1a is 26 in hexadecimal, matching the 26 z. The second size line adds spaces around the 5
    // and an extension. Content-Length says 3 and must not cut the body short.
    l.Write(std::string("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n") +
            "1a;name=value\r\n" + std::string(26, 'z') + "\r\n" + "  5 ; x\r\nhello\r\n" +
            "0\r\nX-Trailer: 1\r\nX-Other: 2\r\n\r\nNEXT");
    ASSERT_EQ(VASK_OK, l.conn.ReceiveHeader(1000));
    EXPECT_EQ(VaskHttpConnection::m_CODING_CHUNKED, l.conn.GetIncomingTransferCoding());
    EXPECT_TRUE(l.conn.HasMoreEntityBody());
    // A buffer of 7 bytes is smaller than the first chunk, so its 26 bytes take several calls and
    // the rest of the chunk must carry over between them.
    Body b = ReadBody(l.conn, 7);
    EXPECT_EQ(VASK_OK, b.result);
    EXPECT_EQ(std::string(26, 'z') + "hello", b.data);
    EXPECT_FALSE(l.conn.HasMoreEntityBody());
    // -1 is the state once the last chunk and its trailers have been read.
    EXPECT_EQ(-1, l.conn.GetIncomingChunkState());
    char buf[8];
    int64_t n = 9;
    // Reading past the end succeeds with 0 bytes and leaves "NEXT" alone, as the following Receive
    // shows.
    EXPECT_EQ(VASK_OK, l.conn.ReceiveBody(buf, sizeof buf, &n, 100));
    EXPECT_EQ(0, n);
    EXPECT_EQ(VASK_OK, l.conn.Receive(buf, sizeof buf, &n, 100));
    EXPECT_EQ("NEXT", std::string(buf, size_t(n)));
}

TEST(VaskHttpConnectionBody, ChunkSizeLines)
{
    struct Case {
        const char* line;
        int result;
        int64_t state; // chunk state after the first ReceiveBody of up to 2 bytes
    };
    // The state is the chunk size less the 2 bytes read: 1a is 26, leaving 24, and 3 leaves 1. The
    // largest size passes because only the digits count here, not how much data follows.
    const Case cases[] = {
        {"1a;ext", VASK_OK, 24},
        {"1A", VASK_OK, 24},
        {"\t 3 \t", VASK_OK, 1},
        {"000000000000001a", VASK_OK, 24}, // 16 digits
        {"7FFFFFFFFFFFFFFF", VASK_OK, INT64_MAX - 2},
        {"0x1a", VASK_ERR_MALFORMED, 0},
        {"0000000000000001a", VASK_ERR_MALFORMED, 0}, // 17 digits
        {"8000000000000000", VASK_ERR_MALFORMED, 0},  // above INT64_MAX
        {"", VASK_ERR_MALFORMED, 0},
        {"  ", VASK_ERR_MALFORMED, 0},
        {";ext", VASK_ERR_MALFORMED, 0},
        {"-1", VASK_ERR_MALFORMED, 0},
        {"+1", VASK_ERR_MALFORMED, 0},
        {"1 a", VASK_ERR_MALFORMED, 0},
        {"g", VASK_ERR_MALFORMED, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Linked<VaskHttpClientConnection> l;
        l.Write(std::string(kChunkedHead) + c.line + "\r\n" + std::string(30, 'd'));
        ASSERT_EQ(VASK_OK, l.conn.ReceiveHeader(1000));
        // Two bytes are fewer than any valid size in the table, so the chunk is still open and the
        // state holds its remainder instead of an end marker.
        char buf[2];
        int64_t n = -1;
        EXPECT_EQ(c.result, l.conn.ReceiveBody(buf, sizeof buf, &n, 500));
        EXPECT_EQ(c.result == VASK_OK ? 2 : 0, n);
        if (c.result == VASK_OK) {
            EXPECT_EQ(c.state, l.conn.GetIncomingChunkState());
        }
    }
}

TEST(VaskHttpConnectionBody, ChunkEndsAndTrailers)
{
    struct Case {
        const char* name;
        std::string body; // after the head
        bool closeAfter;
        int result;
        std::string data;
    };
    std::string trailers299, trailers300;
    // Lines T0 to T298 go to the first string and T299 alone to the second, which is put behind
    // the other 299 after the loop.
    for (int i = 0; i < 300; ++i) {
        (i < 299 ? trailers299 : trailers300) += "T" + std::to_string(i) + ": v\r\n";
    }
    trailers300 = trailers299 + trailers300;
    // Once the last chunk has come, a close is accepted in place of the rest; before that it is an
    // error. Data ahead of a fault is still delivered, so the expected text is not empty in the
    // failing cases.
    const Case cases[] = {
        {"close in place of the empty line", "3\r\nabc\r\n0\r\nX: 1\r\n", true, VASK_OK, "abc"},
        {"close right after the last chunk", "3\r\nabc\r\n0\r\n", true, VASK_OK, "abc"},
        {"299 trailer lines", "1\r\nq\r\n0\r\n" + trailers299 + "\r\n", false, VASK_OK, "q"},
        {"300 trailer lines", "1\r\nq\r\n0\r\n" + trailers300 + "\r\n", false, VASK_ERR_MALFORMED, "q"},
        {"data where the chunk end belongs", "3\r\nabcX\r\n0\r\n\r\n", false, VASK_ERR_MALFORMED, "abc"},
        {"long text where the chunk end belongs", "3\r\nabcdefgh\r\n0\r\n\r\n", false, VASK_ERR_MALFORMED,
         "abc"},
        {"close inside a chunk", "5\r\nab", true, VASK_ERR_PEER_CLOSED, "ab"},
        {"close before a size line", "3\r\nabc\r\n", true, VASK_ERR_PEER_CLOSED, "abc"},
        {"empty first chunk is the last", "0\r\n\r\n", false, VASK_OK, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Linked<VaskHttpClientConnection> l;
        l.Write(kChunkedHead);
        ASSERT_EQ(VASK_OK, l.conn.ReceiveHeader(1000));
        // The body goes out only after the head was received, so none of it can already be in the
        // buffer.
        l.WriteLater(c.body, 0, 0, c.closeAfter);
        Body b = ReadBody(l.conn, 100, 1000);
        EXPECT_EQ(c.result, b.result);
        EXPECT_EQ(c.data, b.data);
    }
}

TEST(VaskHttpConnectionBody, ChunkEndThatComesLateIsReadByTheNextCall)
{
    Linked<VaskHttpClientConnection> l;
    l.Write(std::string(kChunkedHead) + "3\r\nabc");
    ASSERT_EQ(VASK_OK, l.conn.ReceiveHeader(1000));
    char buf[16];
    int64_t n = 0;
    // The data is delivered although its CR LF has not come within the time-out.
    EXPECT_EQ(VASK_OK, l.conn.ReceiveBody(buf, sizeof buf, &n, 200));
    EXPECT_EQ(3, n);
    // -3 marks a chunk whose data is delivered but whose CR LF is still to be read.
    EXPECT_EQ(-3, l.conn.GetIncomingChunkState());
    EXPECT_EQ(VASK_ERR_TIMEOUT, l.conn.ReceiveBody(buf, sizeof buf, &n, 100));
    EXPECT_EQ(0, n);
    l.Write("\r\n2\r\nde\r\n0\r\n\r\n");
    Body b = ReadBody(l.conn);
    EXPECT_EQ(VASK_OK, b.result);
    // Only the new chunk: "abc" is not delivered a second time after the time-out.
    EXPECT_EQ("de", b.data);

    // A trailer that times out is read again by the next call.
    Linked<VaskHttpClientConnection> t;
    t.Write(std::string(kChunkedHead) + "0\r\nX: 1\r\n");
    ASSERT_EQ(VASK_OK, t.conn.ReceiveHeader(1000));
    EXPECT_EQ(VASK_ERR_TIMEOUT, t.conn.ReceiveBody(buf, sizeof buf, &n, 100));
    // -2 marks that the last chunk was seen and its trailers are not finished. The body still
    // counts as incomplete, although no more data can come.
    EXPECT_EQ(-2, t.conn.GetIncomingChunkState());
    EXPECT_TRUE(t.conn.HasMoreEntityBody());
    t.Write("\r\n");
    EXPECT_EQ(VASK_OK, t.conn.ReceiveBody(buf, sizeof buf, &n, 1000));
    EXPECT_EQ(0, n);
    EXPECT_FALSE(t.conn.HasMoreEntityBody());
}

TEST(VaskHttpConnectionBody, BodyDelimitedByTheClose)
{
    Linked<VaskHttpClientConnection> l;
    l.Write("HTTP/1.0 200 OK\r\nServer: s\r\n\r\nfirst");
    ASSERT_EQ(VASK_OK, l.conn.ReceiveHeader(1000));
    EXPECT_EQ(VASK_HTTP_VERSION_1_0, l.conn.GetResponse()->GetVersion());
    EXPECT_EQ(200, l.conn.GetResponse()->GetStatusCode());
    // With neither a length nor chunked coding the connection cannot tell that more follows, so a
    // caller has to read until a call gives 0 bytes.
    EXPECT_FALSE(l.conn.HasMoreEntityBody());
    l.WriteLater(std::string(10000, 's'), 50, 2500, true);
    Body b = ReadBody(l.conn, 3000);
    // Here the close is the regular end of the body, unlike a close inside a chunk, which gives an
    // error.
    EXPECT_EQ(VASK_OK, b.result);
    EXPECT_EQ("first" + std::string(10000, 's'), b.data);
}

TEST(VaskHttpConnectionSendNet, HeadsOnTheWire)
{
    // The server adds Content-Language when the request asked for a language.
    {
        Linked<VaskHttpServerConnection> l;
        l.Write("GET / HTTP/1.1\r\nAccept-Language: fr\r\n\r\n");
        ASSERT_EQ(VASK_OK, l.conn.ReceiveHeader(1000));
        // The answer's language is "en" although the request asked for "fr": the field only
        // decides whether a language is announced.
        EXPECT_STREQ("en", l.conn.GetContentLanguage());
        VaskHttpResponse* r = l.conn.GetResponse();
        r->SetVersion(VASK_HTTP_VERSION_1_1);
        r->SetStatusCode(200);
        r->SetContentLengthHeader(2);
        ASSERT_EQ(VASK_OK, l.conn.SendHeader(1000));
        // Sending the head clears the language, so it does not carry over to a later response.
        EXPECT_EQ(nullptr, l.conn.GetContentLanguage());
        int64_t n = 0;
        ASSERT_EQ(VASK_OK, l.conn.SendBody("ok", 2, &n, 1000));
        EXPECT_EQ("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Language: en\r\n\r\nok", l.ReadWire());
    }
    // ... unless the handler set one, and not without Accept-Language.
    struct Case {
        const char* request;
        const char* handlerLanguage;
        const char* expectLanguage;
    };
    // An Accept-Language field with an empty value is paired with a handler's own "de", which must
    // not be replaced by "en".
    const Case cases[] = {
        {"GET / HTTP/1.1\r\nAccept-Language: \r\n\r\n", "de", "de"},
        {"GET / HTTP/1.1\r\nAccept-Language: *\r\n\r\n", nullptr, "en"},
        {"GET / HTTP/1.1\r\n\r\n", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        Linked<VaskHttpServerConnection> l;
        l.Write(c.request);
        ASSERT_EQ(VASK_OK, l.conn.ReceiveHeader(1000));
        VaskHttpResponse* r = l.conn.GetResponse();
        r->SetVersion(VASK_HTTP_VERSION_1_1);
        r->SetStatusCode(404);
        if (c.handlerLanguage)
            r->SetHeader("Content-Language", c.handlerLanguage);
        ASSERT_EQ(VASK_OK, l.conn.SendHeader(1000));
        // Read from the response object after sending: SendHeader stores the language it adds
        // there as well as writing it out.
        const char* lang = r->GetHeader("Content-Language");
        if (c.expectLanguage) {
            ASSERT_NE(nullptr, lang);
            EXPECT_STREQ(c.expectLanguage, lang);
        } else {
            EXPECT_EQ(nullptr, lang);
        }
        std::string wire = l.ReadWire();
        // The test sets only the code 404; the phrase "Not Found" is filled in by the connection.
        EXPECT_EQ(0u, wire.find("HTTP/1.1 404 Not Found\r\n"));
    }
    // The client's chunked request, end to end through a server connection.
    {
        // Both ends are connections here, so Linked, whose second end is a bare descriptor, does
        // not fit.
        int fds[2];
        ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
        VaskHttpClientConnection client;
        VaskHttpServerConnection server;
        VaskTcpSocket* cs = new VaskTcpSocket(100);
        cs->SetSocket(fds[0]);
        VaskTcpSocket* ss = new VaskTcpSocket(100);
        ss->SetSocket(fds[1]);
        client.Initialize(cs);
        server.Initialize(ss);
        VaskHttpRequest* q = client.GetRequest();
        q->SetMethod("POST");
        q->SetURI("/in");
        q->SetVersion(VASK_HTTP_VERSION_1_1);
        // The capital C checks that the sender too recognises the coding whatever its case.
        q->SetHeader("Transfer-Encoding", "Chunked");
        ASSERT_EQ(VASK_OK, client.SendHeader(1000));
        int64_t n = 0;
        std::string big(10000, 'B');
        ASSERT_EQ(VASK_OK, client.SendBody("0123456789", 10, &n, 1000));
        ASSERT_EQ(VASK_OK, client.SendBody(big.data(), big.size(), &n, 1000));
        // A call with no data ends the chunked body. All sending is done before the server reads,
        // on one thread, so the whole message has to fit in the socket buffer.
        ASSERT_EQ(VASK_OK, client.SendBody(nullptr, 0, &n, 1000));
        ASSERT_EQ(VASK_OK, server.ReceiveHeader(1000));
        EXPECT_STREQ("/in", server.GetRequest()->GetURI());
        // 4096 bytes hold less than the chunk of 10000, so the server has to hand it out over
        // several calls.
        Body b = ReadBody(server, 4096);
        EXPECT_EQ(VASK_OK, b.result);
        EXPECT_EQ("0123456789" + big, b.data);
        client.Close();
        server.Close();
    }
}
