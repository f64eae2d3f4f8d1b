// The general HTTP client and the QEMP exchange against a scripted server on loopback:
// results by status, interim heads, connection reuse, bodies both ways, Cancel, and the
// URLs and fields that are refused before anything is sent.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "NurQEMPClient.h"
#include "NurbHttpClient.h"
#include "PirlTestWait.h"
#include "PirlVethPeer.h"
#include "VaskStatus.h"

namespace
{

// One request as the server read it.
struct Seen {
    int connection; // 1 for the first accepted connection
    // Runs up to and including the empty line that ends the head, so each field line in it is
    // followed by CRLF and the tests can search for whole lines such as "X-Test: one\r\n".
    std::string head;
    // Stays empty when the request has no body or when the step refuses it.
    std::string body; // decoded
};

// What the server does for one request.
struct Step {
    // Sent exactly as given, so one reply may hold several heads, broken framing or nothing at
    // all.
    std::string reply;   // bytes sent back
    // When false, the next step is read from the same connection unless the client closes it
    // first.
    bool close = false;  // close the connection after the reply
    // The wait runs on the server's only thread, so no other request is read or accepted
    // meanwhile.
    int holdMs = 0;      // keep the connection open this long after the reply, then go on
    int dribbleMs = 0;   // send the reply's body a byte at a time, this far apart
    int bodyDelayMs = 0; // with dribbleMs: wait this long between the head and the body
    // For a request with "Expect: 100-continue": answer at once, without 100 and body.
    bool refuseBody = false;
};

// Accepts on 127.0.0.1 and plays the steps in order, one per request: each request (head
// and body by Content-Length or chunked) is read, recorded and answered. A client that
// closes instead of sending the next request is followed by the next accept. Every wait
// is bounded, so a client that never comes ends the script.
class ScriptedServer
{
  public:
    // The socket is bound and listening before the constructor returns, so a client may connect at
    // once: the kernel queues the connection until Run accepts it.
    explicit ScriptedServer(std::vector<Step> steps) : steps_(std::move(steps))
    {
        listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in the address is still 0, so the kernel picks a free one, and getsockname
        // below reads back which.
        bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        listen(listen_, 8);
        socklen_t length = sizeof(a);
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
        // Started last, because Run uses the listening socket. The members declared after thread_
        // are already initialised too, since that happens before the constructor's body runs.
        thread_ = std::thread([this] { Run(); });
    }
    // The order matters: stop_ makes the waiting loops of Run give up, the join waits until the
    // thread has left them, and only then is the listening socket closed, which Run would
    // otherwise still be using.
    ~ScriptedServer()
    {
        stop_ = true;
        thread_.join();
        close(listen_);
    }

    int Port() const { return port_; }
    std::string Url(const std::string& path = "/") const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Hands out a copy under the lock because the server thread may still be appending. Wait for
    // WaitDone first when the full list is needed.
    std::vector<Seen> Requests()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }
    // Counts accepted connections, so a client that reuses its connection leaves the number
    // unchanged.
    int Connections() const { return connections_.load(); }
    // Connections closed after a step's reply.
    int Closes() const { return closes_.load(); }
    // True once every step was played (bounded wait).
    bool WaitDone(int timeoutMs = 10000)
    {
        return PirlWaitUntil([this] { return done_.load(); }, timeoutMs);
    }

  private:
    // Waits in slices of at most 50 ms so that the destructor's stop_ is noticed soon. A hang-up
    // or socket error also makes poll return above zero; the recv or accept that follows then
    // reports it. An interrupted poll just goes round again with the time that is left.
    bool WaitReadable(int fd, int timeoutMs)
    {
        const int64_t end = PirlNowMs() + timeoutMs;
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            int left = static_cast<int>(end - PirlNowMs());
            if (left <= 0) {
                return false;
            }
            if (poll(&p, 1, left < 50 ? left : 50) > 0) {
                return true;
            }
        }
        return false;
    }
    // Appends what arrives; false on close, error or time-out.
    bool ReadMore(int fd, std::string& buffer)
    {
        // The five seconds start afresh with each call, so they limit the gap between two arrivals
        // and not the whole request.
        if (!WaitReadable(fd, 5000)) {
            return false;
        }
        char chunk[4096];
        ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
        if (n <= 0) {
            return false;
        }
        buffer.append(chunk, static_cast<size_t>(n));
        return true;
    }
    // Finds a field by name in any letter case and returns its value, or an empty string if it is
    // absent. The key begins with CRLF, so a name matches only at the start of a line and never
    // inside the request line or another field's value.
    static std::string Field(const std::string& head, const char* name)
    {
        std::string key = std::string("\r\n") + name + ":";
        for (size_t i = 0; i + key.size() <= head.size(); ++i) {
            if (strncasecmp(head.c_str() + i, key.c_str(), key.size()) == 0) {
                // An empty value leaves begin on the CR itself; end is then the same position and
                // the result is empty.
                size_t begin = head.find_first_not_of(' ', i + key.size());
                size_t end = head.find("\r\n", begin);
                return head.substr(begin, end - begin);
            }
        }
        return "";
    }
    // One request from the connection (buffer keeps what came beyond it).
    bool ReadRequest(int fd, std::string& buffer, Seen& seen, const Step& step)
    {
        size_t end;
        // The buffer is searched before anything is read, because an earlier recv may already have
        // brought in this head.
        while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
            if (!ReadMore(fd, buffer)) {
                return false;
            }
        }
        seen.head = buffer.substr(0, end + 4);
        buffer.erase(0, end + 4);
        if (strcasecmp(Field(seen.head, "Transfer-Encoding").c_str(), "chunked") == 0) {
            for (;;) {
                size_t line;
                while ((line = buffer.find("\r\n")) == std::string::npos) {
                    if (!ReadMore(fd, buffer)) {
                        return false;
                    }
                }
                // strtoul stops at the CR after the hexadecimal size. For "6\r\nhello \r\n" line
                // is 1 and size is 6, so the loop below waits for 1 + 2 + 6 + 2 = 11 bytes: size
                // line, CRLF, data, CRLF.
                size_t size = strtoul(buffer.c_str(), nullptr, 16);
                while (buffer.size() < line + 2 + size + 2) {
                    if (!ReadMore(fd, buffer)) {
                        return false;
                    }
                }
                seen.body += buffer.substr(line + 2, size);
                buffer.erase(0, line + 2 + size + 2);
                // The last chunk "0\r\n\r\n" has size 0 and takes 1 + 2 + 0 + 2 = 5 bytes, so its
                // closing empty line has already been removed from the buffer here.
                if (size == 0) {
                    return true;
                }
            }
        }
        // Without a Content-Length the field is an empty string and converts to 0, so a GET or
        // HEAD ends with its head.
        size_t length = strtoul(Field(seen.head, "Content-Length").c_str(), nullptr, 10);
        // A client that waits for 100 Continue sends its body only after it.
        if (strcasecmp(Field(seen.head, "Expect").c_str(), "100-continue") == 0) {
            // The request counts as complete with an empty body, and Run sends the step's reply in
            // place of the 100.
            if (step.refuseBody) {
                return true;
            }
            static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
            // The size leaves out the terminating NUL. MSG_NOSIGNAL, here and in Run, turns a
            // write to a closed connection into an error return; a SIGPIPE would end the whole
            // test process.
            send(fd, kContinue, sizeof(kContinue) - 1, MSG_NOSIGNAL);
        }
        while (buffer.size() < length) {
            if (!ReadMore(fd, buffer)) {
                return false;
            }
        }
        seen.body = buffer.substr(0, length);
        buffer.erase(0, length);
        return true;
    }
    // The step index moves on only after a request was read in full. A client that gives up its
    // connection therefore makes ReadRequest fail, and the loop accepts the next connection for
    // the same step. Connections are served strictly one after another.
    void Run()
    {
        size_t step = 0;
        int fd = -1;
        std::string buffer;
        while (!stop_ && step < steps_.size()) {
            if (fd < 0) {
                // If no client comes for ten seconds the script ends early, and done_ is still set
                // below. The tests therefore also check how many requests were recorded.
                if (!WaitReadable(listen_, 10000)) {
                    break;
                }
                fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0) {
                    continue;
                }
                ++connections_;
                // Bytes left over from the previous connection must not be taken for the start of
                // a request on this one.
                buffer.clear();
            }
            Seen seen;
            seen.connection = connections_.load();
            if (!ReadRequest(fd, buffer, seen, steps_[step])) {
                close(fd);
                fd = -1;
                continue;
            }
            {
                // Recorded before the reply goes out, so a client that has its answer can rely on
                // the request being in Requests.
                std::lock_guard<std::mutex> lock(mutex_);
                seen_.push_back(seen);
            }
            const Step& s = steps_[step++];
            if (s.dribbleMs > 0) {
                // Only the part up to the first empty line is sent in one go. Everything after it
                // is dribbled, which includes any further heads in the same reply. A reply without
                // an empty line is sent whole.
                size_t head = s.reply.find("\r\n\r\n");
                head = head == std::string::npos ? s.reply.size() : head + 4;
                send(fd, s.reply.data(), head, MSG_NOSIGNAL);
                if (s.bodyDelayMs > 0) {
                    usleep(static_cast<useconds_t>(s.bodyDelayMs) * 1000);
                }
                // A failed send means the client has gone, and stop_ ends a long dribble early, so
                // neither keeps the thread busy to the end of the reply.
                for (size_t i = head; i < s.reply.size() && !stop_; ++i) {
                    if (send(fd, s.reply.data() + i, 1, MSG_NOSIGNAL) != 1) {
                        break;
                    }
                    usleep(static_cast<useconds_t>(s.dribbleMs) * 1000);
                }
            } else {
                send(fd, s.reply.data(), s.reply.size(), MSG_NOSIGNAL);
            }
            if (s.holdMs > 0) {
                const int64_t until = PirlNowMs() + s.holdMs;
                while (!stop_ && PirlNowMs() < until) {
                    usleep(10000);
                }
            }
            if (s.close) {
                close(fd);
                fd = -1;
                // Raised after close, so a test that sees the new count knows that the socket has
                // been closed on this side.
                ++closes_;
            }
        }
        done_ = true;
        // Give the client the last reply before closing.
        const int64_t until = PirlNowMs() + 200;
        // The descriptor is still open here only if the last step did not ask for a close, or if
        // the script ended early with a connection in use.
        while (!stop_ && fd >= 0 && PirlNowMs() < until) {
            usleep(10000);
        }
        if (fd >= 0) {
            close(fd);
        }
    }

    // Not changed once the thread runs, so Run reads it without the lock.
    std::vector<Step> steps_;
    int listen_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> closes_{0};
    // Guards seen_, which the server thread appends to while a test may be copying it. The flags
    // and counters are atomic and need no lock.
    std::mutex mutex_;
    std::vector<Seen> seen_;
};

// The other fields of the step keep their defaults; tests that need a delay, a hold or a refused
// body set it on the returned step.
Step Reply(const std::string& text, bool close = false)
{
    Step s;
    s.reply = text;
    s.close = close;
    return s;
}

// "HTTP/1.1 200 OK" with the body and its length.
std::string Ok(const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The whole body, piece by piece, through Receive.
int ReadBody(NurbHttpClient& client, std::string& body)
{
    char buffer[7]; // small, so a body takes several calls
    for (int i = 0; i < 10000; ++i) {
        int n = -1;
        int rc = client.Receive(buffer, sizeof(buffer), &n);
        if (rc != VASK_OK) {
            return rc;
        }
        if (n == 0) {
            return VASK_OK;
        }
        body.append(buffer, static_cast<size_t>(n));
    }
    return -1;
}

class NurbHttpClientNet : public ::testing::Test
{
  protected:
    void SetUp() override { PIRL_REQUIRE_PRIVATE_NETNS(); }
};

// A final status below 300 gives VASK_OK, and a higher one is returned as the result itself; its
// body can be read in both cases. Interim heads are skipped. The server closes after each reply,
// which is what ends the body that has neither a length nor chunks.
TEST_F(NurbHttpClientNet, ResultsByStatus)
{
    struct Case {
        const char* what;
        const char* reply;
        int result;
        int status;
        // Null means that there is no response whose body could be read.
        const char* body;
    };
    const Case cases[] = {
        {"200 with body", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", VASK_OK, 200, "hello"},
        {"404 is the result", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nnop", 404, 404, "nop"},
        {"301 is the result", "HTTP/1.1 301 Moved\r\nLocation: /x\r\nContent-Length: 0\r\n\r\n", 301, 301,
         ""},
        {"100 before 200", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
         VASK_OK, 200, "ok"},
        {"two interim heads",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 101 X\r\n\r\nHTTP/1.1 204 No Content\r\n\r\n", VASK_OK, 204,
         ""},
        {"chunked body",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\nA\r\n0123456789\r\n0\r\n\r\n",
         VASK_OK, 200, "abc0123456789"},
        {"body until close", "HTTP/1.0 200 OK\r\n\r\nto the end", VASK_OK, 200, "to the end"},
        {"not HTTP", "NOPE\r\n\r\n", VASK_ERR_MALFORMED, -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new server and client for each case, so no connection or field is carried over from
        // the case before.
        ScriptedServer server({Reply(c.reply, true)});
        NurbHttpClient client;
        EXPECT_EQ(client.Get(server.Url("/a/b?q=1").c_str()), c.result);
        EXPECT_EQ(client.GetStatusCode(), c.status);
        if (c.body != nullptr) {
            std::string body;
            EXPECT_EQ(ReadBody(client, body), VASK_OK);
            EXPECT_EQ(body, c.body);
        }
    }
}

TEST_F(NurbHttpClientNet, HostileResponseHeadsEndInAnError)
{
    std::string interims;
    // After the 40 interim heads comes a valid 200, so a client that read on without a limit would
    // report success and fail the test.
    for (int i = 0; i < 40; ++i) {
        interims += "HTTP/1.1 100 Continue\r\n\r\n";
    }
    std::string fields;
    // Each line is 10 + 100 + 2 = 112 bytes, so the loop stops after 625 lines at 70000 bytes,
    // above the 65536 of 64 KiB.
    while (fields.size() < 70000) {
        fields += "X-Filler: " + std::string(100, 'f') + "\r\n";
    }
    struct Case {
        const char* what;
        std::string reply;
    };
    const Case cases[] = {
        {"endless interim heads", interims + Ok("late")},
        {"head over 64 KiB", "HTTP/1.1 200 OK\r\n" + fields + "Content-Length: 0\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer server({Reply(c.reply, true)});
        NurbHttpClient client;
        int result = -1;
        PirlRunWithin(15000, c.what, [&] { result = client.Get(server.Url().c_str()); });
        EXPECT_EQ(result, VASK_ERR_MALFORMED);
    }
}

// Four requests go to one server, and the heads it recorded are checked at the end. Fields set
// before a request belong to that request alone, so each one starts again without them.
TEST_F(NurbHttpClientNet, RequestHeadFromUrlAndFields)
{
    ScriptedServer server({Reply("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nX-Reply: yes\r\n\r\n"),
                           Reply("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"),
                           Reply("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"),
                           Reply("HTTP/1.1 206 Partial\r\nContent-Length: 0\r\n\r\n", true)});
    NurbHttpClient client;
    EXPECT_EQ(client.SetRequestHeader("X-Test", "one"), VASK_OK);
    // The second value is refused and the first stays: the recorded head has "X-Test: one".
    EXPECT_EQ(client.SetRequestHeader("X-Test", "two"), VASK_ERR_INVALID); // present
    EXPECT_EQ(client.SetRequestHeader("X-Empty", ""), VASK_OK);            // adds nothing
    EXPECT_EQ(client.SetRequestHeader("", "v"), VASK_OK);
    EXPECT_EQ(client.SetRequestHeader(nullptr, "v"), VASK_ERR_INVALID);
    // A line break in a value is refused even in the folded form on the next line, where the
    // continuation starts with a space. Otherwise the caller's value could start a field of its
    // own.
    EXPECT_EQ(client.SetRequestHeader("X-Bad", "a\r\nInjected: 1"), VASK_ERR_INVALID);
    EXPECT_EQ(client.SetRequestHeader("X-Bad", "a\r\n folded"), VASK_ERR_INVALID);
    EXPECT_EQ(client.SetRequestHeader("X-Bad\n", "a"), VASK_ERR_INVALID);
    EXPECT_EQ(client.SetRangeHeader(0, 499), VASK_OK);
    // A negative first value asks for the last bytes of the resource and the second value is
    // ignored: (-100, 7) becomes "bytes=-100".
    EXPECT_EQ(client.SetDtcpRangeHeader(-100, 7), VASK_OK);
    // The query is sent, but the fragment after '#' is not.
    EXPECT_EQ(client.Get(server.Url("/p/q?x=1#frag").c_str()), VASK_OK);
    EXPECT_STREQ(client.GetResponseHeader("x-reply"), "yes");
    EXPECT_EQ(client.GetContentLengthHeader(), 0);
    EXPECT_EQ(client.GetServerVersion(), NURB_HTTP_VERSION_1_1);

    // Fields applied to that request only; HTTP/1.0 on request.
    EXPECT_EQ(client.SetRangeHeader(500, -1), VASK_OK);
    client.SetClientVersion(NURB_HTTP_VERSION_1_0);
    EXPECT_EQ(client.Head(server.Url("/h").c_str()), VASK_OK);
    client.SetClientVersion(NURB_HTTP_VERSION_1_1);
    // LONG_MIN has no positive counterpart in a long, so negating it to print the count would
    // overflow. The text expected below is the value for a 64-bit long.
    EXPECT_EQ(client.SetRangeHeader(LONG_MIN, 0), VASK_OK);
    // A Host field from the caller takes the place of the one made from the URL, so the head must
    // not hold both.
    EXPECT_EQ(client.SetRequestHeader("Host", "example.invalid"), VASK_OK);
    EXPECT_EQ(client.Get(server.Url("/").c_str()), VASK_OK);
    EXPECT_EQ(client.SetContentLengthHeader(-1), VASK_ERR_INVALID);
    // Set and then cleared, so the last request must go out without any range.
    client.SetRangeHeader(1, 2);
    client.ClearRequestHeader();
    EXPECT_EQ(client.Get(server.Url("/").c_str()), 0);
    ASSERT_TRUE(server.WaitDone());

    std::vector<Seen> seen = server.Requests();
    ASSERT_EQ(seen.size(), 4u);
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n";
    // rfind with position 0 can match only at the very start, so this checks what the head begins
    // with.
    EXPECT_EQ(seen[0].head.rfind("GET /p/q?x=1 HTTP/1.1\r\n", 0), 0u) << seen[0].head;
    EXPECT_NE(seen[0].head.find(host), std::string::npos);
    EXPECT_NE(seen[0].head.find("X-Test: one\r\n"), std::string::npos);
    EXPECT_EQ(seen[0].head.find("X-Empty"), std::string::npos);
    EXPECT_EQ(seen[0].head.find("Injected"), std::string::npos);
    EXPECT_NE(seen[0].head.find("Range: bytes=0-499\r\n"), std::string::npos);
    EXPECT_NE(seen[0].head.find("Range.dtcp.com: bytes=-100\r\n"), std::string::npos);
    EXPECT_EQ(seen[1].head.rfind("HEAD /h HTTP/1.0\r\n", 0), 0u) << seen[1].head;
    EXPECT_NE(seen[1].head.find("Range: bytes=500-\r\n"), std::string::npos);
    EXPECT_EQ(seen[1].head.find("X-Test"), std::string::npos);
    EXPECT_NE(seen[2].head.find("Range: bytes=-9223372036854775808\r\n"), std::string::npos);
    EXPECT_NE(seen[2].head.find("Host: example.invalid\r\n"), std::string::npos);
    EXPECT_EQ(seen[2].head.find(host), std::string::npos);
    // The bare name covers both range fields, as "Range.dtcp.com" contains it too.
    EXPECT_EQ(seen[3].head.find("Range"), std::string::npos);
}

// The server leaves the first connection open, so whether it is used again is the client's
// decision alone. If the client opens a new one, it must also close the old one, because the
// server accepts the next connection only after the current one ended or fell silent.
TEST_F(NurbHttpClientNet, ReuseOnlyAfterAKeptAliveResponse)
{
    struct Case {
        const char* what;
        const char* first; // the first response; the body "ab" follows it
        bool readBody;
        // Reuse needs a body read to its end and a response that permits it. HTTP/1.1 permits it
        // by default and HTTP/1.0 only with "Keep-Alive". The value is compared with its letter
        // case, so "keep-alive" leads to a new connection even under HTTP/1.1.
        bool reused;
    };
    const Case cases[] = {
        {"HTTP/1.1 without Connection", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nab", true, true},
        {"HTTP/1.1 Keep-Alive", "HTTP/1.1 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 2\r\n\r\nab",
         true, true},
        {"HTTP/1.0 Keep-Alive", "HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 2\r\n\r\nab",
         true, true},
        {"chunked, read to its end",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n", true, true},
        {"keep-alive in lower case",
         "HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nContent-Length: 2\r\n\r\nab", true, false},
        {"Connection: close", "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nab", true,
         false},
        {"HTTP/1.0 without Connection", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nab", true, false},
        {"body left unread", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nab", false, false},
        // Under a coding other than chunked the body ends with the close; none came yet.
        {"body of another coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer server(
            {Reply(c.first), Reply("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\ncd", true)});
        NurbHttpClient client;
        ASSERT_EQ(client.Get(server.Url("/1").c_str()), VASK_OK);
        std::string body;
        if (c.readBody) {
            ASSERT_EQ(ReadBody(client, body), VASK_OK);
            EXPECT_EQ(body, "ab");
        }
        ASSERT_EQ(client.Get(server.Url("/2").c_str()), VASK_OK);
        body.clear();
        ASSERT_EQ(ReadBody(client, body), VASK_OK);
        EXPECT_EQ(body, "cd"); // never the rest of the first response
        ASSERT_TRUE(server.WaitDone());
        std::vector<Seen> seen = server.Requests();
        ASSERT_EQ(seen.size(), 2u);
        // The server numbers connections from 1, so 2 means that the client opened a new one for
        // the second request.
        EXPECT_EQ(seen[1].connection, c.reused ? 1 : 2);
    }
}

// A body that is still arriving (it follows the head some 200 ms later, a byte at a time)
// and that the caller read only part of keeps its connection from being reused.
TEST_F(NurbHttpClientNet, ConnectionWithABodyStillArrivingIsNotReused)
{
    // Eight bytes sent 50 ms apart take about 400 ms after the delay, so the body is still under
    // way when the second Get starts.
    Step first = Reply(Ok("abcdefgh"));
    first.bodyDelayMs = 200;
    first.dribbleMs = 50;
    ScriptedServer server({first, Reply(Ok("cd"), true)});
    NurbHttpClient client;
    ASSERT_EQ(client.Get(server.Url("/1").c_str()), VASK_OK);
    // With room for two bytes, at least six of the eight are unread at the next request. Sent on
    // the same connection, that request would find them in front of its own response.
    char buffer[2];
    int n = 0;
    ASSERT_EQ(client.Receive(buffer, sizeof buffer, &n), VASK_OK);
    // One or two bytes may have arrived by then, so the exact count is not checked.
    EXPECT_GT(n, 0);
    ASSERT_EQ(client.Get(server.Url("/2").c_str()), VASK_OK);
    std::string body;
    ASSERT_EQ(ReadBody(client, body), VASK_OK);
    EXPECT_EQ(body, "cd");
    ASSERT_TRUE(server.WaitDone());
    std::vector<Seen> seen = server.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].connection, 2);
}

// Interim heads that each come well inside the receive time do not add up to more than it:
// one deadline covers the whole run of them.
TEST_F(NurbHttpClientNet, InterimHeadsShareOneDeadline)
{
    std::string interims;
    // Each head is 25 bytes, which at 20 ms a byte takes 500 ms. The first is sent at once and the
    // other eleven take about 5.5 s.
    for (int i = 0; i < 12; ++i) {
        interims += "HTTP/1.1 100 Continue\r\n\r\n";
    }
    Step step = Reply(interims + Ok("late"), true);
    step.dribbleMs = 20; // an interim head each half second
    ScriptedServer server({step});
    NurbHttpClient client;
    // Longer than the 500 ms between two heads, so a deadline renewed by each head would never
    // pass and the Get would end with the final 200.
    client.SetReceiveTimeout(1500);
    const int64_t start = PirlNowMs();
    int result = -1;
    PirlRunWithin(15000, "Get", [&] { result = client.Get(server.Url().c_str()); });
    EXPECT_EQ(result, VASK_ERR_TIMEOUT);
    // Well below the 5.5 s the interim heads need, so the Get must have ended while they were
    // still coming.
    EXPECT_LT(PirlNowMs() - start, 4000);
}

// Nothing in the first response announces the close, so the client has to notice it on the
// connection itself before it sends the second request.
TEST_F(NurbHttpClientNet, PeerThatClosedIsNotReused)
{
    Step first = Reply("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true); // closes, no Connection field
    ScriptedServer server({first, Reply("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true)});
    NurbHttpClient client;
    ASSERT_EQ(client.Get(server.Url().c_str()), VASK_OK);
    // Let the close arrive before the next request.
    ASSERT_TRUE(PirlWaitUntil([&] { return server.Closes() == 1; }, 5000));
    // Closes counts the server's side; this leaves the client's side time to see the end of the
    // connection.
    usleep(100000);
    EXPECT_EQ(client.Get(server.Url().c_str()), VASK_OK);
    ASSERT_TRUE(server.WaitDone());
    EXPECT_EQ(server.Connections(), 2);
}

// Post sends the head, Send passes on the body, and the Send marked as last completes the request
// and takes in the response. Between the good requests come refused ones, which must not use up a
// step of the script.
TEST_F(NurbHttpClientNet, PostBodies)
{
    ScriptedServer server({Reply("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"),
                           Reply("HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n"),
                           Reply("HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n"),
                           Reply("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true)});
    NurbHttpClient client;
    long sent = -1;
    // Content-Length body in two pieces.
    ASSERT_EQ(client.Post(server.Url("/up").c_str(), "text/plain", 10), VASK_OK);
    EXPECT_EQ(client.Send("01234", 5, &sent, false), VASK_OK);
    EXPECT_EQ(sent, 5);
    EXPECT_EQ(client.Send("56789", 5, &sent, true), VASK_OK);
    // Chunked body; an empty last piece ends it.
    ASSERT_EQ(client.Post(server.Url("/chunked").c_str(), "application/octet-stream", -1), VASK_OK);
    EXPECT_EQ(client.Send("hello ", 6, &sent, false), VASK_OK);
    EXPECT_EQ(client.Send("world", 5, &sent, false), VASK_OK);
    EXPECT_EQ(client.Send("", 0, &sent, true), VASK_OK);
    EXPECT_EQ(sent, 0);
    // No body: the response comes with Post; a status of 300 or above is the result.
    EXPECT_EQ(client.Post(server.Url("/empty").c_str(), "text/plain", 0), 500);
    // Bad arguments send nothing.
    EXPECT_EQ(client.Post(nullptr, "text/plain", 0), VASK_ERR_INVALID);
    EXPECT_EQ(client.Post(server.Url().c_str(), nullptr, 0), VASK_ERR_INVALID);
    EXPECT_EQ(client.Post(server.Url().c_str(), "text/plain", -2), VASK_ERR_INVALID);
    EXPECT_EQ(client.Post(server.Url().c_str(), "text/plain\r\nX: y", 0), VASK_ERR_INVALID);
    // A Transfer-Encoding field, or a Content-Length that disagrees with the length given to Post,
    // is refused. The Post to /last then succeeds, so these fields do not linger and block later
    // requests.
    client.SetRequestHeader("Transfer-Encoding", "chunked");
    EXPECT_EQ(client.Post(server.Url().c_str(), "text/plain", 3),
              VASK_ERR_INVALID); // framing is the client's
    client.SetContentLengthHeader(3);
    EXPECT_EQ(client.Post(server.Url().c_str(), "text/plain", -1), VASK_ERR_INVALID);
    // Null data with a count above 0, a negative count and a null place for the number sent are
    // each refused.
    EXPECT_EQ(client.Send(nullptr, 1, &sent, true), VASK_ERR_INVALID);
    EXPECT_EQ(client.Send("x", -1, &sent, true), VASK_ERR_INVALID);
    EXPECT_EQ(client.Send("x", 1, nullptr, true), VASK_ERR_INVALID);
    EXPECT_EQ(client.Post(server.Url("/last").c_str(), "text/plain", 0), VASK_OK);
    ASSERT_TRUE(server.WaitDone());

    std::vector<Seen> seen = server.Requests();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].head.rfind("POST /up HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(seen[0].head.find("Content-Length: 10\r\n"), std::string::npos);
    EXPECT_NE(seen[0].head.find("Content-Type: text/plain\r\n"), std::string::npos);
    EXPECT_EQ(seen[0].body, "0123456789");
    EXPECT_NE(seen[1].head.find("Transfer-Encoding: chunked\r\n"), std::string::npos);
    EXPECT_EQ(seen[1].body, "hello world");
    EXPECT_NE(seen[2].head.find("Content-Length: 0\r\n"), std::string::npos);
    // All on one kept-alive connection.
    EXPECT_EQ(seen[3].connection, 1);
}

// With this field Post waits for the server's word before any body is sent. A 100 lets it return
// with VASK_OK and the body goes out by Send; a final status ends the request there and becomes
// the result.
TEST_F(NurbHttpClientNet, ExpectContinue)
{
    Step refuse = Reply("HTTP/1.1 417 Expectation Failed\r\nContent-Length: 0\r\n\r\n", true);
    refuse.refuseBody = true;
    ScriptedServer server({Reply(Ok(""), true), refuse});
    NurbHttpClient client;
    long sent = 0;
    ASSERT_EQ(client.SetRequestHeader("Expect", "100-continue"), VASK_OK);
    ASSERT_EQ(client.Post(server.Url("/go").c_str(), "text/plain", 4), VASK_OK);
    // The interim status shows until Send has sent the last piece and read the final response.
    EXPECT_EQ(client.GetStatusCode(), 100);
    EXPECT_EQ(client.Send("body", 4, &sent, true), VASK_OK);
    EXPECT_EQ(client.GetStatusCode(), 200);

    NurbHttpClient refused;
    ASSERT_EQ(refused.SetRequestHeader("Expect", "100-continue"), VASK_OK);
    EXPECT_EQ(refused.Post(server.Url("/no").c_str(), "text/plain", 4), 417);
    ASSERT_TRUE(server.WaitDone());
    std::vector<Seen> seen = server.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].body, "body");
    // The server did not wait for this body; the 417 came straight after the head.
    EXPECT_EQ(seen[1].body, "");
}

TEST_F(NurbHttpClientNet, CancelEndsAWaitingReceive)
{
    NurbHttpClient client;
    EXPECT_EQ(client.Cancel(), VASK_ERR_FAILURE); // nothing runs

    Step partial = Reply("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789");
    // The server also ends the connection about 8.2 s after the reply, so a Cancel without effect
    // would show up as a different result.
    partial.holdMs = 8000; // the rest never comes in time
    ScriptedServer server({partial});
    ASSERT_EQ(client.Get(server.Url().c_str()), VASK_OK);
    char buffer[64];
    int n = 0;
    ASSERT_EQ(client.Receive(buffer, sizeof(buffer), &n), VASK_OK);
    // Receive returns what is there and does not wait until the 64 bytes are filled.
    EXPECT_EQ(n, 10);
    EXPECT_EQ(client.Cancel(), VASK_ERR_FAILURE); // still nothing runs between calls

    // Longer than the limits checked below, so a Receive that ended only by its time-out could not
    // pass.
    client.SetReceiveTimeout(20000);
    std::atomic<int> cancelResult{-1};
    // Runs beside the Receive below and may well start before it. Cancel then fails and has no
    // later effect, so it is repeated until it meets a running operation.
    std::thread canceller([&] {
        // Cancel succeeds only while an operation is active.
        PirlWaitUntil(
            [&] {
                int rc = client.Cancel();
                if (rc == VASK_OK) {
                    cancelResult = rc;
                }
                return rc == VASK_OK;
            },
            10000, 20);
    });
    int64_t start = PirlNowMs();
    int result = -1;
    PirlRunWithin(15000, "cancelled Receive", [&] { result = client.Receive(buffer, sizeof(buffer), &n); });
    // The thread uses local variables of this test by reference and must have ended before they
    // are read or go out of scope.
    canceller.join();
    EXPECT_EQ(cancelResult.load(), VASK_OK);
    EXPECT_EQ(result, VASK_ERR_CANCELLED);
    EXPECT_LT(PirlNowMs() - start, 10000); // not the receive time-out
    EXPECT_EQ(client.Cancel(), VASK_ERR_FAILURE);
    EXPECT_EQ(client.Close(), VASK_OK);
}

TEST_F(NurbHttpClientNet, ReceiveTakesAnyRequestedSize)
{
    ScriptedServer server({Reply("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nxyz", true)});
    NurbHttpClient client;
    ASSERT_EQ(client.Get(server.Url().c_str()), VASK_OK);
    // Zeroed, so the three bytes received are followed by a NUL and can be compared as a string.
    char buffer[16] = {};
    int n = -1;
    EXPECT_EQ(client.Receive(buffer, -1, &n), VASK_ERR_INVALID);
    EXPECT_EQ(client.Receive(nullptr, 4, &n), VASK_ERR_INVALID);
    EXPECT_EQ(client.Receive(buffer, 4, nullptr), VASK_ERR_INVALID);
    // More than an int can count: clamped (only the 3 body bytes can arrive).
    EXPECT_EQ(client.Receive(buffer, static_cast<long>(INT_MAX) + 100, &n), VASK_OK);
    EXPECT_EQ(n, 3);
    EXPECT_STREQ(buffer, "xyz");
    EXPECT_EQ(client.Receive(buffer, sizeof(buffer), &n), VASK_OK);
    EXPECT_EQ(n, 0);
}

// The server listens all the while, so any connection made for a refused URL would be counted.
TEST_F(NurbHttpClientNet, UrlsRefusedBeforeAnythingIsSent)
{
    ScriptedServer server({Reply("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true)});
    const std::string port = std::to_string(server.Port());
    struct Case {
        std::string url;
        int result;
    };
    // The result tells the reasons apart: a host name is an address error, https in any letter
    // case is known but not supported, and another scheme, a missing scheme, port 0 or a space or
    // control character in the path is invalid.
    const Case cases[] = {
        {"http://localhost:" + port + "/", VASK_ERR_ADDRESS}, // names are never resolved
        {"https://127.0.0.1:" + port + "/", VASK_ERR_NOT_SUPPORTED},
        {"HTTPS://127.0.0.1/", VASK_ERR_NOT_SUPPORTED},
        {"ftp://127.0.0.1:" + port + "/", VASK_ERR_INVALID},
        {"127.0.0.1:" + port + "/", VASK_ERR_INVALID},
        {"http://127.0.0.1:0/", VASK_ERR_INVALID},
        {"http://127.0.0.1:" + port + "/a b\x01", VASK_ERR_INVALID},
    };
    NurbHttpClient client;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(client.Get(c.url.c_str()), c.result);
        EXPECT_EQ(client.Head(c.url.c_str()), c.result);
    }
    EXPECT_EQ(client.Get(nullptr), VASK_ERR_INVALID);
    EXPECT_EQ(client.Head(nullptr), VASK_ERR_INVALID);
    // Checked before the last Get, which is the first one allowed to connect.
    EXPECT_EQ(server.Connections(), 0);
    // The client is still usable.
    EXPECT_EQ(client.Get(server.Url().c_str()), VASK_OK);
}

TEST_F(NurbHttpClientNet, ProxyGetsTheWholeUrl)
{
    ScriptedServer proxy({Reply("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true)});
    NurbHttpClient client;
    // Above 65535, the highest TCP port.
    EXPECT_EQ(client.SetProxy("127.0.0.1", 70000), VASK_ERR_INVALID);
    ASSERT_EQ(client.SetProxy("127.0.0.1", static_cast<unsigned>(proxy.Port())), VASK_OK);
    // The target is never contacted: only the proxy's port is open.
    EXPECT_EQ(client.Get("http://127.0.0.2:9/far/away?x#f"), VASK_OK);
    ASSERT_TRUE(proxy.WaitDone());
    std::vector<Seen> seen = proxy.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].head.rfind("GET http://127.0.0.2:9/far/away?x HTTP/1.1\r\n", 0), 0u) << seen[0].head;
    EXPECT_NE(seen[0].head.find("Host: 127.0.0.2:9\r\n"), std::string::npos);
    EXPECT_EQ(client.SetProxy(nullptr, 0), VASK_OK);
}

TEST_F(NurbHttpClientNet, ConnectFailures)
{
    // A port nobody listens on.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Bound but never listening: connections are refused, and no other socket can be given the
    // port while this one is open. It is therefore closed only after the Get.
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t length = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/";
    NurbHttpClient client;
    EXPECT_EQ(client.Get(url.c_str()), VASK_ERR_REFUSED);
    close(fd);
    // The server closes without answering.
    ScriptedServer server({Reply("", true)});
    EXPECT_EQ(client.Get(server.Url().c_str()), VASK_ERR_PEER_CLOSED);
}

// Three exchanges end in three ways: a complete reply gives VASK_OK and its transaction ID, an
// HTTP error status gives a failure, and an HTTP success whose reply has Result:404 and no closing
// empty line gives a malformed result.
TEST_F(NurbHttpClientNet, QempExchange)
{
    ScriptedServer server(
        {Reply(Ok("Response QEMP/1.0\r\nResult:200\r\nMethod:InitiateSession\r\nTransactionID:tx-42\r\n\r\n"),
               true),
         Reply("HTTP/1.1 503 Busy\r\nContent-Length: 0\r\n\r\n", true),
         Reply(Ok("Response QEMP/1.0\r\nResult:404\r\nMethod:InitiateSession\r\nTransactionID:t\r\n"),
               true)});
    NurQEMPClient qemp;
    char id[NurQEMPClient::m_TRANSACTION_ID_SIZE];
    // Leaves no NUL in the array, so the comparison with "tx-42" holds only if the call terminates
    // the string itself.
    memset(id, 'x', sizeof(id));
    EXPECT_EQ(qemp.SendInitiateSession("http://198.18.0.9/s", server.Url("/qemp").c_str(), id, "sess-1"),
              VASK_OK);
    EXPECT_STREQ(id, "tx-42");
    EXPECT_EQ(qemp.SendInitiateSession("http://198.18.0.9/s", server.Url("/qemp").c_str(), id, "sess-1"),
              VASK_ERR_FAILURE);
    EXPECT_EQ(qemp.SendInitiateSession("http://198.18.0.9/s", server.Url("/qemp").c_str(), id, "sess-1"),
              VASK_ERR_MALFORMED);
    ASSERT_TRUE(server.WaitDone());
    std::vector<Seen> seen = server.Requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].head.rfind("POST /qemp HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(seen[0].head.find("Content-Type: application/x-qvtr; charset=UTF-8\r\n"), std::string::npos);
    EXPECT_EQ(
        seen[0].body,
        "Request "
        "QEMP/1.0\r\nMethod:InitiateSession\r\nSessionID:sess-1\r\nStreamingURL:http://198.18.0.9/s\r\n\r\n");

    // Values that would add lines of their own, and unusable arguments, send nothing.
    const int before = server.Connections();
    EXPECT_EQ(qemp.SendInitiateSession("http://x/", server.Url().c_str(), id, "a\r\nResult:200"),
              VASK_ERR_INVALID);
    EXPECT_EQ(qemp.SendInitiateSession("http://x/", server.Url().c_str(), id, "a\n"), VASK_ERR_INVALID);
    EXPECT_EQ(qemp.SendInitiateSession("http://x/\r", server.Url().c_str(), id, "a"), VASK_ERR_INVALID);
    EXPECT_EQ(qemp.SendInitiateSession("http://x/\t", server.Url().c_str(), id, "a"), VASK_ERR_INVALID);
    // The length alone is the reason here, since the 4096 characters are all harmless letters.
    EXPECT_EQ(qemp.SendInitiateSession(std::string(4096, 'u').c_str(), server.Url().c_str(), id, "a"),
              VASK_ERR_INVALID);
    EXPECT_EQ(qemp.SendInitiateSession(nullptr, server.Url().c_str(), id, "a"), VASK_ERR_INVALID);
    EXPECT_EQ(qemp.SendInitiateSession("http://x/", server.Url().c_str(), nullptr, "a"), VASK_ERR_INVALID);
    EXPECT_EQ(server.Connections(), before);
    // No server at all.
    EXPECT_EQ(qemp.SendInitiateSession("http://x/", "http://localhost/", id, "a"), VASK_ERR_FAILURE);
}

// A reply body dribbled a byte at a time ends at one receive time-out for the whole body,
// not one per byte.
TEST_F(NurbHttpClientNet, QempReplyDribbledEndsAtTheDeadline)
{
    // 400 spaces and 31 bytes of reply make 431 bytes, at 50 ms each about 21.5 s.
    Step dribble = Reply(Ok(std::string(400, ' ') + "Response QEMP/1.0\r\nResult:200\r\n"), true);
    dribble.dribbleMs = 50; // 400+ bytes: about 20 s in all
    ScriptedServer server({dribble});
    NurQEMPClient qemp;
    char id[NurQEMPClient::m_TRANSACTION_ID_SIZE];
    const int64_t start = PirlNowMs();
    EXPECT_EQ(qemp.SendInitiateSession("http://198.18.0.9/s", server.Url("/qemp").c_str(), id, "sess-1"),
              VASK_ERR_FAILURE);
    const int64_t took = PirlNowMs() - start;
    // The lower limit shows that the call waited for its time-out and did not reject the reply
    // early. The upper one shows that the bytes arriving every 50 ms did not keep extending it.
    // Both leave some room for timer and scheduling differences.
    EXPECT_GE(took, NurbHttpClient::m_DEFAULT_TIMEOUT - 100);
    EXPECT_LT(took, NurbHttpClient::m_DEFAULT_TIMEOUT + 4000);
}

} // namespace
