// Helpers of the HTTP server tests: a raw scripted client on loopback that reads replies
// byte-exactly, and a request-handler factory whose handlers run a function of the test.
#ifndef NURB_HTTP_SERVER_TEST_SUPPORT_H
#define NURB_HTTP_SERVER_TEST_SUPPORT_H

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "NurbHttpServerCommon.h"
#include "NurbHttpServerConnection.h"
#include "PirlTestWait.h"

namespace nurbtest
{

// Each test listens on a port of its own, so a closing socket of one test never meets the next.
inline unsigned short NextPort()
{
    // A function-local static in an inline function is one object for the whole program, so all
    // test files linked together draw from one counter: the first call gives 23000, the next
    // 23001. The atomic increment keeps the values distinct when threads call it at once.
    static std::atomic<int> port{23000};
    return (unsigned short)port.fetch_add(1);
}

// A parsed reply. ReadReply resets it before parsing, so status is still -1 if no complete head
// arrived; after a later failure it can hold the part parsed so far.
struct Reply {
    int status = -1;
    std::string statusLine;
    std::vector<std::pair<std::string, std::string>> fields; // in wire order
    std::string body;                                        // decoded
    std::string rawBody;                                     // as on the wire (chunk lines included)

    // Names compare without regard to case, and the first match wins when a field is repeated. The
    // pointer refers into fields, so it is valid only while the Reply lives and fields is
    // unchanged.
    const char* Field(const char* name) const
    {
        for (const auto& f : fields) {
            if (strcasecmp(f.first.c_str(), name) == 0)
                return f.second.c_str();
        }
        return nullptr;
    }
    // Lets a test catch a field sent twice, which Field would hide. Each comparison adds 1 or 0.
    int Count(const char* name) const
    {
        int n = 0;
        for (const auto& f : fields)
            n += strcasecmp(f.first.c_str(), name) == 0;
        return n;
    }
    // Position of the first match in wire order, or -1, so a test can check that one field came
    // before another.
    int IndexOf(const char* name) const
    {
        for (size_t i = 0; i < fields.size(); ++i) {
            if (strcasecmp(fields[i].first.c_str(), name) == 0)
                return int(i);
        }
        return -1;
    }
};

// A plain blocking client on 127.0.0.1; every read waits with a bound.
class RawClient
{
  public:
    RawClient() = default;
    ~RawClient() { Close(); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    // Starts from a clean state, so one object can serve several connections in turn; unread bytes
    // of the previous one are dropped. After a failed connect the socket stays in fd_ until the
    // next Close.
    bool Connect(unsigned short port, const char* address = "127.0.0.1")
    {
        Close();
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0)
            return false;
        int one = 1;
        // Without Nagle's algorithm a small Send need not wait for the acknowledgement of the one
        // before, which matters when a test sends a request in pieces.
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        inet_pton(AF_INET, address, &a.sin_addr);
        return connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    // Resets the read state along with the socket. Setting fd_ to -1 makes a repeated call
    // harmless, including the one from the destructor.
    void Close()
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
        buffer_.clear();
        closed_ = false;
    }
    int Fd() const { return fd_; }
    // The port the kernel chose for this end of the connection, which a test can compare with the
    // client port the server reports. Needs a connected socket.
    unsigned short LocalPort() const
    {
        sockaddr_in a{};
        socklen_t n = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        return ntohs(a.sin_port);
    }

    bool Send(const std::string& data)
    {
        size_t off = 0;
        while (off < data.size()) {
            // send may take only part of the data, so the loop goes on from off. MSG_NOSIGNAL
            // turns a write to a closed connection into an error return; otherwise SIGPIPE would
            // end the test process.
            ssize_t n = send(fd_, data.data() + off, data.size() - off, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            off += size_t(n);
        }
        return true;
    }

    // One reply: head, then the body by chunks, by Content-Length, or up to the close when
    // the reply says "Connection: close" and gives no length. False when it did not come
    // within timeoutMs or was malformed.
    bool ReadReply(Reply* reply, int timeoutMs = 5000, bool headRequest = false)
    {
        *reply = Reply();
        // One deadline covers the whole reply, so a server that trickles bytes can't stretch the
        // wait by restarting it with each read.
        int64_t deadline = PirlNowMs() + timeoutMs;
        size_t end;
        while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
            if (!fill(deadline))
                return false;
        }
        std::string head = buffer_.substr(0, end);
        // Only the head and its blank line are removed. Bytes after them stay in buffer_ for the
        // body or, with pipelined requests, for the next ReadReply.
        buffer_.erase(0, end + 4);
        size_t lineEnd = head.find("\r\n");
        reply->statusLine = head.substr(0, lineEnd);
        // Twelve characters is the length of "HTTP/1.1 200". The check also makes the offset 9
        // below valid, which is where the status code starts after "HTTP/1.1 ".
        if (reply->statusLine.size() < 12)
            return false;
        reply->status = atoi(reply->statusLine.c_str() + 9);
        // A head without fields has no line break left, so pos starts at the end and the loop is
        // skipped.
        size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (pos < head.size()) {
            size_t e = head.find("\r\n", pos);
            if (e == std::string::npos)
                e = head.size();
            std::string line = head.substr(pos, e - pos);
            pos = e + 2;
            // Splits at the first colon, so "Host: a:80" gives the name "Host" and the value
            // "a:80".
            size_t colon = line.find(':');
            if (colon == std::string::npos)
                return false;
            size_t v = colon + 1;
            while (v < line.size() && line[v] == ' ')
                ++v;
            reply->fields.emplace_back(line.substr(0, colon), line.substr(v));
        }
        // A reply to HEAD may state a Content-Length but carries no body; reading on would wait
        // for bytes that never come.
        if (headRequest)
            return true;
        const char* te = reply->Field("Transfer-Encoding");
        const char* cl = reply->Field("Content-Length");
        const char* conn = reply->Field("Connection");
        // Chunked coding is tested before Content-Length, so it decides the framing if both are
        // present. For "5\r\nhello\r\n0\r\n\r\n" body becomes "hello" and rawBody keeps all 15
        // bytes.
        if (te != nullptr && strcasecmp(te, "chunked") == 0) {
            for (;;) {
                size_t e;
                while ((e = buffer_.find("\r\n")) == std::string::npos) {
                    if (!fill(deadline))
                        return false;
                }
                std::string sizeLine = buffer_.substr(0, e);
                // The size is hexadecimal and parsing stops at the first other character, so
                // "1a;x=y" gives 26.
                unsigned long n = strtoul(sizeLine.c_str(), nullptr, 16);
                reply->rawBody += buffer_.substr(0, e + 2);
                buffer_.erase(0, e + 2);
                if (n == 0) {
                    // Empty trailer.
                    while (buffer_.size() < 2) {
                        if (!fill(deadline))
                            return false;
                    }
                    reply->rawBody += buffer_.substr(0, 2);
                    buffer_.erase(0, 2);
                    return true;
                }
                // Waits for the data and the line break that ends the chunk. The break goes to
                // rawBody but not to body.
                while (buffer_.size() < n + 2) {
                    if (!fill(deadline))
                        return false;
                }
                reply->body += buffer_.substr(0, n);
                reply->rawBody += buffer_.substr(0, n + 2);
                buffer_.erase(0, n + 2);
            }
        }
        if (cl != nullptr) {
            size_t n = size_t(strtoull(cl, nullptr, 10));
            while (buffer_.size() < n) {
                if (!fill(deadline))
                    return false;
            }
            // Takes exactly n bytes; anything beyond them belongs to the next reply.
            reply->body = buffer_.substr(0, n);
            reply->rawBody = reply->body;
            buffer_.erase(0, n);
            return true;
        }
        if (conn != nullptr && strcasecmp(conn, "close") == 0) {
            while (!closed_) {
                // fill returns false both on close and on time-out, and closed_ tells them apart:
                // here the close is the normal end of the body, a time-out is a failure.
                if (!fill(deadline) && !closed_)
                    return false;
            }
            reply->body = buffer_;
            reply->rawBody = buffer_;
            buffer_.clear();
        }
        // Also reached when the head gives no framing at all: body stays empty and bytes already
        // received remain in buffer_.
        return true;
    }

    // True when the server closed the connection within timeoutMs; what came before the
    // close (and was not read as a reply) is left in *extra.
    bool WaitClosed(int timeoutMs, std::string* extra = nullptr)
    {
        int64_t deadline = PirlNowMs() + timeoutMs;
        while (!closed_) {
            // Data that arrives is kept and the wait goes on; only the close or the deadline ends
            // it.
            if (!fill(deadline) && !closed_)
                break;
        }
        // A copy, filled in on time-out too; buffer_ itself is not emptied.
        if (extra != nullptr)
            *extra = buffer_;
        return closed_;
    }
    // True when nothing arrived and the connection is still open after ms.
    bool StaysQuiet(int ms)
    {
        int64_t deadline = PirlNowMs() + ms;
        // Bytes left over from earlier reads don't count as noise; only growth during the wait
        // does.
        size_t before = buffer_.size();
        while (PirlNowMs() < deadline && !closed_) {
            fill(deadline);
        }
        return !closed_ && buffer_.size() == before;
    }
    const std::string& Buffered() const { return buffer_; }

  private:
    // Reads what is there within the deadline; false on time-out or close.
    bool fill(int64_t deadline)
    {
        // Once closed, no further read is tried, while bytes received before the close stay in
        // buffer_.
        if (closed_)
            return false;
        int64_t left = deadline - PirlNowMs();
        if (left <= 0)
            return false;
        pollfd p{fd_, POLLIN, 0};
        // The socket is blocking, so recv is called only after poll reports it ready; this is what
        // bounds every read.
        int r = poll(&p, 1, int(left));
        if (r <= 0)
            return false;
        char chunk[8192];
        ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) {
            closed_ = true; // an orderly close or a reset
            return false;
        }
        buffer_.append(chunk, size_t(n));
        return true;
    }

    // The descriptor is owned here, which is why copying is deleted: two copies would close it
    // twice.
    int fd_ = -1;
    std::string buffer_;
    bool closed_ = false;
};

// Replies 200 with a short body: the default handler of the tests.
inline int ReplyOk(NurbHttpServerConnection* c, const char* body = "hello")
{
    c->SetStatusCode(200);
    c->SetContentType("text/plain");
    // Status, type and length are set before the header is sent. A nonzero result from sending it
    // is returned at once and the body is not attempted.
    c->SetContentLength(int64_t(strlen(body)));
    int r = c->SendResponseHeader();
    if (r != 0)
        return r;
    int64_t sent = 0;
    return c->SendResponseBody(body, strlen(body), &sent, true);
}

using HandlerFn = std::function<int(NurbHttpServerConnection*)>;

// Handlers run fn (set before the server starts). Counts what the server did with them.
class TestHandlerFactory : public NurbHttpServerRequestHandlerFactory
{
  public:
    // The lambda is needed because ReplyOk takes two parameters, and its default body does not
    // carry over when a function is stored in a HandlerFn.
    explicit TestHandlerFactory(HandlerFn fn = [](NurbHttpServerConnection* c) { return ReplyOk(c); })
        : fn_(std::move(fn))
    {
    }

    // Keeps a plain pointer to its factory and uses the factory's counters and function, so the
    // factory must outlive its handlers.
    class Handler : public NurbHttpServerRequestHandler
    {
      public:
        explicit Handler(TestHandlerFactory* owner) : owner_(owner) {}
        int ProcessRequest(NurbHttpServerConnection* c) override
        {
            // Counted before fn_ runs, so a test can see that a request has started while its
            // function is still blocked.
            owner_->requests++;
            return owner_->fn_(c);
        }
        // Only records the call; it does not interrupt a running fn_. A test function that blocks
        // has to be released by the test, for instance through stopLatch.
        void Stop(bool now) override
        {
            owner_->stops++;
            if (now)
                owner_->stopsNow++;
            // Opened after the counters are updated, so a test that waits on the latch finds this
            // call already counted.
            owner_->stopLatch.Open();
        }

      private:
        TestHandlerFactory* owner_;
    };

    NurbHttpServerRequestHandler* CreateRequestHandler() override
    {
        created++;
        return new Handler(this);
    }
    // Deletes what CreateRequestHandler allocated. Comparing destroyed with created shows whether
    // each handler was given back.
    void DestroyRequestHandler(NurbHttpServerRequestHandler* h) override
    {
        destroyed++;
        delete h;
    }

    // Atomic because server threads update the counters while the test thread reads them.
    std::atomic<int> created{0};
    std::atomic<int> destroyed{0};
    std::atomic<int> requests{0};
    std::atomic<int> stops{0};
    std::atomic<int> stopsNow{0};
    PirlLatch stopLatch;

  private:
    // Shared by all handlers of this factory, so state it captures needs its own locking when
    // requests run in parallel.
    HandlerFn fn_;
};

// What handlers saw, written on worker threads and read by the test.
struct Seen {
    // Guards all the fields below. Add, Result and Count take it themselves; a test that reads
    // fields directly while handlers may still run must hold it.
    std::mutex mutex;
    std::vector<std::string> paths;
    std::vector<std::string> queries;
    std::vector<int> methodTypes;
    std::vector<int> results;
    // The address fields and mac hold the values of the latest Add only, unlike the vectors, which
    // grow with each request.
    std::string clientIp;
    int clientPort = -1;
    std::string localIp;
    int localPort = -1;
    std::string mac;

    void Add(NurbHttpServerConnection* c)
    {
        std::lock_guard<std::mutex> g(mutex);
        // Building a std::string from a null pointer is undefined, so null is stored as the
        // visible text "<null>", which also keeps it distinct from an empty string.
        paths.push_back(c->GetRequestPath() ? c->GetRequestPath() : "<null>");
        queries.push_back(c->GetQueryString() ? c->GetQueryString() : "<null>");
        methodTypes.push_back(c->GetRequestMethodType());
        clientIp = c->GetClientAddress()->GetIpAddress() ? c->GetClientAddress()->GetIpAddress() : "<null>";
        clientPort = c->GetClientAddress()->GetPort();
        localIp = c->GetLocalAddress()->GetIpAddress() ? c->GetLocalAddress()->GetIpAddress() : "<null>";
        localPort = c->GetLocalAddress()->GetPort();
        mac = c->GetAccessInfo() && c->GetAccessInfo()->GetMacAddress().CStr()
                  ? c->GetAccessInfo()->GetMacAddress().CStr()
                  : "<null>";
    }
    // Separate from Add, since a result is known only later. With parallel requests results[i]
    // need not belong to paths[i].
    void Result(int r)
    {
        std::lock_guard<std::mutex> g(mutex);
        results.push_back(r);
    }
    // Number of Add calls so far; it takes the lock, so a test can poll it while workers are
    // adding.
    size_t Count()
    {
        std::lock_guard<std::mutex> g(mutex);
        return paths.size();
    }
};

} // namespace nurbtest

#endif
