// npt time texts to milliseconds: the forms the time-seek fields carry, and unbounded digits.
#include <gtest/gtest.h>

#include <string>

#include "OrvekUtil.h"

// Each row passes one text through the conversion and checks the return value, the overflow flag
// and the output separately, so a malformed text and one that is too large are told apart: both
// return false, but only the second sets the flag.
TEST(OrvekUtilTest, NptToMilliSeconds)
{
    struct Case {
        std::string text;
        bool ok;
        long ms;
        bool overflow;
    };
    // Worked rows: 01:02:03.5 is 3600 + 120 + 3.5 seconds, so 3723500. Digits past the third
    // decimal are cut, so 5.1234 gives 5123.
    const Case cases[] = {
        {"01:02:03.5", true, 3723500, false},
        {"1:30", false, 0, false},
        {"90.25", true, 90250, false},
        {"7", true, 7000, false},
        {"5.1234", true, 5123, false},
        {"5.", true, 5000, false},
        {"::5", true, 5000, false},
        {"", true, 0, false},
        {"1:2:3.12", true, 3723120, false},
        {"1:a:3", false, 0, false},
        {"5.1a", false, 0, false},
        {"abc", false, 0, false},
        {"now", false, 0, false},
        {std::string(20, '9') + ":00:00", false, 0, true},
        {std::string(20, '9'), false, 0, true},
        {"2562047788016:00:00", false, 0, true}, // fits as digits, not as milliseconds
        {"9223372036854775.807", true, 9223372036854775807L, false},
        {"9223372036854775.808", false, 0, true},
    };
    for (const Case& c : cases) {
        // No row expects -42, so finding it afterwards shows that a refused text left the output
        // unwritten.
        long ms = -42;
        bool overflow = false;
        EXPECT_EQ(c.ok, OrvekUtil::NptToMilliSeconds(c.text.c_str(), &ms, &overflow)) << c.text;
        EXPECT_EQ(c.overflow, overflow) << c.text;
        EXPECT_EQ(c.ok ? c.ms : -42, ms) << c.text;
    }
    long ms = 1;
    // A null text is refused, and the overflow argument may be omitted.
    EXPECT_FALSE(OrvekUtil::NptToMilliSeconds(nullptr, &ms));
}
