// Status lines (parse and write), reason phrases and the response head writer's budget.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "VaskHttpResponse.h"
#include "VaskStatus.h"

namespace
{

// Parts are stored from left to right, so a failure keeps what came before it. "HTTP/1.1 200 "
// stores version and code and then fails for want of a reason phrase; "HTTP/1.1 200" has no blank
// after the code and stores the version alone. A CR in the line leaves nothing stored.
TEST(VaskHttpResponseTest, ParsesStatusLines)
{
    struct Case {
        const char* line;
        int rc;
        int code;
        VaskHttpVersion version;
    };
    // The code must be three digits from 100 to 599. One blank separates the parts: with two, as
    // in "HTTP/1.1  20 X", the second is taken as part of the code and fails, whereas a request
    // line accepts runs of blanks. Signs are refused, so "+20" and "-12" don't pass as
    // three-character numbers.
    const Case cases[] = {
        {"HTTP/1.1 200 OK", VASK_OK, 200, VASK_HTTP_VERSION_1_1},
        {"HTTP/1.0 404 Not Found", VASK_OK, 404, VASK_HTTP_VERSION_1_0},
        {"HTTP/1.1\t100\tContinue", VASK_OK, 100, VASK_HTTP_VERSION_1_1},
        {"HTTP/1.1 599 x", VASK_OK, 599, VASK_HTTP_VERSION_1_1},
        {"HTTP/1.1 200 ", VASK_ERR_MALFORMED, 200, VASK_HTTP_VERSION_1_1}, // no reason phrase
        {"HTTP/1.1 200", VASK_ERR_MALFORMED, -1, VASK_HTTP_VERSION_1_1},
        {"HTTP/1.1 2000 OK", VASK_ERR_MALFORMED, -1, VASK_HTTP_VERSION_1_1},
        {"HTTP/1.1 20 OK", VASK_ERR_MALFORMED, -1, VASK_HTTP_VERSION_1_1},
        {"HTTP/1.1 000 X", VASK_ERR_MALFORMED, -1, VASK_HTTP_VERSION_1_1},
        {"HTTP/1.1 -12 X", VASK_ERR_MALFORMED, -1, VASK_HTTP_VERSION_1_1},
        {"HTTP/1.1 +20 X", VASK_ERR_MALFORMED, -1, VASK_HTTP_VERSION_1_1},
        {"HTTP/1.1  20 X", VASK_ERR_MALFORMED, -1, VASK_HTTP_VERSION_1_1},
        {"HTTP/1.1 099 X", VASK_ERR_MALFORMED, -1, VASK_HTTP_VERSION_1_1},
        {"HTTP/1.1 600 X", VASK_ERR_MALFORMED, -1, VASK_HTTP_VERSION_1_1},
        {"HTTP/1.1 2a0 X", VASK_ERR_MALFORMED, -1, VASK_HTTP_VERSION_1_1},
        {"HTTP/1.1 200 O\rK", VASK_ERR_MALFORMED, -1, VASK_HTTP_VERSION_UNSET},
        {"HTTP/11 200 OK", VASK_ERR_MALFORMED, -1, VASK_HTTP_VERSION_UNSET},
        {"HTTP/1.1", VASK_ERR_MALFORMED, -1, VASK_HTTP_VERSION_UNSET},
        {"", VASK_ERR_MALFORMED, -1, VASK_HTTP_VERSION_UNSET},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        VaskHttpResponse response;
        EXPECT_EQ(response.ParseStatusLine(c.line), c.rc);
        // -1 is the code of a response that has none, so it also shows that a refused code was not
        // stored.
        EXPECT_EQ(response.GetStatusCode(), c.code);
        EXPECT_EQ(response.GetVersion(), c.version);
    }
}

// A code without its own phrase falls back by range: below 200 to "Continue", 2xx and 3xx to "OK",
// 4xx to "Bad Request", and 500 or more to "Internal Server Error". Thus 306 gives "OK" and 410
// gives "Bad Request". The result is never null for these codes, not even for -1 or 1000.
TEST(VaskHttpResponseTest, ReasonPhrases)
{
    struct Case {
        int code;
        const char* phrase;
    };
    const Case cases[] = {
        {-1, "Continue"},
        {100, "Continue"},
        {101, "Switching Protocols"},
        {150, "Continue"},
        {200, "OK"},
        {203, "Non-Authoritative Information"},
        {206, "Partial Content"},
        {207, "OK"},
        {302, "Found"},
        {306, "OK"},
        {307, "Temporary Redirect"},
        {400, "Bad Request"},
        {408, "Request Time-out"},
        {409, "Conflict"},
        {410, "Bad Request"},
        {411, "Length Required"},
        {414, "Request-URI Too Large"},
        {416, "Requested range not satisfiable"},
        {417, "Expectation Failed"},
        {418, "Bad Request"},
        {500, "Internal Server Error"},
        {504, "Gateway Time-out"},
        {505, "HTTP Version not supported"},
        {506, "Internal Server Error"},
        {1000, "Internal Server Error"},
    };
    for (const Case& c : cases) {
        VaskHttpResponse response;
        // The setter takes any of these values as they are, including ones that ParseStatusLine
        // would refuse, so the phrase lookup has to cope with codes outside 100 to 599.
        response.SetStatusCode(c.code);
        EXPECT_STREQ(response.getReasonPhraseString(), c.phrase) << c.code;
    }
}

TEST(VaskHttpResponseTest, BuildsHeads)
{
    VaskHttpResponse response;
    // 410 has no phrase of its own, so the written line carries the fallback for 4xx while keeping
    // the number 410. No version is set, and HTTP/1.1 is written.
    response.SetStatusCode(410);
    ASSERT_EQ(response.SetHeader("Connection", "close"), VASK_OK);
    ASSERT_EQ(response.SetContentLengthHeader(0), VASK_OK);
    char buffer[256];
    ASSERT_EQ(response.BuildHeader(buffer, sizeof buffer), VASK_OK);
    EXPECT_STREQ(buffer, "HTTP/1.1 410 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");

    response.SetVersion(VASK_HTTP_VERSION_1_0);
    response.SetStatusCode(306);
    ASSERT_EQ(response.BuildHeader(buffer, sizeof buffer), VASK_OK);
    // 17 is the length of the whole start line with its CR LF: 8 + 1 + 3 + 1 + 2 + 2.
    EXPECT_EQ(strncmp(buffer, "HTTP/1.0 306 OK\r\n", 17), 0);
}

TEST(VaskHttpResponseTest, BudgetCountsRealLengths)
{
    // Codes of any width are counted as written: a four-digit code needs one byte more.
    for (int code : {200, 1000, -1, 2147483647}) {
        SCOPED_TRACE(code);
        VaskHttpResponse response;
        response.SetStatusCode(code);
        ASSERT_EQ(response.SetHeader("Server", "test"), VASK_OK);
        char reference[256];
        ASSERT_EQ(response.BuildHeader(reference, sizeof reference), VASK_OK);
        const int exact = static_cast<int>(strlen(reference)) + 1;
        char buffer[256];
        memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(response.BuildHeader(buffer, exact), VASK_OK);
        EXPECT_STREQ(buffer, reference);
        EXPECT_EQ(buffer[exact], 'x');
        memset(buffer, 'x', sizeof buffer);
        // One byte less than needed must fail. The byte just past the smaller size still holds its
        // 'x', so the limit also holds on the failing path.
        EXPECT_EQ(response.BuildHeader(buffer, exact - 1), VASK_ERR_BUFFER_TOO_SMALL);
        EXPECT_EQ(buffer[exact - 1], 'x'); // nothing past the buffer
        // A start line that does not fit writes nothing at all.
        const int lineLength = static_cast<int>(strstr(reference, "\r\n") - reference) + 2;
        memset(buffer, 'x', sizeof buffer);
        // lineLength covers the start line and its CR LF but not the NUL, 17 for code 200. The
        // line alone would fill the buffer, and this counts as not fitting: the terminator is part
        // of the budget.
        EXPECT_EQ(response.BuildHeader(buffer, lineLength), VASK_ERR_BUFFER_TOO_SMALL);
        EXPECT_EQ(buffer[0], 'x');
    }
}

TEST(VaskHttpResponseTest, InitializeClearsEverything)
{
    VaskHttpResponse response;
    ASSERT_EQ(response.ParseStatusLine("HTTP/1.0 500 Oops"), VASK_OK);
    ASSERT_EQ(response.SetHeader("A", "1"), VASK_OK);
    // Protection makes no difference here: Initialize without arguments drops protected fields
    // too, unlike Initialize(false) on a request. The code goes back to -1 and the version to
    // UNSET.
    response.SetHeaderProtection();
    ASSERT_EQ(response.Initialize(), VASK_OK);
    EXPECT_EQ(response.GetStatusCode(), -1);
    EXPECT_EQ(response.GetVersion(), VASK_HTTP_VERSION_UNSET);
    EXPECT_EQ(response.Size(), 0u);
}

} // namespace
