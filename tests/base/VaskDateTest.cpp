// VaskDate: validated setters, arithmetic with carries, time-zone conversion, comparison.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "VaskDate.h"
#include "VaskISO8601Format.h"
#include "VaskStatus.h"

namespace
{

// Tests a calendar date with time and optional zone by going through text. At parses an ISO 8601
// string into a date held by value, and Text writes a date back, so a whole state, zone included,
// is compared as one string. The recurring rule is that a refused change returns an error code and
// leaves the date as it was. Since both helpers rely on the ISO 8601 reader and writer, a fault in
// those shows up here as well.
VaskDate At(const char* iso)
{
    int status = -1;
    VaskDate* d = VaskISO8601Format::ISO8601Parse(iso, &status);
    EXPECT_EQ(0, status) << iso;
    VaskDate out;
    // The parser hands over a heap object that the caller must delete. If parsing fails, the
    // expectation above records it and the epoch default is returned, so the test goes on without
    // touching a null pointer.
    if (d) {
        out = *d;
        delete d;
    }
    return out;
}

// The longest form, with milliseconds and a numeric offset, takes 29 characters and a NUL, so 40
// bytes are enough. A failed write returns a marker that no expected date text equals, which turns
// the failure into a readable mismatch.
std::string Text(VaskDate d)
{
    char buf[40];
    if (VaskISO8601Format::ISO8601Format(d, buf, sizeof buf) != 0) {
        return "<unformattable>";
    }
    return buf;
}

} // namespace

TEST(VaskDate, StartsAtTheEpochWithoutZone)
{
    VaskDate d;
    EXPECT_EQ("1970-01-01T00:00:00.000", Text(d));
    EXPECT_EQ(VaskDate::ZONE_NONE, d.GetTimeZoneMode());
    // Field numbers outside the enumeration, above and below, must read as 0.
    EXPECT_EQ(0, d.Get(static_cast<VaskDate::VaskDateField>(9)));
    EXPECT_EQ(0, d.Get(static_cast<VaskDate::VaskDateField>(-1)));
}

// Years run from 0 to 9999 and follow the Gregorian leap rule throughout: 1900 and 2100 have no 29
// February, while 2000, 2400 and year 0 do. Day limits depend on the month, so 31 April fails
// although 31 is a valid day elsewhere.
TEST(VaskDate, DatesAreValidatedWithLeapYears)
{
    struct Case {
        int year, month, day;
        bool valid;
    };
    const Case cases[] = {
        {2011, 2, 29, false}, {2012, 2, 29, true},  {1900, 2, 29, false}, {2000, 2, 29, true},
        {0, 2, 29, true},     {2100, 2, 29, false}, {2400, 2, 29, true},  {2011, 2, 28, true},
        {9999, 12, 31, true}, {10000, 1, 1, false}, {-1, 12, 31, false},  {0, 1, 1, true},
        {2012, 0, 1, false},  {2012, 13, 1, false}, {2012, 1, 0, false},  {2012, 1, 32, false},
        {2012, 4, 31, false}, {2012, 4, 30, true},  {2012, 12, 31, true}, {2012, 11, 31, false},
    };
    for (const Case& c : cases) {
        VaskDate d;
        // A start value with every field different from its default makes a partial change
        // visible. After a valid three-argument Set the hour must still be 7; after a refused one
        // the complete text must match.
        d.Set(1999, 5, 6, 7, 8, 9, 10);
        const std::string before = Text(d);
        int status = d.Set(c.year, c.month, c.day);
        if (c.valid) {
            EXPECT_EQ(0, status) << c.year << "-" << c.month << "-" << c.day;
            EXPECT_EQ(c.year, d.Get(VaskDate::FIELD_YEAR));
            EXPECT_EQ(c.month, d.Get(VaskDate::FIELD_MONTH));
            EXPECT_EQ(c.day, d.Get(VaskDate::FIELD_DAY));
            EXPECT_EQ(7, d.Get(VaskDate::FIELD_HOUR));
        } else {
            EXPECT_EQ(VASK_ERR_INVALID, status) << c.year << "-" << c.month << "-" << c.day;
            EXPECT_EQ(before, Text(d));
        }
    }
}

// A single field is checked against the rest of the date. The start is 15 April, so day 31 fails
// and day 30 passes, and month 2 passes because February has a 15th. The zone fields are refused
// even for 0, since the start has no offset mode.
TEST(VaskDate, SettersChangeNothingOnAnInvalidValue)
{
    struct Case {
        VaskDate::VaskDateField field;
        int value;
        bool valid;
    };
    const Case cases[] = {
        {VaskDate::FIELD_HOUR, 23, true},         {VaskDate::FIELD_HOUR, 24, false},
        {VaskDate::FIELD_HOUR, -1, false},        {VaskDate::FIELD_MINUTE, 59, true},
        {VaskDate::FIELD_MINUTE, 60, false},      {VaskDate::FIELD_SECOND, 60, false},
        {VaskDate::FIELD_MILLISECOND, 999, true}, {VaskDate::FIELD_MILLISECOND, 1000, false},
        {VaskDate::FIELD_DAY, 31, false},         {VaskDate::FIELD_DAY, 30, true}, // April
        {VaskDate::FIELD_MONTH, 2, true},         {VaskDate::FIELD_YEAR, 10000, false},
        {VaskDate::FIELD_ZONE_HOURS, 1, false},   {VaskDate::FIELD_ZONE_MINUTES, 0, false},
    };
    for (const Case& c : cases) {
        VaskDate d = At("2012-04-15T10:20:30.400");
        std::string before = Text(d);
        int status = d.Set(c.field, c.value);
        EXPECT_EQ(c.valid ? 0 : VASK_ERR_INVALID, status) << c.field << "=" << c.value;
        if (c.valid) {
            EXPECT_EQ(c.value, d.Get(c.field));
        } else {
            EXPECT_EQ(before, Text(d));
        }
    }
    VaskDate d = At("2012-04-15T10:20:30.400");
    EXPECT_EQ(VASK_ERR_INVALID, d.Set(2012, 4, 15, 10, 20, 30, -1));
    EXPECT_EQ(VASK_ERR_INVALID, d.Set(2012, 4, 31, 10, 20));
    EXPECT_EQ(VASK_ERR_INVALID, d.Set(2012, 4, 15, 10, 20, 60));
    EXPECT_EQ("2012-04-15T10:20:30.400", Text(d));
    // The five-argument form stops at the minute, so the old 30.400 seconds remain; the
    // seven-argument form below replaces them.
    EXPECT_EQ(0, d.Set(2013, 1, 2, 3, 4));
    EXPECT_EQ("2013-01-02T03:04:30.400", Text(d));
    EXPECT_EQ(0, d.Set(2013, 1, 2, 3, 4, 5, 6));
    EXPECT_EQ("2013-01-02T03:04:05.006", Text(d));
}

// Fields from day down to millisecond carry as elapsed time, while month and year move the
// calendar and keep the day number. INT_MAX milliseconds is 24 days, 20:31:23.647, which from the
// epoch gives 25 January. One month after 31 January would be 31 February and is refused, but two
// months give 31 March. Results outside years 0 to 9999 are refused too, and the INT_MIN and
// INT_MAX amounts check that this holds at the ends of the int range.
TEST(VaskDate, AddCarriesAndBorrowsAcrossBoundaries)
{
    struct Case {
        const char* start;
        VaskDate::VaskDateField field;
        int amount;
        const char* result; // null: refused with 2003
    };
    const Case cases[] = {
        {"2012-12-31T23:59:59.999", VaskDate::FIELD_DAY, 1, "2013-01-01T23:59:59.999"},
        {"2012-12-31T23:59:59.999", VaskDate::FIELD_MILLISECOND, 1, "2013-01-01T00:00:00.000"},
        {"2012-03-01T00:00:00.000", VaskDate::FIELD_MINUTE, -1, "2012-02-29T23:59:00.000"},
        {"2000-01-01T00:00:00.000", VaskDate::FIELD_MILLISECOND, -1, "1999-12-31T23:59:59.999"},
        {"2000-03-01T00:00:00.000", VaskDate::FIELD_HOUR, -25, "2000-02-28T23:00:00.000"},
        {"2013-01-01T12:00:00.000", VaskDate::FIELD_DAY, -366, "2012-01-01T12:00:00.000"},
        {"2013-03-01T00:00:00.000", VaskDate::FIELD_SECOND, -86401, "2013-02-27T23:59:59.000"},
        {"1970-01-01T00:00:00.000", VaskDate::FIELD_MILLISECOND, INT_MAX, "1970-01-25T20:31:23.647"},
        {"1970-01-01T00:00:00.000", VaskDate::FIELD_MINUTE, INT_MIN, nullptr},
        {"2012-01-15T00:00:00.000", VaskDate::FIELD_MONTH, -13, "2010-12-15T00:00:00.000"},
        {"2012-01-15T00:00:00.000", VaskDate::FIELD_MONTH, -1, "2011-12-15T00:00:00.000"},
        {"2012-01-15T00:00:00.000", VaskDate::FIELD_MONTH, 23, "2013-12-15T00:00:00.000"},
        {"2012-01-31T00:00:00.000", VaskDate::FIELD_MONTH, 1, nullptr}, // the day is not clamped
        {"2012-01-31T00:00:00.000", VaskDate::FIELD_MONTH, 2, "2012-03-31T00:00:00.000"},
        {"2012-02-29T00:00:00.000", VaskDate::FIELD_YEAR, 1, nullptr},
        {"2012-02-29T00:00:00.000", VaskDate::FIELD_YEAR, -4, "2008-02-29T00:00:00.000"},
        {"1970-01-01T00:00:00.000", VaskDate::FIELD_YEAR, 8029, "9999-01-01T00:00:00.000"},
        {"1970-01-01T00:00:00.000", VaskDate::FIELD_YEAR, 8030, nullptr},
        {"1970-01-01T00:00:00.000", VaskDate::FIELD_MONTH, 8030 * 12, nullptr},
        {"0000-01-01T00:00:00.000", VaskDate::FIELD_SECOND, -1, nullptr},
        {"0000-01-01T00:00:00.000", VaskDate::FIELD_MONTH, -1, nullptr},
        {"9999-12-31T23:59:59.999", VaskDate::FIELD_MILLISECOND, 1, nullptr},
        {"9999-12-31T23:59:59.999", VaskDate::FIELD_DAY, INT_MAX, nullptr}, // refused at once
        {"0000-01-01T00:00:00.000", VaskDate::FIELD_DAY, INT_MIN, nullptr},
        {"2012-06-15T00:00:00.000", VaskDate::FIELD_HOUR, INT_MAX, nullptr},
        {"2012-06-15T00:00:00.000", VaskDate::FIELD_YEAR, INT_MAX, nullptr},
        {"2012-06-15T00:00:00.000", VaskDate::FIELD_MONTH, INT_MIN, nullptr},
        {"2012-06-15T00:00:00.000", VaskDate::FIELD_DAY, 0, "2012-06-15T00:00:00.000"},
        {"2012-06-15T00:00:00.000", VaskDate::FIELD_ZONE_HOURS, 1, nullptr}, // no offset mode
    };
    for (const Case& c : cases) {
        VaskDate d = At(c.start);
        int status = d.Add(c.field, c.amount);
        if (c.result) {
            EXPECT_EQ(0, status) << c.start << " + " << c.amount;
            EXPECT_EQ(c.result, Text(d)) << c.start << " + " << c.amount;
        } else {
            EXPECT_EQ(VASK_ERR_INVALID, status) << c.start << " + " << c.amount;
            // Comparing with the start text shows that no carry was left half applied, for example
            // a changed time with an unchanged day.
            EXPECT_EQ(c.start, Text(d));
        }
    }
}

// Compares n single steps with one step of n, in both directions, so that a direct calculation of
// large amounts agrees with simple carrying. With days, 800 steps span more than two years: the
// 2011 start crosses 29 February 2012 going forward, and the 1899 start crosses the end of
// February 1900, which has no 29th.
TEST(VaskDate, OneLargeStepEqualsManySmallOnes)
{
    const char* starts[] = {"2011-12-31T23:59:59.999", "2000-02-28T12:00:00.000", "1899-03-01T00:00:00.000"};
    const VaskDate::VaskDateField fields[] = {VaskDate::FIELD_DAY, VaskDate::FIELD_HOUR,
                                              VaskDate::FIELD_MINUTE};
    for (const char* start : starts) {
        for (VaskDate::VaskDateField field : fields) {
            for (int sign : {1, -1}) {
                VaskDate stepped = At(start);
                for (int n = 1; n <= 800; ++n) {
                    ASSERT_EQ(0, stepped.Add(field, sign));
                    // Each jump begins again from the start text, while stepped accumulates;
                    // reusing one object for both would hide the difference under test.
                    VaskDate jumped = At(start);
                    ASSERT_EQ(0, jumped.Add(field, sign * n));
                    // ASSERT stops the test at the first mismatch. Once the stepped date is wrong,
                    // the later comparisons would probably fail too and bury the useful message.
                    ASSERT_EQ(Text(stepped), Text(jumped))
                        << start << " field " << field << " n " << sign * n;
                }
            }
        }
    }
}

// An offset can only be set in ZONE_OFFSET mode; before that the call fails with VASK_ERR_STATE.
// Hours stay within 23 and minutes within 59 in either direction, and the two may not have
// opposite signs. With zero hours the minutes alone carry the sign, as in 0 and -30.
TEST(VaskDate, ZoneOffsetsAndTheirArithmetic)
{
    VaskDate d;
    EXPECT_EQ(VASK_ERR_STATE, d.SetZoneOffset(1, 0));
    EXPECT_EQ(VASK_ERR_INVALID, d.SetTimeZoneMode(static_cast<VaskDate::VaskTimeZoneMode>(3)));
    ASSERT_EQ(0, d.SetTimeZoneMode(VaskDate::ZONE_OFFSET));
    struct Offset {
        int hours, minutes;
        bool valid;
    };
    const Offset offsets[] = {
        {0, 0, true},   {23, 59, true}, {-23, -59, true}, {0, -30, true},  {-5, 0, true},
        {24, 0, false}, {0, 60, false}, {5, -30, false},  {-5, 30, false}, {-24, 0, false},
    };
    for (const Offset& o : offsets) {
        EXPECT_EQ(o.valid ? 0 : VASK_ERR_INVALID, d.SetZoneOffset(o.hours, o.minutes))
            << o.hours << ":" << o.minutes;
    }

    struct Case {
        int hours, minutes;
        VaskDate::VaskDateField field;
        int amount;
        int newHours, newMinutes; // newHours 99: refused
    };
    // The offset behaves as one signed count of minutes that is split again afterwards. 5:30 is
    // 330; minus six hours gives -30, stored as 0 and -30, and minus 40 minutes gives 290, stored
    // as 4 and 50. 23:30 plus 30 minutes reaches 24:00 and is refused.
    const Case cases[] = {
        {-5, -30, VaskDate::FIELD_ZONE_MINUTES, -40, -6, -10},
        {5, 30, VaskDate::FIELD_ZONE_MINUTES, 40, 6, 10},
        {5, 30, VaskDate::FIELD_ZONE_HOURS, -6, 0, -30},
        {5, 30, VaskDate::FIELD_ZONE_MINUTES, -40, 4, 50},
        {23, 30, VaskDate::FIELD_ZONE_MINUTES, 30, 99, 0},
        {-23, -59, VaskDate::FIELD_ZONE_MINUTES, -1, 99, 0},
        {0, 0, VaskDate::FIELD_ZONE_HOURS, INT_MAX, 99, 0},
        {0, 0, VaskDate::FIELD_ZONE_MINUTES, INT_MIN, 99, 0},
    };
    for (const Case& c : cases) {
        VaskDate z = At("2012-06-15T00:00:00.000");
        ASSERT_EQ(0, z.SetTimeZoneMode(VaskDate::ZONE_OFFSET));
        ASSERT_EQ(0, z.SetZoneOffset(c.hours, c.minutes));
        int status = z.Add(c.field, c.amount);
        // 99 can serve as the refusal mark because no valid offset has that many hours.
        if (c.newHours == 99) {
            EXPECT_EQ(VASK_ERR_INVALID, status);
            EXPECT_EQ(c.hours, z.Get(VaskDate::FIELD_ZONE_HOURS));
            EXPECT_EQ(c.minutes, z.Get(VaskDate::FIELD_ZONE_MINUTES));
        } else {
            EXPECT_EQ(0, status);
            EXPECT_EQ(c.newHours, z.Get(VaskDate::FIELD_ZONE_HOURS));
            EXPECT_EQ(c.newMinutes, z.Get(VaskDate::FIELD_ZONE_MINUTES));
            EXPECT_EQ("2012-06-15", Text(z).substr(0, 10)); // the time is untouched
        }
    }
    // Leaving the offset mode zeroes the offset.
    VaskDate z = At("2012-06-15T00:00:00.000+05:30");
    EXPECT_EQ(0, z.SetTimeZoneMode(VaskDate::ZONE_UTC));
    EXPECT_EQ(0, z.Get(VaskDate::FIELD_ZONE_HOURS));
    EXPECT_EQ(0, z.Get(VaskDate::FIELD_ZONE_MINUTES));
}

// The offset arguments describe the local zone and count only when one side has no zone. 10:00
// without zone at +1:00 becomes 09:00Z, and 10:00+02:00 to no zone at +5:30 goes through 08:00 UTC
// to 13:30. Going from no zone to an offset only attaches it, without moving the clock. A date
// that already has a zone keeps its time when the target is ZONE_OFFSET, and UTC then gets +00:00.
TEST(VaskDate, ConvertTimeZone)
{
    struct Case {
        const char* start;
        VaskDate::VaskTimeZoneMode target;
        int hours, minutes;
        const char* result; // null: refused with 2003
    };
    const Case cases[] = {
        {"2010-02-03T04:05:06.007+09:00", VaskDate::ZONE_UTC, 0, 0, "2010-02-02T19:05:06.007Z"},
        {"2010-02-03T04:05:06.007-00:30", VaskDate::ZONE_UTC, 0, 0, "2010-02-03T04:35:06.007Z"},
        {"2010-02-03T10:00:00.000", VaskDate::ZONE_UTC, 1, 0, "2010-02-03T09:00:00.000Z"},
        {"2010-02-03T10:00:00.000", VaskDate::ZONE_OFFSET, -5, -30, "2010-02-03T10:00:00.000-05:30"},
        {"2010-02-03T10:00:00.000Z", VaskDate::ZONE_NONE, -5, 0, "2010-02-03T05:00:00.000"},
        {"2010-02-03T10:00:00.000Z", VaskDate::ZONE_OFFSET, 7, 0, "2010-02-03T10:00:00.000+00:00"},
        {"2010-02-03T10:00:00.000+02:00", VaskDate::ZONE_NONE, 5, 30, "2010-02-03T13:30:00.000"},
        {"2010-02-03T10:00:00.000+02:00", VaskDate::ZONE_OFFSET, 5, 0, "2010-02-03T10:00:00.000+02:00"},
        {"2010-02-03T10:00:00.000Z", VaskDate::ZONE_UTC, 5, 0, "2010-02-03T10:00:00.000Z"},
        {"2010-02-03T10:00:00.000Z", VaskDate::ZONE_NONE, 24, 0, nullptr},
        {"2010-02-03T10:00:00.000Z", VaskDate::ZONE_NONE, 5, -30, nullptr},
        {"2010-02-03T10:00:00.000Z", static_cast<VaskDate::VaskTimeZoneMode>(7), 0, 0, nullptr},
        {"0000-01-01T00:00:00.000+01:00", VaskDate::ZONE_UTC, 0, 0, nullptr}, // would leave year 0
        {"9999-12-31T23:00:00.000Z", VaskDate::ZONE_NONE, 1, 0, nullptr},
        // An offset far out of range is refused, or ignored where no offset is used.
        {"2010-02-03T10:00:00.000", VaskDate::ZONE_UTC, INT_MAX, INT_MAX, nullptr},
        {"2010-02-03T10:00:00.000+02:00", VaskDate::ZONE_NONE, INT_MIN, 0, nullptr},
        {"2010-02-03T10:00:00.000Z", VaskDate::ZONE_OFFSET, INT_MAX, INT_MAX,
         "2010-02-03T10:00:00.000+00:00"},
        {"2010-02-03T10:00:00.000+02:00", VaskDate::ZONE_UTC, INT_MIN, INT_MIN, "2010-02-03T08:00:00.000Z"},
    };
    for (const Case& c : cases) {
        VaskDate d = At(c.start);
        int status = d.ConvertTimeZone(c.target, c.hours, c.minutes);
        if (c.result) {
            EXPECT_EQ(0, status) << c.start;
            EXPECT_EQ(c.result, Text(d)) << c.start;
        } else {
            EXPECT_EQ(VASK_ERR_INVALID, status) << c.start;
            // The start is parsed and written again for this comparison, so it checks time, mode
            // and offset together after a refusal.
            EXPECT_EQ(Text(At(c.start)), Text(d)) << c.start;
        }
    }
}

// Dates with a numeric offset are compared by their UTC time; a date without zone is compared by
// its clock reading, as if it were UTC. So 10:00+02:00 counts as 08:00 and comes before a plain
// 10:00. Comparison also works where conversion would be refused: 00:30+01:00 on the first day of
// year 0 falls before the year range and still sorts as earlier.
TEST(VaskDate, CompareConvertsOnlyExplicitOffsets)
{
    struct Case {
        const char* a;
        const char* b;
        int result;
    };
    const Case cases[] = {
        {"2010-01-01T10:00:00.000+02:00", "2010-01-01T08:00:00.000Z", 0},
        {"2010-01-01T10:00:00.000", "2010-01-01T08:00:00.000Z", 1},
        {"2010-01-01T08:00:00.000", "2010-01-01T08:00:00.000Z", 0},
        {"2010-01-01T10:00:00.000+02:00", "2010-01-01T10:00:00.000", -1},
        {"2010-01-01T00:30:00.000+01:00", "2009-12-31T23:30:00.000Z", 0},
        {"2010-01-01T00:00:00.000-00:30", "2010-01-01T00:00:00.000+00:00", 1},
        {"2010-01-01T00:00:00.001", "2010-01-01T00:00:00.000", 1},
        {"2009-12-31T23:59:59.999", "2010-01-01T00:00:00.000", -1},
        {"0000-01-01T00:30:00.000+01:00", "0000-01-01T00:00:00.000Z", -1}, // UTC form before year 0
        {"9999-12-31T23:59:59.999-23:59", "9999-12-31T23:59:59.999Z", 1},
    };
    for (const Case& c : cases) {
        VaskDate a = At(c.a);
        VaskDate b = At(c.b);
        EXPECT_EQ(c.result, VaskDate::Compare(a, b)) << c.a << " vs " << c.b;
        // Swapping the operands must negate the result, which also ties the member CompareTo to
        // the static Compare.
        EXPECT_EQ(-c.result, b.CompareTo(a)) << c.b << " vs " << c.a;
    }
    VaskDate same = At("2010-01-01T00:00:00.000+05:00");
    // Passing one object as both operands must give 0 even when it has an offset to convert.
    EXPECT_EQ(0, VaskDate::Compare(same, same));
}
