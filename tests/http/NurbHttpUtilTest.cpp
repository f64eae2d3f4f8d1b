// Byte Range and npt time-seek request values.
#include <gtest/gtest.h>

#include <string>

#include "NurbHttpUtil.h"
#include "VaskStatus.h"

namespace
{

TEST(NurbHttpUtilTest, ParseRangeHeader)
{
    struct Case {
        const char* value;
        int rc;
        // Absent is told apart from zero: "bytes=-500" gives -1 here with the suffix length 500 in
        // last, while "bytes=500-" gives 500 here and -1 in last. A number beyond int64 becomes
        // -2.
        int64_t first;
        int64_t last;
    };
    // Of a list only the first range is returned, so "bytes=0-10,20-30" yields 0 and 10. Blanks
    // may follow a range but not precede it. A range error keeps what was parsed: "bytes=500-499"
    // still reports 500 and 499, and an overflowing first number gives -2 with last left at 0. A
    // malformed value zeroes both.
    const Case cases[] = {
        {"bytes=0-499", VASK_OK, 0, 499},
        {"bytes=500-", VASK_OK, 500, -1},
        {"BYTES=500-", VASK_OK, 500, -1},
        {"bytes=-500", VASK_OK, -1, 500},
        {"bytes=-0", VASK_OK, -1, 0}, // answered 416 by the streaming layer
        {"bytes=0-0", VASK_OK, 0, 0},
        {"bytes=0-10,20-30", VASK_OK, 0, 10},
        {"bytes=0-10 \t,20-30", VASK_OK, 0, 10},
        {"bytes=5-9 ", VASK_OK, 5, 9},
        {"bytes=9223372036854775807-", VASK_OK, INT64_MAX, -1},
        {"bytes=500-499", VASK_ERR_RANGE, 500, 499},
        {"bytes=12345678901234567890-", VASK_ERR_RANGE, -2, 0},
        {"bytes=1-12345678901234567890", VASK_ERR_RANGE, 1, -2},
        {"bytes=-", VASK_ERR_MALFORMED, 0, 0},
        {"bytes=", VASK_ERR_MALFORMED, 0, 0},
        {"bytes=500", VASK_ERR_MALFORMED, 0, 0},
        {"bytes=a-5", VASK_ERR_MALFORMED, 0, 0},
        {"bytes=1-5a", VASK_ERR_MALFORMED, 0, 0},
        {"bytes= 1-5", VASK_ERR_MALFORMED, 0, 0},
        {"bytes=+1-5", VASK_ERR_MALFORMED, 0, 0},
        {"bytes=1--5", VASK_ERR_MALFORMED, 0, 0},
        {"bytes=,1-5", VASK_ERR_MALFORMED, 0, 0},
        {"byte=0-1", VASK_ERR_MALFORMED, 0, 0},
        {"items=0-1", VASK_ERR_MALFORMED, 0, 0},
        {"", VASK_ERR_MALFORMED, 0, 0},
    };
    for (const Case& c : cases) {
        // No case expects 77, so an output left unwritten on an error path fails the comparison.
        int64_t first = 77;
        int64_t last = 77;
        EXPECT_EQ(NurbHttpUtil::ParseRangeHeader(c.value, &first, &last), c.rc) << c.value;
        EXPECT_EQ(first, c.first) << c.value;
        EXPECT_EQ(last, c.last) << c.value;
    }
    int64_t first = 77;
    int64_t last = 77;
    EXPECT_EQ(NurbHttpUtil::ParseRangeHeader(nullptr, &first, &last), VASK_ERR_INVALID);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
}

TEST(NurbHttpUtilTest, CheckNptFormat)
{
    // Minutes and seconds may have one or two digits but must stay below 60, and a dot needs no
    // digits after it. The last entry is the largest whole hour count: 2562047788015 * 3600000 ms
    // is 9223372036854000000, just under INT64_MAX, and one hour more exceeds it.
    const char* const valid[] = {
        "now",
        "NOW",
        "12",
        "12.345",
        "12.",
        "0",
        "1:02:03",
        "0:00:00.5",
        "0:0:0",
        "123:59:59.",
        "1:02:03.123456",
        "2562047788015:00:00",
    };
    for (const char* text : valid) {
        EXPECT_EQ(NurbHttpUtil::checkNptFormat(text), VASK_OK) << text;
    }
    // The whole text must match, so even a trailing blank is refused here, although
    // ParseXSeekRangeHeader accepts blanks after its range.
    const char* const invalid[] = {
        "1:2",
        "1:60:00",
        "1:00:60",
        "1:02:0a",
        ".5",
        ":1:02:03",
        "1:02:003",
        "1::03",
        "1:02:",
        "",
        "1.2.3",
        "-1",
        "1:02:03:04",
        "1:02:03.5x",
        "12 ",
        "nowx",
        "1e3",
        "1:02:03 ",
        "now ",
        "1234567890123456789012345:00:00", // 25 hour digits
        "2562047788016:00:00",             // the milliseconds no longer fit int64
        "99999999999999999999",            // seconds too large
    };
    for (const char* text : invalid) {
        EXPECT_EQ(NurbHttpUtil::checkNptFormat(text), VASK_ERR_MALFORMED) << text;
    }
    EXPECT_EQ(NurbHttpUtil::checkNptFormat(nullptr), VASK_ERR_INVALID);
}

TEST(NurbHttpUtilTest, ParseXSeekRangeHeader)
{
    struct Case {
        const char* value;
        int rc;
        // Null means that side was left out, or that the value was refused.
        const char* start;
        const char* end;
    };
    // At least one side must be given. One bad side discards both: "npt=10-1:60:00" returns no
    // start although "10" is valid alone.
    const Case cases[] = {
        {"npt=10-20", VASK_OK, "10", "20"},
        {"NPT=10-", VASK_OK, "10", nullptr},
        {"npt=-20", VASK_OK, nullptr, "20"},
        {"npt=0:00:10.5-now  \t", VASK_OK, "0:00:10.5", "now"},
        {"npt=-", VASK_ERR_MALFORMED, nullptr, nullptr},
        {"npt=10", VASK_ERR_MALFORMED, nullptr, nullptr},
        {"npt=x-20", VASK_ERR_MALFORMED, nullptr, nullptr},
        {"npt=10-1:60:00", VASK_ERR_MALFORMED, nullptr, nullptr},
        {"npt= 10-20", VASK_ERR_MALFORMED, nullptr, nullptr},
        {"npt=1234567890123456789012345:00:00-", VASK_ERR_MALFORMED, nullptr, nullptr},
        {"bytes=10-20", VASK_ERR_MALFORMED, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // A non-null marker shows that the parser itself writes null; if it did not, the
        // comparison and delete[] below would use an invalid pointer.
        char* start = reinterpret_cast<char*>(1);
        char* end = reinterpret_cast<char*>(1);
        EXPECT_EQ(NurbHttpUtil::ParseXSeekRangeHeader(c.value, &start, &end), c.rc);
        EXPECT_STREQ(start, c.start);
        EXPECT_STREQ(end, c.end);
        // The caller owns each returned string and frees it with delete[], which does nothing for
        // null.
        delete[] start;
        delete[] end;
    }
    // An output pointer may be left out.
    char* end = nullptr;
    EXPECT_EQ(NurbHttpUtil::ParseXSeekRangeHeader("npt=1-2", nullptr, &end), VASK_OK);
    EXPECT_STREQ(end, "2");
    delete[] end;
    char* start = reinterpret_cast<char*>(1);
    // Even when the value is null, the one output supplied is cleared.
    EXPECT_EQ(NurbHttpUtil::ParseXSeekRangeHeader(nullptr, &start, nullptr), VASK_ERR_INVALID);
    EXPECT_EQ(start, nullptr);
}

TEST(NurbHttpUtilTest, PometEntryPointsRefuseNullRecord)
{
    EXPECT_EQ(NurbHttpUtil::ParsePometDeviceInformation("av=1; cn=c; mn=m; mv=v", nullptr, nullptr),
              VASK_ERR_INVALID);
    PometDeviceInformation info;
    ASSERT_EQ(NurbHttpUtil::ParsePometDeviceInformation("av=1; cn=c; mn=m; mv=v", "pa=x", &info), VASK_OK);
    EXPECT_STREQ(info.mn, "m");
    EXPECT_STREQ(info.pa, "x");
    // Freeing also resets the pointers, so the strings have to be compared before this call.
    NurbHttpUtil::FreePometDeviceInformation(&info);
    EXPECT_EQ(info.mn, nullptr);
}

} // namespace
