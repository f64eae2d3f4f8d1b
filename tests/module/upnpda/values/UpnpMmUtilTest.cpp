// Argument-text conversions and string helpers of the UPnP layer.
#include "UpnpMmUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "UpnpStatus.h"

namespace
{
// Takes over a char array returned by the functions under test and releases it with delete[], so
// it fits only results allocated with new[].
struct Owned {
    explicit Owned(char* p) : text(p) {}
    std::unique_ptr<char[]> text;
};
} // namespace

TEST(UpnpMmUtilTest, Booleans)
{
    struct Case {
        const char* text;
        bool expected;
    };
    // The words are compared without case but as a whole: "yes " with its trailing blank is false,
    // as are null and an empty text.
    const Case cases[] = {{"TRUE", true}, {"Yes", true}, {"1", true},     {"true", true},  {"on", false},
                          {"", false},    {"0", false},  {"yes ", false}, {nullptr, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, UpnpMmUtilString2Boolean(c.text)) << (c.text ? c.text : "(null)");
    }
    EXPECT_STREQ("1", UpnpMmUtilBoolean2String(true));
    EXPECT_STREQ("0", UpnpMmUtilBoolean2String(false));
    EXPECT_EQ(1, UpnpMmUtilBoolean2Integer(true));
    EXPECT_EQ(0, UpnpMmUtilBoolean2Integer(false));
}

TEST(UpnpMmUtilTest, Unsigned)
{
    struct Case {
        const char* text;
        int rc;
        unsigned long ui4; // expected UI4 output
        unsigned long ui8; // expected UI8 output
    };
    // Leading blanks and tabs are skipped, a newline is not. A sign is refused, even a plus. On
    // these failures the output is still written, with the maximum of its type.
    const Case cases[] = {
        {" \t42", UPNP_OK, 42, 42},
        {"4294967295", UPNP_OK, UINT_MAX, UINT_MAX},
        {"+42", UPNP_ERR_INVALID, UINT_MAX, ULONG_MAX},
        {"-1", UPNP_ERR_INVALID, UINT_MAX, ULONG_MAX},
        {"", UPNP_ERR_INVALID, UINT_MAX, ULONG_MAX},
        {nullptr, UPNP_ERR_INVALID, UINT_MAX, ULONG_MAX},
        {"\n42", UPNP_ERR_INVALID, UINT_MAX, ULONG_MAX},
    };
    for (const Case& c : cases) {
        // Starting from 7, a value that appears in no row, shows that the output was really
        // written, on failure too.
        unsigned int ui4 = 7;
        unsigned long ui8 = 7;
        EXPECT_EQ(c.rc, UpnpMmUtilString2UI4(c.text, &ui4)) << (c.text ? c.text : "(null)");
        EXPECT_EQ(c.ui4, ui4) << (c.text ? c.text : "(null)");
        EXPECT_EQ(c.rc, UpnpMmUtilString2UI8(c.text, &ui8)) << (c.text ? c.text : "(null)");
        EXPECT_EQ(c.ui8, ui8) << (c.text ? c.text : "(null)");
    }
    // Limits: one past the 32-bit maximum fails only in 32 bits; the 64-bit maximum fits.
    unsigned int ui4 = 0;
    unsigned long ui8 = 0;
    EXPECT_EQ(UPNP_ERR_INVALID, UpnpMmUtilString2UI4("4294967296", &ui4));
    EXPECT_EQ(UPNP_OK, UpnpMmUtilString2UI8("4294967296", &ui8));
    EXPECT_EQ(4294967296UL, ui8);
    EXPECT_EQ(UPNP_OK, UpnpMmUtilString2UI8("18446744073709551615", &ui8));
    EXPECT_EQ(ULONG_MAX, ui8);
    // One above the 64-bit maximum must be reported as an error and not wrap round to 0.
    EXPECT_EQ(UPNP_ERR_INVALID, UpnpMmUtilString2UI8("18446744073709551616", &ui8));
    // Digits followed by other text are refused as a whole; the leading 42 is not accepted.
    EXPECT_EQ(UPNP_ERR_INVALID, UpnpMmUtilString2UI4("42x", &ui4));
}

TEST(UpnpMmUtilTest, Signed)
{
    struct Case {
        const char* text;
        int rc;
        long i4;
        long i8;
    };
    // Unlike the unsigned conversions, these accept a plus sign. In the last two rows rc describes
    // the 32-bit result, and i4 == 0 marks that the 64-bit conversion succeeds nevertheless.
    const Case cases[] = {
        {"", UPNP_ERR_INVALID, INT_MAX, LONG_MAX},
        {nullptr, UPNP_ERR_INVALID, INT_MAX, LONG_MAX},
        {"+42", UPNP_OK, 42, 42},
        {"-2147483648", UPNP_OK, INT_MIN, INT_MIN},
        {"-9223372036854775808", UPNP_ERR_INVALID, 0, LONG_MIN},
        {"9223372036854775807", UPNP_ERR_INVALID, 0, LONG_MAX},
    };
    for (const Case& c : cases) {
        int i4 = 7;
        long i8 = 7;
        int rc4 = UpnpMmUtilString2I4(c.text, &i4);
        int rc8 = UpnpMmUtilString2I8(c.text, &i8);
        // The 32-bit output is compared for successes and for null or empty text. For a number out
        // of range just the status is checked.
        if (c.rc == UPNP_OK || c.text == nullptr || *c.text == '\0') {
            EXPECT_EQ(c.rc, rc4) << (c.text ? c.text : "(null)");
            EXPECT_EQ(c.i4, i4) << (c.text ? c.text : "(null)");
        } else {
            EXPECT_EQ(UPNP_ERR_INVALID, rc4) << c.text; // beyond 32 bits
        }
        // Picks the 64-bit status from the marker: "-9223372036854775808" has i4 == 0, so UPNP_OK
        // is expected although rc is an error. Other rows share one status for both widths.
        EXPECT_EQ(c.i4 == 0 ? UPNP_OK : c.rc, rc8) << (c.text ? c.text : "(null)");
        EXPECT_EQ(c.i8, i8) << (c.text ? c.text : "(null)");
    }
    int i4 = 0;
    EXPECT_EQ(UPNP_ERR_INVALID, UpnpMmUtilString2I4("12 3", &i4));
}

TEST(UpnpMmUtilTest, Copies)
{
    Owned whole(UpnpMmUtilCreateCopyString("abc"));
    EXPECT_STREQ("abc", whole.text.get());
    EXPECT_EQ(nullptr, UpnpMmUtilCreateCopyString(nullptr));
    EXPECT_EQ(nullptr, UpnpMmUtilCreateCopyString(nullptr, 3));

    // n characters plus the terminator, zero-filled after an earlier end.
    Owned cut(UpnpMmUtilCreateCopyString("abcdef", 3));
    EXPECT_STREQ("abc", cut.text.get());
    Owned padded(UpnpMmUtilCreateCopyString("ab", 5));
    // A length of 5 means six bytes: two copied characters and four zeros. memcmp looks at the
    // bytes behind the first terminator, which a string comparison would not reach.
    const char expected[6] = {'a', 'b', 0, 0, 0, 0};
    EXPECT_EQ(0, memcmp(expected, padded.text.get(), sizeof expected));
}

TEST(UpnpMmUtilTest, TrimAndWhiteSpace)
{
    // A writable array, since the function takes a non-const text. Blanks and tabs go from both
    // ends, the inner blank stays, and the result is not freed here, unlike the copies above.
    char text[] = " \tab c\t ";
    EXPECT_STREQ("ab c", UpnpMmUtilTrim(text));
    char blanks[] = " \t ";
    char* trimmed = UpnpMmUtilTrim(blanks);
    // A text of nothing but blanks gives an empty string, not null.
    EXPECT_EQ('\0', *trimmed);

    struct Case {
        const char* text;
        bool expected;
    };
    // Here a tab does not count as white space, although the trim removes it. An empty text does
    // count.
    const Case cases[] = {{"", true}, {"   ", true}, {"\t", false}, {" a ", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, UpnpMmUtilIsWhiteSpace(c.text)) << "[" << c.text << "]";
    }
}

TEST(UpnpMmUtilTest, ParamDup)
{
    struct Case {
        const char* text;
        const char* copy;
        const char* left; // the argument afterwards
    };
    // Quotes are removed only as a pair. For "a" in quotes the copy is a, and the argument itself
    // loses its closing quote, leaving "a with the opening one. A lone quote is not a pair, so
    // text and copy stay as they were.
    const Case cases[] = {
        {"\"a\"", "a", "\"a"}, {"\"", "\"", "\""},    {"\"\"", "", "\""},
        {"ab", "ab", "ab"},    {"\"a", "\"a", "\"a"},
    };
    for (const Case& c : cases) {
        // The function changes its argument, so it gets a writable copy of the literal. c_str()
        // below then reads up to the terminator it may have placed.
        std::string text = c.text;
        Owned copy(UpnpMmUtilParamDup(&text[0]));
        EXPECT_STREQ(c.copy, copy.text.get()) << c.text;
        EXPECT_STREQ(c.left, text.c_str()) << c.text;
    }
}

TEST(UpnpMmUtilTest, QuotedStrings)
{
    struct Case {
        const char* text;
        int status;
        int length;         // the result
        size_t consumed;    // where the position ends
        const char* copied; // what the de-escape writes (on success)
    };
    // The length counts both quotes but not the escaping backslash, while the position moves over
    // every source character. In the first row six characters are read and five remain. On failure
    // the length is 0 and the position stops just behind the opening quote.
    const Case cases[] = {
        {"\"a\\\"b\"rest", UPNP_OK, 5, 6, "\"a\"b\""}, {"\"\"", UPNP_OK, 2, 2, "\"\""},
        {"\"a:b\";x", UPNP_OK, 5, 5, "\"a:b\""},       {"\"ab", UPNP_ERR_INVALID, 0, 1, nullptr},
        {"\"a\\", UPNP_ERR_INVALID, 0, 1, nullptr},
    };
    for (const Case& c : cases) {
        const char* p = c.text;
        int status = -1;
        EXPECT_EQ(c.length, UpnpMmUtilGetQuotedStringLen(&p, &status)) << c.text;
        EXPECT_EQ(c.status, status) << c.text;
        EXPECT_EQ(c.consumed, static_cast<size_t>(p - c.text)) << c.text;
        if (c.copied != nullptr) {
            char out[32];
            memset(out, 'X', sizeof out);
            const char* src = c.text;
            char* dst = out;
            EXPECT_EQ(UPNP_OK, UpnpMmUtilDeescapeQuotedString(&src, &dst)) << c.text;
            // The de-escape must write exactly the length computed above and read just as far, so
            // that length can be used to size the output buffer.
            EXPECT_EQ(c.length, dst - out) << c.text;
            EXPECT_EQ(c.consumed, static_cast<size_t>(src - c.text)) << c.text;
            // Built from the pointer difference, so the check does not rely on a terminator after
            // the text.
            EXPECT_EQ(std::string(c.copied), std::string(out, dst - out)) << c.text;
        }
    }
    // The de-escape of a text that ends early stops there with success; a backslash last fails.
    char out[8];
    const char* src = "\"ab";
    char* dst = out;
    // The length function refuses this same text, so a missing closing quote is noticed only
    // there.
    EXPECT_EQ(UPNP_OK, UpnpMmUtilDeescapeQuotedString(&src, &dst));
    EXPECT_EQ(3, dst - out);
    src = "\"a\\";
    dst = out;
    EXPECT_EQ(UPNP_ERR_INVALID, UpnpMmUtilDeescapeQuotedString(&src, &dst));
}
