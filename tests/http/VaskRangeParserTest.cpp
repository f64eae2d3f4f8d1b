// Content-Range and TimeSeekRange.dlna.org response values, npt times in milliseconds and
// the token readers beneath them.
#include <gtest/gtest.h>

#include "VaskRangeParser.h"
#include "VaskStatus.h"

namespace
{

// Feeds tables of header text to the static functions of VaskRangeParser and compares the status
// and the numbers they write. The token readers are checked by the text they return and by the
// position where reading goes on, since the caller continues from that pointer. In the numeric
// results -1 stands for a value that is absent or unreadable and -2 for a '*', so the two can be
// told apart.
TEST(VaskRangeParserTest, NptToMilliSeconds)
{
    struct Case {
        const char* text;
        int64_t ms;
    };
    // The largest row adds 2562047788015 hours = 9223372036854000000 ms, 12 minutes = 720000 ms
    // and 55807 ms, which is exactly INT64_MAX. One millisecond more has to give -1 and not wrap.
    const Case cases[] = {
        {"0", 0},
        {"12", 12000},
        {"1.5", 1500},
        {"1.05", 1050},
        {"1.", 1000},
        {"1.2345", 1234}, // digits after the third are ignored
        {"1:02:03", 3723000},
        {"0:00:00.5", 500},
        {"1:75:80", 1 * 3600000 + 75 * 60000 + 80000}, // not limited to 59 here
        {"2562047788015:12:55.807", INT64_MAX},
        {"2562047788015:12:55.808", -1}, // one millisecond too many
        {"1234567890123456789012345:00:00", -1},
        {"99999999999999999", -1},
        {"now", -1},
        {".5", -1},
        {"", -1},
        {"1:2", -1},
        {"1::3", -1},
        {"1:02:03:04", -1},
        {"1:02:0x", -1},
        {"1.5s", -1},
        {nullptr, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VaskRangeParser::nptToMilliSeconds(c.text), c.ms) << (c.text ? c.text : "(null)");
    }
}

TEST(VaskRangeParserTest, TokenReaders)
{
    VaskString token;
    const char text[] = " \r\n bytes \t 0-9";
    // The match ignores case and skips white space on both sides of the word, line breaks before
    // it included, so the returned position is the '0' of "0-9".
    const char* p = VaskRangeParser::ReadToken(text, "BYTES");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "0-9");
    EXPECT_EQ(VaskRangeParser::ReadToken(text, "npt"), nullptr);

    // With no stop characters the token ends at white space, and the space after it is skipped
    // too.
    p = VaskRangeParser::GetToken("  abc def", nullptr, token);
    EXPECT_EQ(token, "abc");
    EXPECT_STREQ(p, "def");
    // The stop character itself is not consumed: the caller finds the '-' at the returned position
    // and can tell which stop ended the token.
    p = VaskRangeParser::GetToken("12-34", "-/", token);
    EXPECT_EQ(token, "12");
    EXPECT_STREQ(p, "-34");
    p = VaskRangeParser::GetToken("-34", "-/", token); // empty token: the position stays at the stop
    EXPECT_EQ(token, "");
    EXPECT_FALSE(token.IsNull());
    EXPECT_STREQ(p, "-34");

    VaskString first;
    VaskString second;
    VaskString length;
    p = VaskRangeParser::getRangeRespSpecWIL("10 - 20 / 30 rest", first, second, length);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(first, "10");
    EXPECT_EQ(second, "20");
    EXPECT_EQ(length, "30");
    EXPECT_STREQ(p, "rest");
    // Without a hyphen the call fails, and it also clears second, which still held "20" from the
    // call above.
    EXPECT_EQ(VaskRangeParser::getRangeRespSpec("10 20", first, second), nullptr);
    EXPECT_EQ(second, "");
    // A '*' stands for the whole range, so no hyphen is needed and second comes back empty, while
    // the length is still read.
    p = VaskRangeParser::getRangeRespSpecWIL("*/100", first, second, length);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(first, "*");
    EXPECT_EQ(second, "");
    EXPECT_EQ(length, "100");
}

TEST(VaskRangeParserTest, ParseContentRange)
{
    struct Case {
        const char* value;
        int rc;
        int64_t first;
        int64_t last;
        int64_t length;
    };
    // A row that fails gives -1 in all three numbers, even where some parts are readable, as 0 and
    // 99 are in "bytes 0-99/x".
    const Case cases[] = {
        {"bytes 0-99/1000", VASK_OK, 0, 99, 1000},
        {"  BYTES 100-199/200", VASK_OK, 100, 199, 200},
        {"bytes */1000", VASK_OK, -2, -2, 1000},
        {"bytes 0-99/*", VASK_OK, 0, 99, -2},
        {"bytes 0 - 99 / 1000", VASK_OK, 0, 99, 1000},
        {"bytes 0-99", VASK_ERR_FAILURE, -1, -1, -1},
        {"bytes 0-/1000", VASK_ERR_FAILURE, -1, -1, -1},
        {"bytes -99/1000", VASK_ERR_FAILURE, -1, -1, -1},
        {"bytes 0-99/x", VASK_ERR_FAILURE, -1, -1, -1},
        {"bytes 0-9x/100", VASK_ERR_FAILURE, -1, -1, -1},
        {"bytes 0-99999999999999999999/1", VASK_ERR_FAILURE, -1, -1, -1},
        {"items 0-99/1000", VASK_ERR_FAILURE, -1, -1, -1},
        {"", VASK_ERR_FAILURE, -1, -1, -1},
        {nullptr, VASK_ERR_FAILURE, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(null)");
        // The 7 is no expected result of any row, so an output the parser leaves unwritten shows
        // up, on failure as well.
        int64_t first = 7;
        int64_t last = 7;
        int64_t length = 7;
        EXPECT_EQ(VaskRangeParser::ParseContentRange(c.value, &first, &last, &length), c.rc);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(length, c.length);
    }
}

TEST(VaskRangeParserTest, ParseTimeSeekRange)
{
    struct Case {
        const char* value;
        int rc;
        int64_t start, end, duration, firstByte, lastByte, length;
    };
    // Only an unreadable start or a missing hyphen after it fails the call. Later parts fall back
    // to -1 on their own: "npt=5-6/7 bytes=x-1/2" keeps 5000, 6000 and 7000 and loses just the
    // three byte values.
    const Case cases[] = {
        {"npt=1.5-2/10 bytes=100-199/1000", VASK_OK, 1500, 2000, 10000, 100, 199, 1000},
        {"npt=1.5-2/* bytes=100-199/1000", VASK_OK, 1500, 2000, -2, 100, 199, 1000},
        {"npt=0:00:10-0:01:00/0:10:00", VASK_OK, 10000, 60000, 600000, -1, -1, -1},
        {"NPT = 5-", VASK_ERR_FAILURE, -1, -1, -1, -1, -1, -1}, // '=' must follow npt
        {"npt=5-", VASK_OK, 5000, -1, -1, -1, -1, -1},
        {"npt=5-x/y", VASK_OK, 5000, -1, -1, -1, -1, -1},
        {"npt=5-6/7 bytes=x-1/2", VASK_OK, 5000, 6000, 7000, -1, -1, -1},
        {"npt=5-6/7bytes=1-2/3", VASK_OK, 5000, 6000, -1, 1, 2, 3}, // the duration runs to white space
        {"npt=now-6", VASK_ERR_FAILURE, -1, -1, -1, -1, -1, -1},
        {"npt=5 6", VASK_ERR_FAILURE, -1, -1, -1, -1, -1, -1},
        {"bytes=1-2/3", VASK_ERR_FAILURE, -1, -1, -1, -1, -1, -1},
        {"", VASK_ERR_FAILURE, -1, -1, -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Order of the six outputs: start, end and duration in milliseconds, then first byte, last
        // byte and length.
        int64_t out[6] = {7, 7, 7, 7, 7, 7};
        EXPECT_EQ(VaskRangeParser::parseTimeSeekRange(c.value, &out[0], &out[1], &out[2], &out[3], &out[4],
                                                      &out[5]),
                  c.rc);
        EXPECT_EQ(out[0], c.start);
        EXPECT_EQ(out[1], c.end);
        EXPECT_EQ(out[2], c.duration);
        EXPECT_EQ(out[3], c.firstByte);
        EXPECT_EQ(out[4], c.lastByte);
        EXPECT_EQ(out[5], c.length);
    }
}

} // namespace
