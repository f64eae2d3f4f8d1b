// The text form: fixed widths, round trips of boundary values, the counting writer, and
// the sticky error of a reader that ran into a short, cut or malformed text.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>

#include "UpnpCpStatus.h"
#include "upnpCpSerializer.h"
#include "upnpCpTestSerializer.h"

namespace
{

// Builds the string from pointer and length, so a NUL inside the text is kept, and maps a null
// pointer to an empty string.
std::string Text(const upnpCpSerializer& s)
{
    return s.CStr() != nullptr ? std::string(s.CStr(), s.Length()) : std::string();
}

// Signed values have one place for the sign, "-" or "0", and then as many digits as the largest
// value needs: 1 + 10 for int and 1 + 19 for int64_t. Unsigned has no sign place, so it takes 10.
// A reader can thus take each field by its width, without separators.
TEST(upnpCpSerializerTest, NumbersRoundTripAtTheirFixedWidths)
{
    struct Case {
        enum { I32, U32, I64 } kind;
        int64_t value;
        const char* text;
    };
    const Case cases[] = {
        {Case::I32, INT32_MIN, "-2147483648"},
        {Case::I32, -1, "-0000000001"},
        {Case::I32, 0, "00000000000"},
        {Case::I32, INT32_MAX, "02147483647"},
        {Case::U32, 0, "0000000000"},
        {Case::U32, 1, "0000000001"},
        {Case::U32, UINT32_MAX, "4294967295"},
        {Case::I64, INT64_MIN, "-9223372036854775808"},
        {Case::I64, -1, "-0000000000000000001"},
        {Case::I64, INT64_MAX, "09223372036854775807"},
    };
    for (const Case& c : cases) {
        upnpCpSerializer writer;
        upnpCpTestSerializer counter;
        switch (c.kind) {
        case Case::I32:
            // The casts choose the overload, and with it the width; passing the int64_t as it is
            // would write 20 characters for all rows.
            writer << (int)c.value;
            counter << (int)c.value;
            break;
        case Case::U32:
            writer << (unsigned int)c.value;
            counter << (unsigned int)c.value;
            break;
        case Case::I64:
            writer << (int64_t)c.value;
            counter << (int64_t)c.value;
            break;
        }
        EXPECT_EQ(c.text, Text(writer)) << c.value;
        EXPECT_EQ(strlen(c.text), counter.Length()) << c.value;

        upnpCpSerializer reader(writer);
        int64_t back = 0;
        int rc = -1;
        if (c.kind == Case::I32) {
            // The start value 7 occurs in no row, so a read that reports success without storing
            // anything is noticed.
            int v = 7;
            rc = reader.Restore(v);
            back = v;
        } else if (c.kind == Case::U32) {
            unsigned int v = 7;
            rc = reader.Restore(v);
            back = v;
        } else {
            int64_t v = 7;
            rc = reader.Restore(v);
            back = v;
        }
        EXPECT_EQ(0, rc) << c.value;
        EXPECT_EQ(c.value, back);
        EXPECT_EQ(0u, reader.Remaining());
    }
}

TEST(upnpCpSerializerTest, StringsAndBooleansRoundTrip)
{
    struct Case {
        const char* value; // null: the null string
        const char* text;
        const char* back;
    };
    // Strings are a ten-digit length followed by the raw bytes. The third row has a body that
    // itself looks like a length, and the fourth has quotes and line breaks, 9 bytes in all; both
    // work because the reader goes by the count and nothing is escaped.
    const Case cases[] = {
        {nullptr, "0000000000", ""},
        {"", "0000000000", ""},
        {"0000000012", "00000000100000000012", "0000000012"},
        {"a \"q\"\r\nb'", "0000000009a \"q\"\r\nb'", "a \"q\"\r\nb'"},
    };
    for (const Case& c : cases) {
        upnpCpSerializer writer;
        upnpCpTestSerializer counter;
        writer << c.value << true << false;
        counter << c.value << true << false;
        std::string expected = std::string(c.text) + "10";
        EXPECT_EQ(expected, Text(writer));
        EXPECT_EQ(expected.size(), counter.Length());

        upnpCpSerializer reader(writer);
        VaskString s;
        // Both start with the opposite of what is expected, so an untouched variable fails the
        // test.
        bool t = false, f = true;
        reader >> s >> t >> f;
        EXPECT_EQ(0, reader.GetError());
        ASSERT_FALSE(s.IsNull()) << "a null string reads back as empty";
        EXPECT_EQ(c.back, std::string(s.CStr(), s.Length()));
        EXPECT_TRUE(t);
        EXPECT_FALSE(f);

        upnpCpSerializer again(writer);
        char buffer[32];
        // The filler leaves no zero byte in the buffer, so the terminator found by the comparison
        // must have been written by Restore.
        memset(buffer, '#', sizeof(buffer));
        EXPECT_EQ(0, again.Restore(buffer, sizeof(buffer)));
        EXPECT_STREQ(c.back, buffer);
    }
}

TEST(upnpCpSerializerTest, CountingWriterMatchesTheWriterForAMixedRecord)
{
    upnpCpSerializer writer;
    upnpCpTestSerializer counter;
    const char* udn = "uuid:12345678-aaaa-bbbb-cccc-0123456789ab";
    // The cast on nullptr selects the string overload and the one on -5 the 64-bit one. The widths
    // are 1 + 11 + 10 + 51 + 10 + 36 + 20 = 139.
    writer << true << 3 << 0u << udn << (const char*)nullptr << "http://198.18.0.2:80/d.xml" << (int64_t)-5;
    counter << true << 3 << 0u << udn << (const char*)nullptr << "http://198.18.0.2:80/d.xml" << (int64_t)-5;
    EXPECT_EQ(writer.Length(), counter.Length());
    EXPECT_EQ(0u, strlen(counter.CStr())) << "the counter writes nothing";
}

TEST(upnpCpSerializerTest, FailedReadsAreStickyAndLeaveOutputsAlone)
{
    struct Case {
        const char* text;
        int code;
    };
    // Each text is read as: bool, int, string; the first read that fails sets the code.
    const Case cases[] = {
        {"", UPNP_ERR_INVALID},                          // end where a boolean is due
        {"1-00000", UPNP_ERR_INVALID},                   // cut inside a number
        {"1000000000x0000000003ab", UPNP_ERR_INVALID},   // a number that does not convert
        {"1-00000000010000000005abc", UPNP_ERR_INVALID}, // cut inside a string body
        {"1000000000014294967295abc", UPNP_ERR_INVALID}, // a length that no text can hold
        {"1-0000000001000000000", UPNP_ERR_INVALID},     // cut inside a length
    };
    for (const Case& c : cases) {
        upnpCpSerializer reader{VaskString(c.text)};
        upnpCpSerializer copy(reader); // a copy reads from the start, like the original
        bool b = false;
        int i = 0;
        VaskString s("kept");
        reader >> b >> i >> s;
        // The >> operators can be chained and so return no code; the failure is asked for
        // afterwards. The string comes last, so it keeps its old value in all rows.
        EXPECT_EQ(c.code, reader.GetError()) << c.text;
        EXPECT_STREQ("kept", s.CStr()) << c.text;

        bool later = true;
        int64_t l = 42;
        char buffer[4] = "abc";
        // After the first failure, reads of other types are refused with the same code and do not
        // touch their outputs, even where the remaining text might have suited them.
        EXPECT_EQ(c.code, reader.Restore(later)) << c.text;
        EXPECT_EQ(c.code, reader.Restore(l));
        EXPECT_EQ(c.code, reader.Restore(buffer, sizeof(buffer)));
        EXPECT_TRUE(later);
        EXPECT_EQ(42, l);
        EXPECT_STREQ("abc", buffer);

        // The copy has its own position and error state, so the original's failure does not affect
        // it. Its first boolean is readable in all rows but the empty one.
        bool first = false;
        int again = copy.Restore(first);
        EXPECT_EQ(c.text[0] == '\0' ? UPNP_ERR_INVALID : 0, again) << c.text;
    }
}

TEST(upnpCpSerializerTest, NulInsideANumberFailsTheField)
{
    VaskString text("");
    // The length is passed because a NUL would otherwise end the text, and the literal is split
    // because "\0" followed by digits would be read as one octal escape. The first ten bytes are
    // the number field; a conversion that stopped at the NUL would wrongly accept it as 0.
    text.append("00000\0"
                "0001"
                "0",
                11);
    upnpCpSerializer reader(text);
    unsigned int u = 5;
    EXPECT_EQ(UPNP_ERR_INVALID, reader.Restore(u));
    EXPECT_EQ(5u, u);
}

// A null string gives a different code from an empty one: no text at all is a wrong state, while
// empty text is invalid input.
TEST(upnpCpSerializerTest, ReaderWithoutTextFailsWithState)
{
    upnpCpSerializer reader{VaskString(VaskString::NONE)};
    bool b = true;
    EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, reader.Restore(b));
    EXPECT_TRUE(b);
    unsigned int u = 9;
    EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, reader.Restore(u));
    EXPECT_EQ(9u, u);
}

TEST(upnpCpSerializerTest, StringLongerThanItsBufferIsCutTerminatedAndNotConsumed)
{
    upnpCpSerializer writer;
    writer << "abcdef" << 5;
    struct Case {
        unsigned int size;
        const char* expect;
    };
    const Case cases[] = {{6, "abcde"}, {3, "ab"}, {1, ""}};
    // A buffer of size n gets n - 1 characters and the terminator, so the 6 letters do not fit
    // into 6 bytes and become "abcde".
    for (const Case& c : cases) {
        upnpCpSerializer reader(writer);
        char buffer[8];
        memset(buffer, '#', sizeof(buffer));
        EXPECT_EQ(UPNP_ERR_TRUNCATED, reader.Restore(buffer, c.size));
        EXPECT_STREQ(c.expect, buffer);
        EXPECT_EQ('#', buffer[c.size]) << "nothing written past the buffer";
        // What remains is the 6 letters and the 11 characters of the int, so the ten-digit length
        // has been consumed but the body has not.
        EXPECT_EQ(6u + 11u, reader.Remaining()) << "the bytes stay unread";
    }
    upnpCpSerializer reader(writer);
    char untouched = '#';
    // With size 0 there is no room even for the terminator, so the byte must stay as it was.
    EXPECT_EQ(UPNP_ERR_TRUNCATED, reader.Restore(&untouched, 0));
    EXPECT_EQ('#', untouched);
    // Six letters and the terminator fill 7 bytes exactly, the smallest buffer that succeeds.
    char fits[7];
    upnpCpSerializer exact(writer);
    EXPECT_EQ(0, exact.Restore(fits, sizeof(fits)));
    EXPECT_STREQ("abcdef", fits);
}

} // namespace
