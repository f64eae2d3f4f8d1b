// URL splitting, reference resolution and path normalisation of the UPnP layer, as tables.
#include <gtest/gtest.h>

#include <string>

#include "UpnpStatus.h"
#include "UpnpURL.h"
#include "UpnpURLInternal.h"

namespace
{

// Runs URL and path strings through the parsing, resolving and normalising functions and compares
// the outcome with tables of expected values. parse() and resolve() wrap the calls that return
// allocated strings: each copies host, path and port into a Split and frees the originals, so the
// tests handle plain values only. A Split is filled after a failure too, which lets the tables
// state what a failed call leaves behind. The normalising functions write into a buffer of the
// caller and are called directly.
struct Split {
    int result;
    std::string host;
    std::string path;
    int port;
};

Split parse(const char* url)
{
    // The pointers start out as neither null nor a real address, so the null checks after a
    // failure prove that the call itself wrote both outputs. The port starts at -7 to show whether
    // it was written.
    char* host = reinterpret_cast<char*>(1);
    char* path = reinterpret_cast<char*>(1);
    int port = -7;
    Split s;
    s.result = UpnpParseURL(url, &host, &path, &port);
    if (s.result != 0) {
        EXPECT_EQ(nullptr, host);
        EXPECT_EQ(nullptr, path);
    }
    // A null pointer cannot be turned into a std::string, and the marker text keeps it distinct
    // from an empty result.
    s.host = host != nullptr ? host : "<null>";
    s.path = path != nullptr ? path : "<null>";
    s.port = port;
    // The caller owns both strings and frees them with the array form; after a failure they are
    // null and deleting them does nothing.
    delete[] host;
    delete[] path;
    return s;
}

// Works like parse(), but a failed resolution leaves the port at -7, where a failed parse has
// already set it to 80.
Split resolve(const char* reference, const char* base)
{
    char* host = reinterpret_cast<char*>(1);
    char* path = reinterpret_cast<char*>(1);
    int port = -7;
    Split s;
    s.result = UpnpResolveRelativeURL(reference, base, &host, &path, &port);
    if (s.result != 0) {
        EXPECT_EQ(nullptr, host);
        EXPECT_EQ(nullptr, path);
    }
    s.host = host != nullptr ? host : "<null>";
    s.path = path != nullptr ? path : "<null>";
    s.port = port;
    delete[] host;
    delete[] path;
    return s;
}

// Builds a path of n segments without a trailing slash: segments(2) is "/s/s", and 0 gives an
// empty string.
std::string segments(int n)
{
    std::string path;
    for (int i = 0; i < n; ++i) {
        path += "/s";
    }
    return path;
}

// The port is 80 when the colon is missing or no digits follow it. Rows that fail expect 80 as
// well, even for a bad port such as 80a, so the default is in place before the port text is
// judged.
TEST(UpnpURLTest, ParseSplitsHostPortAndPath)
{
    struct Case {
        const char* url;
        int result;
        const char* host;
        const char* path;
        int port;
    } const cases[] = {
        {"http://192.168.0.2:8080/desc.xml", 0, "192.168.0.2", "/desc.xml", 8080},
        {"http://192.168.0.2", 0, "192.168.0.2", "/", 80},
        {"http://192.168.0.2:/desc.xml", 0, "192.168.0.2", "/desc.xml", 80},
        {"http://h:65535", 0, "h", "/", 65535},
        {"http://h/a:8080/b?q#f", 0, "h", "/a:8080/b?q#f", 80}, // a colon after the first slash
        {"anything://h:1/p", 0, "h", "/p", 1},                  // the scheme is not examined
        {"http://[::1]:80/", 6702, "<null>", "<null>", 80},     // no bracketed IPv6
        {"http://h:65536/", 6702, "<null>", "<null>", 80},
        {"http://h:80a/", 6702, "<null>", "<null>", 80},
        {"http://h:-1/", 6702, "<null>", "<null>", 80},
        {"http:/x", 6702, "<null>", "<null>", 80},
        {"no colon at all", 6702, "<null>", "<null>", 80},
        {"://h/", 6702, "<null>", "<null>", 80},
        {"http://", 6702, "<null>", "<null>", 80},
        {"http://:80/", 6702, "<null>", "<null>", 80},
        {"http:///p", 6702, "<null>", "<null>", 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Split s = parse(c.url);
        EXPECT_EQ(c.result, s.result);
        // One side is a std::string, so the text is compared and not the pointers.
        EXPECT_EQ(c.host, s.host);
        EXPECT_EQ(c.path, s.path);
        EXPECT_EQ(c.port, s.port);
    }
    EXPECT_EQ(UPNP_ERR_URL_MALFORMED, parse(nullptr).result);
    // Port texts of up to 1024 digits are read as numbers; longer ones are refused.
    EXPECT_EQ(0, parse(("http://h:" + std::string(1020, '0') + "80/").c_str()).result);
    // 1022 zeros and "80" make exactly 1024 digits, the longest text accepted; the next line has
    // 1025.
    EXPECT_EQ(80, parse(("http://h:" + std::string(1022, '0') + "80/").c_str()).port);
    EXPECT_EQ(6702, parse(("http://h:" + std::string(1023, '0') + "80/").c_str()).result);
}

// A relative path replaces what follows the last slash of the base path: "../c" against
// "/a/b/d.xml" becomes "/a/b/../c" and then "/a/c". A reference with its own host does not inherit
// the base port, so "//other" gets 80 and not 5000.
TEST(UpnpURLTest, ResolvesReferencesAgainstTheBase)
{
    // The base path "/a/b" contributes "/a/", so 1019 characters merge to a path of 1022, which is
    // accepted, and 1020 to 1023, which is refused. Both strings must outlive the table, which
    // stores pointers into them.
    const std::string merged1022 = std::string(1022 - 3, 'x'); // "/a/" + 1019 characters
    const std::string merged1023 = std::string(1023 - 3, 'x');
    struct Case {
        const char* reference;
        const char* base;
        int result;
        const char* host;
        const char* path;
        int port;
    } const cases[] = {
        {"ctl/x", "http://10.0.0.1:5000/a/b.xml", 0, "10.0.0.1", "/a/ctl/x", 5000},
        {"../c", "http://10.0.0.1:5000/a/b/d.xml", 0, "10.0.0.1", "/a/c", 5000},
        {"/x/./y/../z", "http://10.0.0.1:5000/a/b.xml", 0, "10.0.0.1", "/x/z", 5000},
        {"//other:2/p", "http://10.0.0.1:5000/a/b.xml", 0, "other", "/p", 2},
        {"//other", "http://10.0.0.1:5000/a/b.xml", 0, "other", "/", 80},
        {"//other:/p", "http://10.0.0.1:5000/a/b.xml", 0, "other", "/p", 80},
        {"//other:70000/p", "http://10.0.0.1:5000/", 6701, "<null>", "<null>", -7},
        {"//other:1234567890/p", "http://10.0.0.1:5000/", 6701, "<null>", "<null>", -7},
        {"//other:2x/p", "http://10.0.0.1:5000/", 6701, "<null>", "<null>", -7},
        {"?q=1", "http://10.0.0.1/a/b?x", 0, "10.0.0.1", "/a/b?q=1", 80},
        {"?q=1", "http://10.0.0.1/a/b", 0, "10.0.0.1", "/a/b?q=1", 80},
        {"#f", "http://10.0.0.1/a/b#g", 0, "10.0.0.1", "/a/b#f", 80},
        {"http://h:8080/a/./b", "http://10.0.0.1/", 0, "h", "/a/b", 8080},
        {"urn:x", "http://10.0.0.1/a/b.xml", 0, "10.0.0.1", "/a/urn:x", 80}, // no "//": merged
        {"x", "not absolute", 6701, "<null>", "<null>", -7},
        {"x", "", 6701, "<null>", "<null>", -7},
        {"", "http://10.0.0.1/", 6701, "<null>", "<null>", -7},
        {merged1022.c_str(), "http://10.0.0.1/a/b", 0, "10.0.0.1", nullptr, 80},
        {merged1023.c_str(), "http://10.0.0.1/a/b", 6701, "<null>", "<null>", -7},
    };
    for (const Case& c : cases) {
        // References are cut to 40 characters in the failure message because two of them are over
        // a thousand long.
        SCOPED_TRACE(std::string(c.reference).substr(0, 40) + " against " + c.base);
        Split s = resolve(c.reference, c.base);
        EXPECT_EQ(c.result, s.result);
        EXPECT_EQ(c.host, s.host);
        // A null path in the table means that the text is not compared; the row with the longest
        // accepted path uses this.
        if (c.path != nullptr) {
            EXPECT_EQ(c.path, s.path);
        }
        EXPECT_EQ(c.port, s.port);
    }
    EXPECT_EQ(UPNP_ERR_URL_RESOLVE, resolve(nullptr, "http://h/").result);
    EXPECT_EQ(UPNP_ERR_URL_RESOLVE, resolve("x", nullptr).result);
}

// Here 1 means success and -1 failure. A ".." at the root is dropped, so "/a/../../b" gives "/b",
// and a path ending in a dot segment keeps a trailing slash.
TEST(UpnpURLTest, NormalizesDotSegments)
{
    struct Case {
        std::string path;
        int result;
        std::string out;
    } const cases[] = {
        {"/a/b/..", 1, "/a/"},
        {"/..", 1, "/"},
        {"/", 1, "/"},
        {"/a//b", 1, "/a/b"},
        {"/a/./b/.", 1, "/a/b/"},
        {"/a?x/../b", 1, "/a?x/../b"}, // after the query mark ".." stays
        {"/a;p/./b", 1, "/a;p/./b"},
        {"/../../a/b/../../c", 1, "/c"},
        {"/a/../../b", 1, "/b"},
        {segments(126), 1, segments(126)},
        {segments(125) + "/", 1, segments(125) + "/"},
        {segments(126) + "/", -1, ""}, // the trailing empty segment reaches the last entry too
        {segments(127), -1, ""},       // the last table entry would be used
        {segments(128), -1, ""},
        {segments(130) + "/../../..", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 60));
        // The size is just enough for an unchanged path and its terminator. The '#' filling would
        // show up in the comparison if the terminator were not written right after the result.
        std::string out(c.path.size() + 1, '#');
        int result = upnpNormalizeUrlPath(&out[0], c.path.c_str(), static_cast<int>(out.size()));
        EXPECT_EQ(c.result, result);
        // After a failure the buffer's content is left unchecked.
        if (result == 1) {
            EXPECT_EQ(c.out, std::string(out.c_str()));
        }
    }
    // Through resolution a path of 128 segments fails.
    EXPECT_EQ(UPNP_ERR_URL_RESOLVE, resolve(segments(128).c_str(), "http://h/").result);
}

TEST(UpnpURLTest, NormalizePathUsesTheRequestPathRules)
{
    char out[32];
    // Success is 0 here, unlike the 1 of upnpNormalizeUrlPath. The "." disappears and ".." cancels
    // b, leaving "/a/c".
    EXPECT_EQ(0, UpnpNormalizePath(out, "/a/./b/../c", sizeof(out)));
    EXPECT_STREQ("/a/c", out);
    EXPECT_EQ(UPNP_ERR_URL_RESOLVE, UpnpNormalizePath(out, nullptr, sizeof(out)));
    // The size passed, 8, is what limits the result, although the array holds 32.
    EXPECT_EQ(UPNP_ERR_URL_RESOLVE, UpnpNormalizePath(out, "/a/very/long/path/that/does/not/fit", 8));
}

} // namespace
