// Absolute URL parsing and request-path normalisation.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "VaskStatus.h"
#include "VaskURL.h"

namespace
{

// Checks VaskURL with tables of inputs and results. Parse takes an absolute URL and either returns
// a new object, which the test owns, or returns null and puts an error code in rc. NormalizePath
// handles a path alone and writes into a caller's buffer, so its cases run once with ample room
// and once with the smallest size that must suffice. A ParseCase row holds a URL and the four
// parts the getters must give; port -1 is the answer for a scheme without a default port.
struct ParseCase {
    const char* text;
    const char* scheme;
    const char* host;
    int port;
    const char* path;
};

// The scheme keeps its case, but the default port is found regardless of it, so HTTP still gives
// 80. Brackets are dropped from the host, and query and fragment stay in the path. A written port
// 00000 is a real 0, not a request for the default.
const ParseCase kParsed[] = {
    {"http://[::1]:8080/a?b", "http", "::1", 8080, "/a?b"},
    {"http://host", "http", "host", 80, "/"},
    {"HTTP://host/x", "HTTP", "host", 80, "/x"},
    {"https://host:0443/", "https", "host", 443, "/"},
    {"https://host", "https", "host", 443, "/"},
    {"ftp://host/file", "ftp", "host", -1, "/file"},
    {"  http://10.0.0.1:00000/p#frag", "http", "10.0.0.1", 0, "/p#frag"},
    {"http://h:/p", "http", "h", 80, "/p"},    // empty port text: the default applies
    {"http://h?q=1", "http", "h", 80, "?q=1"}, // the path starts right after the authority
    {"http://h:65535", "http", "h", 65535, "/"},
    {"http://h:000000080/", "http", "h", 80, "/"}, // leading zeros do not count
    {"rtsp://[fe80::1%25eth0]/s", "rtsp", "fe80::1%25eth0", -1, "/s"},
};

TEST(VaskURLTest, ParsesSchemeHostPortAndPath)
{
    for (const ParseCase& c : kParsed) {
        SCOPED_TRACE(c.text);
        int rc = -1;
        std::unique_ptr<VaskURL> url(VaskURL::Parse(c.text, &rc));
        ASSERT_NE(url, nullptr);
        EXPECT_EQ(rc, VASK_OK);
        EXPECT_STREQ(url->GetScheme(), c.scheme);
        EXPECT_STREQ(url->GetHost(), c.host);
        EXPECT_EQ(url->GetPort(), c.port);
        EXPECT_STREQ(url->GetPath(), c.path);
    }
}

TEST(VaskURLTest, RefusesMalformedUrls)
{
    // The count of digits alone is not what refuses a port: 000000080 is accepted above with as
    // many digits as 123456789.
    const char* const refused[] = {
        "http://h:123456789/", // nine digits
        "http://h:99999/",
        "http://h:65536/", // one above the largest port
        "http://h:-1/",
        "http://h:8x/",
        "http:///path", // empty host
        "http://:80/",
        "http://",
        "://host/", // empty scheme
        "host/path",
        "http://[::1/",   // no closing bracket
        "http://[]:80/",  // empty bracketed host
        "http://[::1]x/", // junk after the bracket
        "",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        int rc = 0;
        EXPECT_EQ(VaskURL::Parse(text, &rc), nullptr);
        EXPECT_EQ(rc, VASK_ERR_INVALID);
    }
    int rc = 0;
    EXPECT_EQ(VaskURL::Parse(nullptr, &rc), nullptr);
    EXPECT_EQ(rc, VASK_ERR_INVALID);
    EXPECT_EQ(VaskURL::Parse("http://h:99999/", nullptr), nullptr); // no result pointer needed
}

TEST(VaskURLTest, RelativeUrlsAreNotSupported)
{
    int rc = 0;
    // Both texts are well formed, so this overload's code differs from the VASK_ERR_INVALID of
    // malformed input.
    EXPECT_EQ(VaskURL::Parse("http://h/", "a/b", &rc), nullptr);
    EXPECT_EQ(rc, VASK_ERR_NOT_SUPPORTED);
}

struct NormalizeCase {
    const char* path;
    const char* expected;
};

// A ".." removes the segment before it, and one with nothing left to remove is kept: /a/../../b
// loses a, keeps the second ".." and gives /../b. A relative path stays relative and may end up
// empty, as a/.. does.
const NormalizeCase kNormalized[] = {
    {"/", "/"},
    {"//", "/"},
    {"///a//b", "/a/b"},
    {"/a/b/", "/a/b/"},
    {"a/./b/../c/", "a/c/"},
    {"/a/./b/../c/", "/a/c/"},
    {"/../a", "/../a"},
    {"/a/../../b", "/../b"},
    {"/a/b/../../..", "/.."},
    {"/a/b/../../../", "/../"},
    {"/../../a", "/../../a"},
    {"/.", "/"},
    {"/a/..", "/"},
    {"/a/../", "/"},
    {"a/..", ""},
    {"", ""},
    {"./a", "a"},
    {"/a/b/..", "/a"},
    {"/a/..b/c", "/a/..b/c"}, // only a whole ".." segment goes back
    {"/a/.../c", "/a/.../c"},
};

TEST(VaskURLTest, NormalizesPaths)
{
    for (const NormalizeCase& c : kNormalized) {
        SCOPED_TRACE(c.path);
        char out[64];
        EXPECT_EQ(VaskURL::NormalizePath(c.path, out, sizeof out), VASK_OK);
        EXPECT_STREQ(out, c.expected);
        // The input's length plus one always holds the result.
        std::string exact(strlen(c.path) + 1, 'x');
        // The string starts out full of 'x', so the terminator has to come from the call. For the
        // empty path the size is 1, room for the terminator alone.
        EXPECT_EQ(VaskURL::NormalizePath(c.path, &exact[0], static_cast<long>(exact.size())), VASK_OK);
        EXPECT_STREQ(exact.c_str(), c.expected);
    }
}

TEST(VaskURLTest, NormalizeReportsCutsAndLimits)
{
    char out[8];
    // Seven characters and the terminator fill the 8 bytes: a cut result is still a terminated
    // string.
    EXPECT_EQ(VaskURL::NormalizePath("/abcdefghij", out, sizeof out), VASK_ERR_BUFFER_TOO_SMALL);
    EXPECT_STREQ(out, "/abcdef");

    strcpy(out, "junk");
    // The junk copied in before shows that a null path still empties a usable buffer.
    EXPECT_EQ(VaskURL::NormalizePath(nullptr, out, sizeof out), VASK_ERR_INVALID);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(VaskURL::NormalizePath("/a", nullptr, 8), VASK_ERR_INVALID);
    EXPECT_EQ(VaskURL::NormalizePath("/a", out, 0), VASK_ERR_INVALID);

    // 1024 segments are taken, 1025 refused; repeated slashes do not count as segments.
    std::string path;
    for (int i = 0; i < 1024; ++i) {
        path += "/x";
    }
    std::string big(path.size() + 1, '\0');
    EXPECT_EQ(VaskURL::NormalizePath(path.c_str(), &big[0], static_cast<long>(big.size())), VASK_OK);
    EXPECT_EQ(std::string(big.c_str()), path);
    std::string slashes = "//////" + path.substr(0, 4) + "///" + path.substr(4);
    EXPECT_EQ(VaskURL::NormalizePath(slashes.c_str(), &big[0], static_cast<long>(big.size())), VASK_OK);
    // A trailing slash after the 1024th segment is enough to pass the limit. Here the output is
    // emptied, whereas a buffer that is too small keeps the cut text.
    path += "/";
    strcpy(out, "junk");
    EXPECT_EQ(VaskURL::NormalizePath(path.c_str(), out, sizeof out), VASK_ERR_FAILURE);
    EXPECT_STREQ(out, "");
}

} // namespace
