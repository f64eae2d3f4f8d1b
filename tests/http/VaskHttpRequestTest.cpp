// Request lines (parse and write), version tokens and the request head writer's budget.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "VaskHttpRequest.h"
#include "VaskStatus.h"

namespace
{

// Each row gives the result code plus the state left in the request, because a failed parse keeps
// what it had read so far. "GET / HTTP/1.1 extra" leaves method GET and URI "/" with the version
// unset, while "GET /" leaves just the method, since no blank ends the URI. A CR or LF anywhere in
// the line leaves nothing at all, so that check has to come before any field is stored.
TEST(VaskHttpRequestTest, ParsesRequestLines)
{
    // These four strings sit on both sides of the length limits: 32 characters for a method and
    // 2048 for a URI, whose leading "/" counts, so "/" plus 2047 is the longest one accepted.
    const std::string method32(32, 'M');
    const std::string method33(33, 'M');
    const std::string uri2048 = "/" + std::string(2047, 'u');
    const std::string uri2049 = uri2048 + "u";
    // The line is a std::string because some rows join pieces at run time. The method and uri
    // pointers borrow from the strings above, which therefore must outlive the table.
    struct Case {
        std::string line;
        int rc;
        const char* method;
        const char* uri;
        VaskHttpVersion version;
    };
    const Case cases[] = {
        {"GET /index.html HTTP/1.1", VASK_OK, "GET", "/index.html", VASK_HTTP_VERSION_1_1},
        {"M-SEARCH * HTTP/1.1", VASK_OK, "M-SEARCH", "*", VASK_HTTP_VERSION_1_1},
        {"NOTIFY\t \t/cb \tHTTP/1.0", VASK_OK, "NOTIFY", "/cb", VASK_HTTP_VERSION_1_0},
        {"GET / HTTP/1.2", VASK_OK, "GET", "/", VASK_HTTP_VERSION_OTHER},
        {"GET / HTTP/2.0", VASK_OK, "GET", "/", VASK_HTTP_VERSION_OTHER},
        {"GET / HTTP/0.9", VASK_OK, "GET", "/", VASK_HTTP_VERSION_UNSET},
        {method32 + " / HTTP/1.1", VASK_OK, method32.c_str(), "/", VASK_HTTP_VERSION_1_1},
        {"GET " + uri2048 + " HTTP/1.1", VASK_OK, "GET", uri2048.c_str(), VASK_HTTP_VERSION_1_1},
        {method33 + " / HTTP/1.1", VASK_ERR_MALFORMED, nullptr, nullptr, VASK_HTTP_VERSION_UNSET},
        {"GET " + uri2049 + " HTTP/1.1", VASK_ERR_MALFORMED, "GET", nullptr, VASK_HTTP_VERSION_UNSET},
        {"GET / HTTP/1.1 extra", VASK_ERR_MALFORMED, "GET", "/", VASK_HTTP_VERSION_UNSET},
        {"GET / HTTP/1.1 ", VASK_ERR_MALFORMED, "GET", "/", VASK_HTTP_VERSION_UNSET},
        {"GET /", VASK_ERR_MALFORMED, "GET", nullptr, VASK_HTTP_VERSION_UNSET},
        {"GET / ", VASK_ERR_MALFORMED, "GET", "/", VASK_HTTP_VERSION_UNSET},
        {"GET", VASK_ERR_MALFORMED, nullptr, nullptr, VASK_HTTP_VERSION_UNSET},
        {" GET / HTTP/1.1", VASK_ERR_MALFORMED, nullptr, nullptr, VASK_HTTP_VERSION_UNSET},
        {"GET / HTTP/11", VASK_ERR_MALFORMED, "GET", "/", VASK_HTTP_VERSION_UNSET},
        {"GET / HTTP/1.", VASK_ERR_MALFORMED, "GET", "/", VASK_HTTP_VERSION_UNSET},
        {"GET / HTTP/.1", VASK_ERR_MALFORMED, "GET", "/", VASK_HTTP_VERSION_UNSET},
        {"GET / http/1.1", VASK_ERR_MALFORMED, "GET", "/", VASK_HTTP_VERSION_UNSET},
        {"GET / HTTP/1.x", VASK_ERR_MALFORMED, "GET", "/", VASK_HTTP_VERSION_UNSET},
        {"GET /a\rb HTTP/1.1", VASK_ERR_MALFORMED, nullptr, nullptr, VASK_HTTP_VERSION_UNSET},
        {"GET /a\nb HTTP/1.1", VASK_ERR_MALFORMED, nullptr, nullptr, VASK_HTTP_VERSION_UNSET},
        {"", VASK_ERR_MALFORMED, nullptr, nullptr, VASK_HTTP_VERSION_UNSET},
    };
    for (const Case& c : cases) {
        // Cut to 60 characters so that a failing row with a 2048-character URI doesn't flood the
        // log.
        SCOPED_TRACE(c.line.substr(0, 60));
        VaskHttpRequest request;
        EXPECT_EQ(request.ParseRequestLine(c.line.c_str()), c.rc);
        // EXPECT_STREQ accepts null pointers and treats two nulls as equal, so nullptr in the
        // table means the getter must return null, not an empty string.
        EXPECT_STREQ(request.GetMethod(), c.method);
        EXPECT_STREQ(request.GetURI(), c.uri);
        EXPECT_EQ(request.GetVersion(), c.version);
    }
    // A NUL inside the counted line is malformed.
    VaskHttpRequest request;
    // The array holds 17 characters plus its terminator. The length is passed explicitly because
    // the one-argument call could not tell where a line with an inner NUL ends.
    const char withNul[] = "GET /a\0b HTTP/1.1";
    EXPECT_EQ(request.ParseRequestLine(withNul, sizeof withNul - 1), VASK_ERR_MALFORMED);
    // Each parse starts from nothing.
    ASSERT_EQ(request.ParseRequestLine("GET /x HTTP/1.1"), VASK_OK);
    // "BAD" has no blank, so no method is stored. The GET of the successful parse before it must
    // be gone too, or a reused request would mix two lines.
    EXPECT_EQ(request.ParseRequestLine("BAD"), VASK_ERR_MALFORMED);
    EXPECT_EQ(request.GetMethod(), nullptr);
}

// The numbers are compared by value, not as text: "001.001" is 1.1, while "1.10" has minor version
// ten and becomes OTHER. A well-formed 0.9 succeeds but gives UNSET, so VASK_OK alone doesn't mean
// that a usable version was stored.
TEST(VaskHttpRequestTest, VersionTokens)
{
    struct Case {
        const char* token;
        int rc;
        VaskHttpVersion version;
    };
    const Case cases[] = {
        {"HTTP/1.0", VASK_OK, VASK_HTTP_VERSION_1_0},
        {"HTTP/1.1", VASK_OK, VASK_HTTP_VERSION_1_1},
        {"HTTP/1.2", VASK_OK, VASK_HTTP_VERSION_OTHER},
        {"HTTP/1.10", VASK_OK, VASK_HTTP_VERSION_OTHER},
        {"HTTP/2.0", VASK_OK, VASK_HTTP_VERSION_OTHER},
        {"HTTP/0.9", VASK_OK, VASK_HTTP_VERSION_UNSET},
        {"HTTP/001.001", VASK_OK, VASK_HTTP_VERSION_1_1},
        {"HTTP/10", VASK_ERR_MALFORMED, VASK_HTTP_VERSION_1_1},
        {"HTTP/1", VASK_ERR_MALFORMED, VASK_HTTP_VERSION_1_1},
        {"HTTPS/1.1", VASK_ERR_MALFORMED, VASK_HTTP_VERSION_1_1},
        {"HTTP/1.1.1", VASK_ERR_MALFORMED, VASK_HTTP_VERSION_1_1},
        {"HTTP/99999999999.1", VASK_ERR_MALFORMED, VASK_HTTP_VERSION_1_1},
    };
    for (const Case& c : cases) {
        VaskHttpRequest request;
        // A known version is set first so that the malformed rows can prove that a failed parse
        // leaves it alone. From a fresh request they would show UNSET, which is also the result of
        // a valid "HTTP/0.9".
        request.SetVersion(VASK_HTTP_VERSION_1_1);
        EXPECT_EQ(request.parseHttpVersion(c.token, strlen(c.token)), c.rc) << c.token;
        EXPECT_EQ(request.GetVersion(), c.version) << c.token;
    }
    VaskHttpRequest request;
    EXPECT_EQ(request.parseHttpVersion("HTTP/1.1 trailing", 8), VASK_OK); // only the counted part
}

// One request is used throughout, so each call also meets the state left by the one before. The
// limits match those of the parser: 32 characters for the method, 2048 for the URI.
TEST(VaskHttpRequestTest, SettersRefuseWhatWouldBreakTheLine)
{
    VaskHttpRequest request;
    EXPECT_EQ(request.SetMethod(std::string(32, 'M').c_str()), VASK_OK);
    EXPECT_EQ(request.SetMethod(std::string(33, 'M').c_str()), VASK_ERR_INVALID);
    EXPECT_EQ(request.GetMethod(), nullptr); // the old method is gone
    EXPECT_EQ(request.SetURI(("/" + std::string(2047, 'u')).c_str()), VASK_OK);
    EXPECT_EQ(request.SetURI(("/" + std::string(2048, 'u')).c_str()), VASK_ERR_INVALID);
    // A CR LF inside the URI would end the request line early and turn the rest into a header
    // field of its own, so the setter refuses it. A lone LF is refused as well.
    EXPECT_EQ(request.SetURI("/a\r\nX-Injected: 1"), VASK_ERR_INVALID);
    EXPECT_EQ(request.SetURI("/a\nb"), VASK_ERR_INVALID);
    // Blanks separate the parts of a request line, so a space or tab in the method would move the
    // boundary between method and URI. The URI setter does take a space, as the call below shows.
    EXPECT_EQ(request.SetMethod("GE T"), VASK_ERR_INVALID);
    EXPECT_EQ(request.SetMethod("GET\t"), VASK_ERR_INVALID);
    EXPECT_EQ(request.SetURI("/with space"), VASK_OK);
    // Null is a valid argument that clears the URI, which is why it returns VASK_OK.
    EXPECT_EQ(request.SetURI(nullptr), VASK_OK);
    EXPECT_EQ(request.GetURI(), nullptr);
}

TEST(VaskHttpRequestTest, BuildsHeads)
{
    VaskHttpRequest request;
    char buffer[256];
    // The method and URI have no defaults and must be set before building. The version may stay
    // unset, and the head then says HTTP/1.1.
    EXPECT_EQ(request.BuildHeader(buffer, sizeof buffer), VASK_ERR_INVALID); // no method or URI
    ASSERT_EQ(request.SetMethod("GET"), VASK_OK);
    ASSERT_EQ(request.SetURI("/desc.xml"), VASK_OK);
    ASSERT_EQ(request.SetHeader("Host", "10.0.0.1:80"), VASK_OK);
    ASSERT_EQ(request.SetHeader("User-Agent", "UPnP/1.0"), VASK_OK);
    ASSERT_EQ(request.ParseHeader("Pending"), VASK_OK); // a field without value is not written
    const std::string expected =
        "GET /desc.xml HTTP/1.1\r\nHost: 10.0.0.1:80\r\nUser-Agent: UPnP/1.0\r\n\r\n";
    ASSERT_EQ(request.BuildHeader(buffer, sizeof buffer), VASK_OK);
    EXPECT_EQ(std::string(buffer), expected);

    request.SetVersion(VASK_HTTP_VERSION_1_0);
    ASSERT_EQ(request.BuildHeader(buffer, sizeof buffer), VASK_OK);
    // 24 is the length of this start line with its CR LF: 3 + 1 + 9 + 1 + 8 + 2.
    EXPECT_EQ(strncmp(buffer, "GET /desc.xml HTTP/1.0\r\n", 24), 0);
    // OTHER has no text of its own and is written as HTTP/1.1, so the result equals the head built
    // with no version set.
    request.SetVersion(VASK_HTTP_VERSION_OTHER);
    ASSERT_EQ(request.BuildHeader(buffer, sizeof buffer), VASK_OK);
    EXPECT_EQ(std::string(buffer), expected);

    // Exactly the needed size (text and NUL) is enough; one byte less is not.
    const int exact = static_cast<int>(expected.size()) + 1;
    // The head is 67 characters, so the sizes run 68, 67, 66, 65. They take away the room for the
    // NUL and then for the two bytes of the closing CR LF; at 65 the start line and fields alone
    // would fill the buffer.
    for (int size = exact; size >= exact - 3; --size) {
        char small[256];
        memset(small, 'x', sizeof small);
        EXPECT_EQ(request.BuildHeader(small, size), size == exact ? VASK_OK : VASK_ERR_BUFFER_TOO_SMALL)
            << size;
        EXPECT_EQ(small[size], 'x') << size; // nothing past the buffer
        // The buffer was filled with 'x', so a NUL here was written by BuildHeader: when the start
        // line fits but the rest doesn't, the caller still gets a terminated string.
        EXPECT_NE(memchr(small, '\0', static_cast<size_t>(size)), nullptr) << size;
    }
    // A start line that does not fit writes nothing.
    char tiny[10];
    memset(tiny, 'x', sizeof tiny);
    // The start line needs 24 bytes and a NUL, far more than 10. In this case not even a
    // terminator is written, so the buffer must not be read as a string after the error.
    EXPECT_EQ(request.BuildHeader(tiny, sizeof tiny), VASK_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(tiny[0], 'x');
    EXPECT_EQ(request.BuildHeader(tiny, 0), VASK_ERR_BUFFER_TOO_SMALL);
}

// Protection covers the fields present when SetHeaderProtection is called. User-Agent is set
// before it and survives Initialize(false); Host is set after it and is dropped. The request line
// is cleared either way, and Initialize(true) removes protected fields as well.
TEST(VaskHttpRequestTest, InitializeKeepsProtectedFields)
{
    VaskHttpRequest request;
    ASSERT_EQ(request.ParseRequestLine("GET / HTTP/1.0"), VASK_OK);
    ASSERT_EQ(request.SetHeader("User-Agent", "x"), VASK_OK);
    request.SetHeaderProtection();
    ASSERT_EQ(request.SetHeader("Host", "h"), VASK_OK);
    ASSERT_EQ(request.Initialize(false), VASK_OK);
    EXPECT_EQ(request.GetMethod(), nullptr);
    EXPECT_EQ(request.GetURI(), nullptr);
    EXPECT_EQ(request.GetVersion(), VASK_HTTP_VERSION_UNSET);
    EXPECT_STREQ(request.GetHeader("User-Agent"), "x");
    EXPECT_EQ(request.GetHeader("Host"), nullptr);
    ASSERT_EQ(request.Initialize(true), VASK_OK);
    EXPECT_EQ(request.Size(), 0u);
}

} // namespace
