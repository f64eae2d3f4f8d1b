// Request targets split into normalised path and query, the method table, the address and
// access records, and the replaceable access control, without sockets.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "NurbHttpServerConnection.h"
#include "PirlTestWait.h"
#include "VaskAddress.h"
#include "VaskHttpAccessInfo.h"
#include "VaskHttpNacAdaptor.h"
#include "VaskStatus.h"

namespace
{

// The climb check looks at the path both as sent and decoded, but the caller gets the normalised
// path with its escapes untouched. The target is split at the first '?', so "/a?b?c" gives the
// query "b?c", and an empty query is reported as none.
TEST(NurbHttpServerConnectionTest, ParseRequestURITable)
{
    struct Case {
        const char* uri;
        int result;
        const char* path;  // null: none
        const char* query; // null: none
    };
    const Case cases[] = {
        {"/", 0, "/", nullptr},
        {"/a/../b?x=1", 0, "/b", "x=1"},
        {"/a/b?", 0, "/a/b", nullptr},
        {"//a//./b/", 0, "/a/b/", nullptr},
        {"/a?b?c", 0, "/a", "b?c"},
        {"/a/..", 0, "/", nullptr},
        {"/a%2Fb", 0, "/a%2Fb", nullptr},           // handed on undecoded
        {"/a/%2e%2e/b", 0, "/a/%2e%2e/b", nullptr}, // decoded "/a/../b" stays inside
        {"/%zz/%2", 0, "/%zz/%2", nullptr},         // broken escapes are plain text
        {"/..?x", VASK_ERR_MALFORMED, nullptr, nullptr},
        {"/q?/../..", 0, "/q", "/../.."}, // the query is not a path
        {"http://host", 0, "/", nullptr},
        {"HTTP://host:8080/a/./b?q=2", 0, "/a/b", "q=2"},
        {"https://host/x", 0, "/x", nullptr},
        {"http://host?k=v", 0, "/", "k=v"}, // the authority ends at '?'
        {"http://host/../x", VASK_ERR_MALFORMED, nullptr, nullptr},
        {"*", VASK_ERR_MALFORMED, nullptr, nullptr},
        {"a/b", VASK_ERR_MALFORMED, nullptr, nullptr},
        {"", VASK_ERR_MALFORMED, nullptr, nullptr},
        {"ftp://host/x", VASK_ERR_MALFORMED, nullptr, nullptr},
        {"/../x", VASK_ERR_MALFORMED, nullptr, nullptr},
        {"/..", VASK_ERR_MALFORMED, nullptr, nullptr},
        {"/a/../../x", VASK_ERR_MALFORMED, nullptr, nullptr},
        {"/a/%2e%2e/%2e%2e/x", VASK_ERR_MALFORMED, nullptr, nullptr},
        {"/%2E%2E/x", VASK_ERR_MALFORMED, nullptr, nullptr},
        {"/a/..%2f..%2fx", VASK_ERR_MALFORMED, nullptr, nullptr},
        {"/%2e%2e", VASK_ERR_MALFORMED, nullptr, nullptr},
        // Normalised as sent these stay inside ("/" and "/x"); only their decoded form climbs.
        {"/%2e%2e/..", VASK_ERR_MALFORMED, nullptr, nullptr},
        {"/%2e%2e/../x", VASK_ERR_MALFORMED, nullptr, nullptr},
        // Normalised as sent this is "/%2f../c", which a handler decodes to "//../c".
        {"/a%2fb/../%2f../c", VASK_ERR_MALFORMED, nullptr, nullptr},
        {"/a%2fb/../c", 0, "/c", nullptr},
        {"/a%00", VASK_ERR_MALFORMED, nullptr, nullptr},
        {"/%00/x", VASK_ERR_MALFORMED, nullptr, nullptr},
        {"/a?%00", 0, "/a", "%00"},       // only the path is checked
        {"/..a/b", 0, "/..a/b", nullptr}, // not a ".." segment
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.uri);
        // Neither null nor a real address: a null found after the call proves that the parser
        // wrote it, also when it failed. The deletes below depend on this, since freeing the start
        // value would crash.
        char* path = reinterpret_cast<char*>(1);
        char* query = reinterpret_cast<char*>(1);
        EXPECT_EQ(k.result, NurbHttpServerConnection::parseRequestURI(k.uri, &path, &query));
        if (k.path == nullptr) {
            EXPECT_EQ(nullptr, path);
        } else {
            ASSERT_NE(nullptr, path);
            EXPECT_STREQ(k.path, path);
        }
        if (k.query == nullptr) {
            EXPECT_EQ(nullptr, query);
        } else {
            ASSERT_NE(nullptr, query);
            EXPECT_STREQ(k.query, query);
        }
        // The parser hands over both strings as arrays that the caller must free. Deleting null
        // does nothing, so failed rows need no branch.
        delete[] path;
        delete[] query;
    }
    char* path = nullptr;
    char* query = nullptr;
    // A null target counts as malformed input, just like an empty one, whereas a missing place for
    // the result is the caller's mistake and has a different code.
    EXPECT_EQ(VASK_ERR_MALFORMED, NurbHttpServerConnection::parseRequestURI(nullptr, &path, &query));
    EXPECT_EQ(VASK_ERR_INVALID, NurbHttpServerConnection::parseRequestURI("/", nullptr, &query));
}

// More segments than the normaliser takes: refused, not handed on half-normalised.
TEST(NurbHttpServerConnectionTest, TooManySegmentsAreMalformed)
{
    // All 1100 segments are plain names that stay inside the root, so only their number can be the
    // reason for the refusal.
    std::string uri;
    for (int i = 0; i < 1100; ++i)
        uri += "/s";
    char* path = nullptr;
    char* query = nullptr;
    EXPECT_EQ(VASK_ERR_MALFORMED, NurbHttpServerConnection::parseRequestURI(uri.c_str(), &path, &query));
    EXPECT_EQ(nullptr, path);
}

// Names are matched whole and ignoring case: "get" is 1, but "GETX" falls to 8 like any unknown,
// empty or null name. The types are written as numbers, so a changed enumerator value fails here.
TEST(NurbHttpServerConnectionTest, MethodTable)
{
    struct Case {
        const char* method;
        int type;
    };
    const Case cases[] = {
        {"OPTIONS", 0}, {"GET", 1},    {"get", 1},  {"HEAD", 2},   {"POST", 3},
        {"M-POST", 3},  {"m-Post", 3}, {"PUT", 4},  {"DELETE", 5}, {"TRACE", 6},
        {"CONNECT", 7}, {"NOTIFY", 8}, {"GETX", 8}, {"", 8},       {nullptr, 8},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.type, NurbHttpServerConnection::methodTypeOf(k.method)) << (k.method ? k.method : "null");
    }
}

// A connection that has no request or socket yet must answer its getters with null, -1 or false,
// and its actions with an error code, instead of reaching through an unset pointer.
TEST(NurbHttpServerConnectionTest, UnboundConnectionIsHarmless)
{
    NurbHttpServerConnection c;
    EXPECT_EQ(NurbHttpServerConnection::METHOD_OTHER, c.GetRequestMethodType());
    EXPECT_EQ(nullptr, c.GetRequestMethod());
    EXPECT_EQ(nullptr, c.GetRequestPath());
    EXPECT_EQ(nullptr, c.GetAccessInfo());
    EXPECT_EQ(-1, c.GetContentLength());
    EXPECT_FALSE(c.HasMoreEntityBody());
    EXPECT_EQ(VASK_ERR_STATE, c.SendResponseHeader());
    EXPECT_EQ(VASK_ERR_STATE, c.getRequestInformations());
    sockaddr_in a{};
    EXPECT_EQ(VASK_ERR_PEER_CLOSED, c.GetLocalAddress(&a));
    // The address object exists even without a client, so it may be used without a null check; it
    // is merely empty, with port -1.
    EXPECT_EQ(-1, c.GetClientAddress()->GetPort());
}

TEST(VaskAddressTest, TextAndPort)
{
    VaskAddress a;
    EXPECT_EQ(nullptr, a.GetIpAddress());
    EXPECT_EQ(-1, a.GetPort());
    // The longest dotted IPv4 text, 15 characters. The 16 characters tried next do not fit, and
    // the refusal leaves the earlier text in place.
    EXPECT_EQ(0, a.SetIpAddress("255.255.255.255"));
    EXPECT_STREQ("255.255.255.255", a.GetIpAddress());
    EXPECT_EQ(VASK_ERR_INVALID, a.SetIpAddress("1234567890123456"));
    EXPECT_STREQ("255.255.255.255", a.GetIpAddress()) << "kept";

    sockaddr_in s{};
    s.sin_family = AF_INET;
    // The socket address holds the port in network byte order; GetPort is expected to give it back
    // in host order as 8080.
    s.sin_port = htons(8080);
    inet_pton(AF_INET, "10.1.2.3", &s.sin_addr);
    EXPECT_EQ(0, a.SetFromSockAddr(s));
    EXPECT_STREQ("10.1.2.3", a.GetIpAddress());
    EXPECT_EQ(8080, a.GetPort());

    VaskAddress b;
    EXPECT_EQ(0, b.CopyFrom(a));
    EXPECT_STREQ("10.1.2.3", b.GetIpAddress());
    // Compares the pointers, not the texts: the copy must have storage of its own, or a later
    // change to a would show in b.
    EXPECT_NE(a.GetIpAddress(), b.GetIpAddress());
    EXPECT_EQ(8080, b.GetPort());
    b.Clear();
    EXPECT_EQ(nullptr, b.GetIpAddress());
    EXPECT_EQ(-1, b.GetPort());
    // Null is a valid argument that removes the text, not an error.
    EXPECT_EQ(0, a.SetIpAddress(nullptr));
    EXPECT_EQ(nullptr, a.GetIpAddress());
}

TEST(VaskHttpAccessInfoTest, StartsEmpty)
{
    VaskHttpRequest request;
    VaskHttpResponse response;
    VaskAddress client, local;
    // The record hands back the very objects it was given, so they have to outlive it.
    VaskHttpAccessInfo info(&request, &response, &client, &local);
    EXPECT_EQ(&request, info.GetRequest());
    EXPECT_EQ(&response, info.GetResponse());
    EXPECT_EQ(&client, info.GetClientAddress());
    EXPECT_EQ(&local, info.GetLocalAddress());
    // Without a MAC the string is empty rather than null, and setting null later leads back to the
    // same empty state.
    EXPECT_FALSE(info.GetMacAddress().IsNull());
    EXPECT_EQ(0u, info.GetMacAddress().Length());
    EXPECT_FALSE(info.IsResponseSent());
    // Stands for no limit on the dropped body; 0 would be a limit.
    EXPECT_EQ(-1, info.GetBodyDropLimit());
    EXPECT_EQ(0, info.SetMacAddress("02:00:00:00:00:01"));
    EXPECT_STREQ("02:00:00:00:00:01", info.GetMacAddress().CStr());
    EXPECT_EQ(0, info.SetMacAddress(nullptr));
    EXPECT_EQ(0u, info.GetMacAddress().Length());
}

// Counts the checks that have finished in calls and those still running in inside, so a test can
// tell whether a replaced access control is still in use.
class CountingNac : public VaskHttpNac
{
  public:
    explicit CountingNac(int result) : result_(result) {}
    int CheckAccess(VaskHttpAccessInfo&) override
    {
        inside++;
        // Keeps each check open for a moment, so that the replacement is likely to arrive while
        // one is running.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Counted before inside goes down: once inside reads 0, no finished check is missing from
        // calls.
        calls++;
        inside--;
        return result_;
    }
    std::atomic<int> calls{0};
    std::atomic<int> inside{0};

  private:
    int result_;
};

// Checks from several threads while the inner access control is replaced: each check goes to
// the old or the new one, and once SetHttpNac returned no check runs on the old one.
TEST(VaskHttpNacAdaptorTest, ReplacedWhileChecksRun)
{
    VaskHttpRequest request;
    VaskHttpResponse response;
    VaskAddress client, local;
    VaskHttpNacAdaptor adaptor;
    {
        VaskHttpAccessInfo info(&request, &response, &client, &local);
        EXPECT_EQ(VASK_ACCESS_ALLOWED, adaptor.CheckAccess(info)) << "none inside";
    }
    // The two return different codes that are both valid, so any third value seen by a thread is
    // an error of the adaptor.
    CountingNac first(VASK_ACCESS_ALLOWED), second(VASK_ERR_ACCESS_DENIED);
    adaptor.SetHttpNac(&first);
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            while (!stop.load()) {
                // Each check has its own record because CheckAccess may change it. The request,
                // response and addresses are shared by the threads, which works here because
                // CountingNac does not touch them.
                VaskHttpAccessInfo info(&request, &response, &client, &local);
                int r = adaptor.CheckAccess(info);
                if (r != VASK_ACCESS_ALLOWED && r != VASK_ERR_ACCESS_DENIED)
                    bad++;
                // Outside the adaptor's mutex for a moment: a mutex is not fair, and checks
                // back to back could keep SetHttpNac waiting for a long time.
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });
    }
    // Makes sure that the threads are really checking through first before it is replaced;
    // otherwise the test could pass without any overlap.
    EXPECT_TRUE(PirlWaitUntil([&] { return first.calls.load() > 10; }, 5000));
    adaptor.SetHttpNac(&second);
    // SetHttpNac has to wait for a check that is still running on the old access control. Only
    // then may a caller destroy that object after the call.
    EXPECT_EQ(0, first.inside.load());
    // Taken right after the replacement and compared again at the end, when more than ten checks
    // have gone to second: a single late call to first would change it.
    int firstCalls = first.calls.load();
    EXPECT_TRUE(PirlWaitUntil([&] { return second.calls.load() > 10; }, 5000));
    // The threads use the locals by reference and must be joined before those go away; destroying
    // a std::thread that is still joinable would also end the program.
    stop = true;
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(firstCalls, first.calls.load());
    EXPECT_EQ(0, bad.load());
}

} // namespace
