// The date family: syntax-only parsing, the range checks of the constructors, and the two
// bounded serialisations.
#include "UpnpDateTime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "UpnpDate.h"
#include "UpnpDuration.h"
#include "UpnpStatus.h"
#include "UpnpTime.h"
#include "UpnpTimeZone.h"

namespace
{
// Takes ownership of the array that Serialize() returns and frees it on return. A null result
// becomes "(null)", because a std::string must not be built from a null pointer; a failed
// serialisation then shows up as a plain mismatch.
std::string serialized(const UpnpDateTime& value)
{
    std::unique_ptr<char[]> text(value.Serialize());
    return text != nullptr ? std::string(text.get()) : std::string("(null)");
}

enum Kind { kDateTime, kDate, kTime, kDuration, kTimeZone };

// Builds the requested type but hands it back as its base, so one table can drive the five kinds.
// Parse, Serialize and the getters are then called through the base and still have to follow the
// syntax of the type that was built. The caller owns the object.
std::unique_ptr<UpnpDateTime> make(Kind kind, const char* text)
{
    switch (kind) {
    case kDateTime:
        return std::unique_ptr<UpnpDateTime>(new UpnpDateTime(text));
    case kDate:
        return std::unique_ptr<UpnpDateTime>(new UpnpDate(text));
    case kTime:
        return std::unique_ptr<UpnpDateTime>(new UpnpTime(text));
    case kDuration:
        return std::unique_ptr<UpnpDateTime>(new UpnpDuration(text));
    case kTimeZone:
        return std::unique_ptr<UpnpDateTime>(new UpnpTimeZone(text));
    }
    // Reached only for a value outside the enum. The tests use the result without a null check, so
    // a new Kind needs its own case above.
    return nullptr;
}
} // namespace

TEST(UpnpDateTimeTest, ParseTable)
{
    struct Case {
        Kind kind;
        const char* text;
        bool valid;
        // Rows with valid == false carry zeros here as fillers; the loop does not compare them.
        int hour, tzHour, tzMinute, millisecond; // checked when valid
        const char* serialized;                  // checked when not null
    };
    // The sign of an offset or a duration sits on the hour alone: "-05:30" gives tzHour -5 and
    // tzMinute 30. An hour of zero cannot hold it, so "-00:30" comes back as "+00:30". The
    // fraction is read as a whole number of milliseconds, not as a decimal: ".5" gives 5 and
    // prints as ".005". An empty zone text means "Z". Trailing text is ignored after the zone of a
    // full date-time, but makes a lone zone, duration or date invalid.
    const Case cases[] = {
        {kDateTime, "2010-05-06T07:08:09", true, 7, 0, 0, 0, "2010-05-06T07:08:09.000Z"},
        {kDateTime, "2010-05-06T07:08:09.123+09:00", true, 7, 9, 0, 123, "2010-05-06T07:08:09.123+09:00"},
        {kDateTime, "2010-05-06T07:08:09-05:30", true, 7, -5, 30, 0, "2010-05-06T07:08:09.000-05:30"},
        {kDateTime, "2010-05-06T07:08:09-00:30", true, 7, 0, 30, 0, "2010-05-06T07:08:09.000+00:30"},
        {kDateTime, "2010-05-06T07:08:09Zjunk", true, 7, 0, 0, 0, nullptr}, // after the zone: ignored
        {kDateTime, "2010-05-06", false, 0, 0, 0, 0, nullptr},
        {kDateTime, "2010-05-06T", false, 0, 0, 0, 0, nullptr},
        {kDateTime, "2010-05-06 07:08:09", false, 0, 0, 0, 0, nullptr},
        {kDateTime, "2010-05-06T07:08:09+09", false, 0, 0, 0, 0, nullptr},
        {kTimeZone, "+0900", true, 0, 9, 0, 0, "+09:00"},
        {kTimeZone, "+09:00", true, 0, 9, 0, 0, "+09:00"},
        {kTimeZone, "+09", false, 0, 0, 0, 0, nullptr},
        {kTimeZone, "Z", true, 0, 0, 0, 0, "Z"},
        {kTimeZone, "", true, 0, 0, 0, 0, "Z"},
        {kTimeZone, "-", false, 0, 0, 0, 0, nullptr},
        {kTimeZone, "09:00", false, 0, 0, 0, 0, nullptr},
        {kTimeZone, "+09:00x", false, 0, 0, 0, 0, nullptr},
        {kDuration, "-1:30:00", true, -1, 0, 0, 0, "-1:30:00.000"},
        {kDuration, ":30:00", true, 0, 0, 0, 0, "00:30:00.000"},
        {kDuration, "+2:00:00.5", true, 2, 0, 0, 5, "02:00:00.005"},
        {kDuration, "100:00:00", true, 100, 0, 0, 0, "100:00:00.000"},
        {kDuration, "-", false, 0, 0, 0, 0, nullptr},
        {kDuration, "1:00:00.", false, 0, 0, 0, 0, nullptr},
        {kDuration, "1:00:00x", false, 0, 0, 0, 0, nullptr},
        {kTime, "07:08:09.500+01:00", true, 7, 1, 0, 500, "07:08:09.500+01:00"},
        {kTime, "07:08:09", true, 7, 0, 0, 0, "07:08:09.000Z"},
        {kTime, "-07:08:09", false, 0, 0, 0, 0, nullptr},
        {kDate, "2010-13-45", true, 0, 0, 0, 0, "2010-13-45"}, // no calendar check
        {kDate, "2010-01-01x", false, 0, 0, 0, 0, nullptr},
        {kDate, "2010-01", false, 0, 0, 0, 0, nullptr},
        {kDate, "123456789-01-01", false, 0, 0, 0, 0, nullptr}, // nine digits
    };
    for (const Case& c : cases) {
        std::unique_ptr<UpnpDateTime> value = make(c.kind, c.text);
        EXPECT_EQ(c.valid, value->IsValid()) << c.text;
        // The constructor has already parsed this text and shows its outcome through IsValid();
        // parsing again on the same object exposes the status code. The getters below therefore
        // read what the second parse left behind.
        EXPECT_EQ(c.valid ? UPNP_OK : UPNP_ERR_INVALID, value->Parse(c.text)) << c.text;
        if (c.valid) {
            EXPECT_EQ(c.hour, value->GetHour()) << c.text;
            EXPECT_EQ(c.tzHour, value->GetTZHour()) << c.text;
            EXPECT_EQ(c.tzMinute, value->GetTZMinute()) << c.text;
            EXPECT_EQ(c.millisecond, value->GetMillisecond()) << c.text;
        }
        if (c.serialized != nullptr) {
            EXPECT_EQ(c.serialized, serialized(*value)) << c.text;
        }
        // Null text must yield an invalid object rather than a crash. Running this in the loop
        // covers the five kinds, since each has rows in the table.
        EXPECT_FALSE(make(c.kind, nullptr)->IsValid());
    }
}

TEST(UpnpDateTimeTest, SpecialWords)
{
    struct Case {
        const char* text;
        bool notImplemented;
        bool noInformation;
    };
    // These two words are not dates, so IsValid() stays false, yet the object remembers which one
    // it was given and serialises it back unchanged.
    const Case cases[] = {{"NOT_IMPLEMENTED", true, false}, {"NO_INFORMATION", false, true}};
    for (const Case& c : cases) {
        UpnpDateTime value(c.text);
        EXPECT_FALSE(value.IsValid());
        EXPECT_EQ(c.notImplemented, value.IsNotImplemented());
        EXPECT_EQ(c.noInformation, value.HasNoInformation());
        EXPECT_EQ(c.text, serialized(value));
        // The copy has to carry the special word along, although its source is not valid.
        UpnpDateTime copy(value);
        EXPECT_FALSE(copy.IsValid());
        EXPECT_EQ(c.text, serialized(copy));
    }
    // The words are matched with case: in lower case the text is just an invalid date and sets no
    // flag.
    UpnpDateTime lower("no_information");
    EXPECT_FALSE(lower.IsValid());
    EXPECT_FALSE(lower.HasNoInformation());
}

TEST(UpnpDateTimeTest, RangeChecksInTheConstructors)
{
    // The accepted call is the baseline. Each rejected call below changes a single argument of it,
    // so the failure can come only from that value.
    EXPECT_TRUE(UpnpDateTime(2010, 1, 1, 0, 0, 0, 0, 0, 0).IsValid());
    EXPECT_FALSE(UpnpDateTime(10000, 1, 1, 0, 0, 0, 0, 0, 0).IsValid());
    EXPECT_FALSE(UpnpDateTime(2010, 1, 1, 100, 0, 0, 0, 0, 0).IsValid());
    EXPECT_FALSE(UpnpDateTime(2010, 1, 1, 0, 0, 0, 1000, 0, 0).IsValid());
    EXPECT_FALSE(UpnpDateTime(2010, 1, 1, 0, 0, 0, 0, -100, 0).IsValid());
    EXPECT_FALSE(UpnpDateTime(2010, 1, 1, 0, 0, 0, 0, 0, -1).IsValid());

    UpnpDateTime big("99999-01-01T00:00:00"); // parses: syntax only
    EXPECT_TRUE(big.IsValid());
    // Copying applies the range checks that parsing skips, so a valid source can give an invalid
    // copy: year 99999 fails here. UpnpDate takes the same year and fails too, while UpnpTime uses
    // just the time part and stays valid.
    EXPECT_FALSE(UpnpDateTime(big).IsValid());
    EXPECT_FALSE(UpnpDate(big).IsValid());
    EXPECT_TRUE(UpnpTime(big).IsValid());

    UpnpDuration longOne("100:00:00");
    // A duration may exceed 99 hours, so this copy passes where the conversion to a time fails.
    EXPECT_TRUE(UpnpDuration(longOne).IsValid());
    EXPECT_FALSE(UpnpTime(longOne).IsValid()); // hour 100 is not a time of day

    UpnpTimeZone zone("-05:30");
    UpnpTime time(7, 8, 9, 10, zone);
    EXPECT_TRUE(time.IsValid());
    EXPECT_EQ("07:08:09.010-05:30", serialized(time));
    UpnpDate date("2010-05-06");
    // The date comes from the first argument, the time of day and the zone from the second. The
    // conversions below take single parts out again; the one to a duration drops the zone, leaving
    // "07:08:09.010".
    UpnpDateTime joined(date, time);
    EXPECT_TRUE(joined.IsValid());
    EXPECT_EQ("2010-05-06T07:08:09.010-05:30", serialized(joined));
    EXPECT_EQ("-05:30", serialized(UpnpTimeZone(joined)));
    EXPECT_EQ("2010-05-06", serialized(UpnpDate(joined)));
    EXPECT_EQ("07:08:09.010", serialized(UpnpDuration(time)));
    // The numbers are in range, but "+9" does not parse as a zone, and an invalid zone makes the
    // whole time invalid.
    EXPECT_FALSE(UpnpTime(7, 8, 9, 10, UpnpTimeZone("+9")).IsValid());
}

TEST(UpnpDateTimeTest, LongTextsAreCutAt39Characters)
{
    struct Case {
        Kind kind;
        const char* text;
    };
    // Eight digits per number pass the syntax check. The date-time text is 74 characters long and
    // the time 47, so those two need the cut; the duration, at 36, is under the limit.
    const Case cases[] = {
        {kDateTime, "99999999-99999999-99999999T99999999:99999999:99999999.99999999-99:99999999"},
        {kDuration, "-99999999:99999999:99999999.99999999"},
        {kTime, "99999999:99999999:99999999.99999999+99:99999999"},
        {kDate, "99999999-99999999-99999999"},
        {kTimeZone, "-99:99999999"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<UpnpDateTime> value = make(c.kind, c.text);
        ASSERT_TRUE(value->IsValid()) << c.text;
        std::string text = serialized(*value);
        EXPECT_LE(text.size(), 39u) << c.text;
        char buffer[64];
        // 64 bytes hold 39 characters and the terminator with room to spare, so this overload
        // reports success and must give the same, already cut, text as the allocating one.
        int rc = value->Serialize(buffer, sizeof buffer);
        EXPECT_EQ(UPNP_OK, rc);
        EXPECT_EQ(text, buffer);
    }
}

TEST(UpnpDateTimeTest, SerializeIntoSmallBuffers)
{
    UpnpDateTime value("2010-05-06T07:08:09");
    const std::string full = "2010-05-06T07:08:09.000Z";
    // The text has 24 characters, so the sizes run from 0 to 25, the first that also holds the
    // terminator. At 25 the guard byte buffer[size] still lies inside the 40-byte array.
    for (int size = 0; size <= static_cast<int>(full.size()) + 1; ++size) {
        char buffer[40];
        // The filler makes a write beyond the given size visible.
        memset(buffer, 'G', sizeof buffer);
        int rc = value.Serialize(buffer, size);
        if (size > static_cast<int>(full.size())) {
            EXPECT_EQ(UPNP_OK, rc);
            EXPECT_EQ(full, buffer);
        } else {
            EXPECT_EQ(UPNP_ERR_TRUNCATED, rc) << size;
            if (size > 0) {
                // A cut text is still terminated, which costs one byte of the size: size 5 leaves
                // "2010".
                EXPECT_EQ(full.substr(0, size - 1), buffer) << size;
            } else {
                // With size 0 there is no room even for a terminator, so the buffer must stay
                // untouched.
                EXPECT_EQ('G', buffer[0]);
            }
        }
        EXPECT_EQ('G', buffer[size]) << size;
    }
    EXPECT_EQ(UPNP_ERR_INVALID, value.Serialize(nullptr, 10));
}
