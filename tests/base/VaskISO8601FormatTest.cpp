// ISO 8601 reading and writing, with round trips and the format's target zone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "VaskISO8601Format.h"
#include "VaskStatus.h"

namespace
{

// Checks reading and writing of ISO 8601 dates, first through the static calls and then through
// format objects that hold a target zone. Write turns a date into text for comparison, or into its
// status in angle brackets when writing fails, so an error appears as a mismatch. Parsing returns
// a heap date that the test deletes, or null with a status. The last test adds the conversion
// step, which runs after reading and before writing when its flag is set.
std::string Write(VaskDate& d)
{
    char buf[40];
    int status = VaskISO8601Format::ISO8601Format(d, buf, sizeof buf);
    return status == 0 ? std::string(buf) : "<" + std::to_string(status) + ">";
}

} // namespace

// Several spellings are read but one is written: milliseconds always appear, a missing time
// becomes midnight, and an offset gets its colon. So +0900 comes back as +09:00, and -00:00 as
// +00:00, because a zero offset keeps no sign.
TEST(VaskISO8601Format, AcceptedTextsRoundTrip)
{
    struct Case {
        const char* text;
        const char* written;
        VaskDate::VaskTimeZoneMode mode;
    };
    const Case cases[] = {
        {"2010-02-03", "2010-02-03T00:00:00.000", VaskDate::ZONE_NONE},
        {"2010-02-03T04:05:06", "2010-02-03T04:05:06.000", VaskDate::ZONE_NONE},
        {"2010-02-03T04:05:06.007", "2010-02-03T04:05:06.007", VaskDate::ZONE_NONE},
        {"2010-02-03T04:05:06.007Z", "2010-02-03T04:05:06.007Z", VaskDate::ZONE_UTC},
        {"2010-02-03T04:05:06Z", "2010-02-03T04:05:06.000Z", VaskDate::ZONE_UTC},
        {"2010-02-03T04:05:06.007+09:00", "2010-02-03T04:05:06.007+09:00", VaskDate::ZONE_OFFSET},
        {"2010-02-03T04:05:06+0900", "2010-02-03T04:05:06.000+09:00", VaskDate::ZONE_OFFSET},
        {"2010-02-03T04:05:06-00:30", "2010-02-03T04:05:06.000-00:30", VaskDate::ZONE_OFFSET},
        {"2010-02-03T04:05:06-0530", "2010-02-03T04:05:06.000-05:30", VaskDate::ZONE_OFFSET},
        {"2010-02-03T04:05:06-00:00", "2010-02-03T04:05:06.000+00:00", VaskDate::ZONE_OFFSET},
        {"2010-02-03T23:59:59+23:59", "2010-02-03T23:59:59.000+23:59", VaskDate::ZONE_OFFSET},
        {"2012-02-29", "2012-02-29T00:00:00.000", VaskDate::ZONE_NONE},
        {"0000-01-01", "0000-01-01T00:00:00.000", VaskDate::ZONE_NONE},
        {"9999-12-31T23:59:59.999Z", "9999-12-31T23:59:59.999Z", VaskDate::ZONE_UTC},
        {"2010-02-03Z", "2010-02-03T00:00:00.000Z", VaskDate::ZONE_UTC},
    };
    for (const Case& c : cases) {
        int status = -1;
        VaskDate* d = VaskISO8601Format::ISO8601Parse(c.text, &status);
        ASSERT_NE(nullptr, d) << c.text;
        EXPECT_EQ(0, status);
        EXPECT_EQ(c.mode, d->GetTimeZoneMode()) << c.text;
        std::string written = Write(*d);
        EXPECT_EQ(c.written, written) << c.text;
        // The calculated length includes the NUL, hence the 1 added to the string size.
        EXPECT_EQ(static_cast<int>(written.size()) + 1, VaskISO8601Format::ISO8601CalculateLength(*d));
        // The status pointer is optional; null is passed here and the result alone tells success.
        VaskDate* again = VaskISO8601Format::ISO8601Parse(written.c_str(), nullptr);
        ASSERT_NE(nullptr, again) << written;
        EXPECT_EQ(0, VaskDate::Compare(*d, *again));
        EXPECT_EQ(written, Write(*again));
        delete again;
        delete d;
    }
}

// Fields have a fixed number of digits, with no sign or blank in place of a digit, and nothing may
// follow the date. Milliseconds take exactly three digits, so both .07 and .0071 fail. A time
// needs its seconds, and values are range checked as well: 24:00:00 and 29 February 2011 are
// refused.
TEST(VaskISO8601Format, MalformedTextsAreRefused)
{
    const char* cases[] = {
        "2010-02-03 ",
        " 2010-02-03",
        "20100-02-03",
        "+123-01-01",
        "-123-01-01",
        "201a-02-03",
        "2010-2-03",
        "2010/02/03",
        "2010-02-0",
        "",
        "2011-02-29",
        "2010-13-01",
        "2010-00-10",
        "2010-02-03T24:00:00",
        "2010-02-03T04:60:00",
        "2010-02-03T04:05:60",
        "2010-02-03T04:05",
        "2010-02-03T4:05:06",
        "2010-02-03T-4:05:06",
        "2010-02-03T 4:05:06",
        "2010-02-03t04:05:06",
        "2010-02-03T04:05:06.07",
        "2010-02-03T04:05:06.0071",
        "2010-02-03T04:05:06.",
        "2010-02-03T04:05:06.-07",
        "2010-02-03T04:05:06+24:00",
        "2010-02-03T04:05:06+09:60",
        "2010-02-03T04:05:06+9:00",
        "2010-02-03T04:05:06+09:",
        "2010-02-03T04:05:06+09:00x",
        "2010-02-03T04:05:06+09::00",
        "2010-02-03T04:05:06Zjunk",
        "2010-02-03T04:05:06 +09:00",
        "2010-02-03T04:05:06+ 9:00",
    };
    for (const char* text : cases) {
        // Starting from 0, the success value, proves that the failing call itself stored the
        // error.
        int status = 0;
        EXPECT_EQ(nullptr, VaskISO8601Format::ISO8601Parse(text, &status)) << text;
        EXPECT_EQ(VASK_ERR_INVALID, status) << text;
    }
    int status = 0;
    EXPECT_EQ(nullptr, VaskISO8601Format::ISO8601Parse(nullptr, &status));
    EXPECT_EQ(VASK_ERR_INVALID, status);
    EXPECT_EQ(nullptr, VaskISO8601Format::ISO8601Parse("x", nullptr));
}

// Date, time and milliseconds take 23 characters, so 24 bytes with the NUL; Z adds one and a
// numeric offset adds six, which gives 25 and 30.
TEST(VaskISO8601Format, BufferSizesAreChecked)
{
    struct Case {
        const char* text;
        int needed;
    };
    const Case cases[] = {
        {"2010-02-03T04:05:06.007", 24},
        {"2010-02-03T04:05:06.007Z", 25},
        {"2010-02-03T04:05:06.007-00:30", 30},
    };
    for (const Case& c : cases) {
        VaskDate* d = VaskISO8601Format::ISO8601Parse(c.text, nullptr);
        ASSERT_NE(nullptr, d);
        char buf[64];
        memset(buf, 'x', sizeof buf);
        EXPECT_EQ(VASK_ERR_INVALID, VaskISO8601Format::ISO8601Format(*d, buf, c.needed - 1));
        EXPECT_EQ(VASK_ERR_INVALID, VaskISO8601Format::ISO8601Format(*d, nullptr, 64));
        // One byte too few must be refused before anything is written, so the filler is still in
        // the first byte.
        EXPECT_EQ('x', buf[0]);
        EXPECT_EQ(0, VaskISO8601Format::ISO8601Format(*d, buf, c.needed));
        EXPECT_STREQ(c.text, buf);
        // A format object with no zone set converts nothing, so its length equals that of the date
        // as it stands.
        VaskISO8601Format format;
        EXPECT_EQ(c.needed, format.CalculateLength(*d));
        delete d;
    }
}

TEST(VaskISO8601Format, TargetZoneConvertsParsedAndWrittenDates)
{
    VaskISO8601Format utc;
    // UTC has no use for an offset: the 5 and 5 are accepted but read back as 0. The variables
    // below start at -1 so that those zeros must really be stored.
    ASSERT_EQ(0, utc.SetTimeZone(VaskDate::ZONE_UTC, 5, 5, true));
    VaskDate::VaskTimeZoneMode mode;
    int hours = -1, minutes = -1;
    bool convert = false;
    utc.GetTimeZone(&mode, &hours, &minutes, &convert);
    EXPECT_EQ(VaskDate::ZONE_UTC, mode);
    EXPECT_EQ(0, hours);
    EXPECT_EQ(0, minutes);
    EXPECT_TRUE(convert);
    // Each output pointer may be null, and that value is then skipped.
    utc.GetTimeZone(nullptr, nullptr, nullptr, nullptr);

    int status = -1;
    VaskDate* d = utc.Parse("2010-02-03T04:05:06.007+09:00", &status);
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(0, status);
    EXPECT_EQ("2010-02-02T19:05:06.007Z", Write(*d));
    delete d;

    VaskDate* local = VaskISO8601Format::ISO8601Parse("2010-02-03T04:05:06.007", nullptr);
    ASSERT_NE(nullptr, local);
    VaskISO8601Format offset;
    ASSERT_EQ(0, offset.SetTimeZone(VaskDate::ZONE_OFFSET, -5, -30, true));
    EXPECT_EQ(30, offset.CalculateLength(*local)); // the converted date's length
    char buf[30];
    EXPECT_EQ(0, offset.Format(*local, buf, sizeof buf));
    EXPECT_STREQ("2010-02-03T04:05:06.007-05:30", buf);
    EXPECT_EQ("2010-02-03T04:05:06.007", Write(*local)); // the caller's date is untouched
    // 24 bytes would hold the date as the caller has it, but the converted text needs 30, so the
    // size check has to use the converted date.
    EXPECT_EQ(VASK_ERR_INVALID, offset.Format(*local, buf, 24));
    delete local;

    // A parsed date that cannot be converted is refused.
    VaskISO8601Format toUtc;
    ASSERT_EQ(0, toUtc.SetTimeZone(VaskDate::ZONE_UTC, 0, 0, true));
    // The text itself is valid, but one hour earlier lies before year 0. Parse then returns null,
    // so there is no date for the caller to delete.
    EXPECT_EQ(nullptr, toUtc.Parse("0000-01-01T00:00:00+01:00", &status));
    EXPECT_EQ(VASK_ERR_INVALID, status);

    // The mode is kept as an int so that the table can hold 3, which is outside the enumeration,
    // and is cast at the call.
    struct Zone {
        int mode, hours, minutes;
        int status;
    };
    // Offsets are range checked even though the convert flag is false. Only ZONE_UTC lets 99 and
    // 99 pass, because it ignores them.
    const Zone zones[] = {
        {VaskDate::ZONE_NONE, -23, -59, 0},
        {VaskDate::ZONE_OFFSET, 23, 59, 0},
        {VaskDate::ZONE_OFFSET, 24, 0, VASK_ERR_INVALID},
        {VaskDate::ZONE_NONE, 0, 60, VASK_ERR_INVALID},
        {VaskDate::ZONE_UTC, 99, 99, 0},
        {3, 0, 0, VASK_ERR_INVALID},
    };
    for (const Zone& z : zones) {
        VaskISO8601Format f;
        EXPECT_EQ(z.status,
                  f.SetTimeZone(static_cast<VaskDate::VaskTimeZoneMode>(z.mode), z.hours, z.minutes, false));
    }
    // Without the flag nothing is converted.
    VaskISO8601Format plain;
    ASSERT_EQ(0, plain.SetTimeZone(VaskDate::ZONE_UTC, 0, 0, false));
    d = plain.Parse("2010-02-03T04:05:06+09:00", nullptr);
    ASSERT_NE(nullptr, d);
    EXPECT_EQ("2010-02-03T04:05:06.000+09:00", Write(*d));
    delete d;
}
