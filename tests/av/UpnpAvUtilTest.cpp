// AV value helpers: number texts with their own failure values, quoted parameters copied
// without touching the caller's text, and the element writers into short buffers.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "UpnpAvEnumList.h"
#include "UpnpAvStatus.h"
#include "UpnpAvUtil.h"
#include "UpnpCdsUtilXml.h"

// Checks the AV helpers mostly through tables of inputs and expected results, including what they
// leave behind on failure. Number conversions must overwrite their output even when they fail,
// string copies must leave the source alone, and XML writers must respect the room they are given.
// The writers share a cursor and a remaining count passed by address, and the last test runs each
// of them at every buffer size from an exact fit down to one byte.
TEST(UpnpAvUtilTest, NumbersStoreTheirOwnFailureValues)
{
    struct Case {
        const char* text;
        int rcU4;
        unsigned u4;
        int rcI4;
        int i4;
    };
    // "-5" separates the two conversions: the unsigned one refuses it, the signed one stores -5.
    // 4294967296 is 2 to the power 32, one more than UINT_MAX, so it fails both 32-bit
    // conversions.
    const Case cases[] = {
        {"42", 0, 42, 0, 42},
        {" \t7", 0, 7, 0, 7},
        {"12ab", 7000, UINT_MAX, 7000, INT_MAX}, // never the digits a partial parse left
        {"", 7000, UINT_MAX, 7000, INT_MAX},
        {nullptr, 7000, UINT_MAX, 7000, INT_MAX},
        {"-5", 7000, UINT_MAX, 0, -5},
        {"4294967296", 7000, UINT_MAX, 7000, INT_MAX},
        {"x", 7000, UINT_MAX, 7000, INT_MAX},
    };
    for (const Case& c : cases) {
        // The outputs start at 1, a value no row expects, so a conversion that fails without
        // storing its failure value is noticed.
        unsigned u4 = 1;
        int i4 = 1;
        unsigned long u8 = 1;
        long i8 = 1;
        const char* what = c.text ? c.text : "null";
        EXPECT_EQ(c.rcU4, UpnpAvUtilString2UI4(c.text, &u4)) << what;
        EXPECT_EQ(c.u4, u4) << what;
        EXPECT_EQ(c.rcI4, UpnpAvUtilString2I4(c.text, &i4)) << what;
        EXPECT_EQ(c.i4, i4) << what;
        // 4294967296 is left out because it is too large for 32 bits only and is a valid 64-bit
        // number. The null test comes first, as strcmp must not be given a null pointer.
        if (c.rcU4 != 0 && (c.text == nullptr || strcmp(c.text, "4294967296") != 0)) {
            EXPECT_EQ(7000, UpnpAvUtilString2UI8(c.text, &u8)) << what;
            EXPECT_EQ(ULONG_MAX, u8) << what;
        }
        if (c.rcI4 != 0 && (c.text == nullptr || strcmp(c.text, "4294967296") != 0)) {
            EXPECT_EQ(7000, UpnpAvUtilString2I8(c.text, &i8)) << what;
            EXPECT_EQ(LONG_MAX, i8) << what;
        }
    }
    unsigned long u8 = 0;
    // The largest valid number equals the failure value ULONG_MAX, so only the return code tells
    // success from failure.
    EXPECT_EQ(0, UpnpAvUtilString2UI8("18446744073709551615", &u8));
    EXPECT_EQ(ULONG_MAX, u8);
    // Letter case is ignored, and a number other than 1 such as "2" does not count as true.
    EXPECT_TRUE(UpnpAvUtilString2Boolean("YeS"));
    EXPECT_FALSE(UpnpAvUtilString2Boolean("2"));
    EXPECT_STREQ("1", UpnpAvUtilBoolean2String(true));
    EXPECT_EQ(0, UpnpAvUtilBoolean2Integer(false));
}

TEST(UpnpAvUtilTest, StringsAndQuotes)
{
    // A literal lives in read-only memory: writing into it would crash here.
    struct Case {
        const char* text;
        const char* copy;
    };
    // Quotes are removed only as a pair. A lone quote and "a with no closing quote are copied as
    // they are, and two quotes give an empty string.
    const Case cases[] = {
        {"\"quoted\"", "quoted"}, {"\"\"", ""}, {"\"", "\""}, {"plain", "plain"}, {"\"a", "\"a"}};
    for (const Case& c : cases) {
        // The copy belongs to the caller and is released with delete[], hence the array form of
        // unique_ptr.
        std::unique_ptr<char[]> copy(UpnpAvUtilParamDup(c.text));
        ASSERT_NE(nullptr, copy);
        EXPECT_STREQ(c.copy, copy.get());
    }
    EXPECT_EQ(nullptr, UpnpAvUtilParamDup(nullptr));

    std::unique_ptr<char[]> part(UpnpAvUtilCreateCopyString("abcdef", 3));
    EXPECT_STREQ("abc", part.get());
    EXPECT_EQ(nullptr, UpnpAvUtilCreateCopyString(nullptr, 3));
    // A local array and not a literal, so that trimming may write into it. The blank between a and
    // b has to survive.
    char padded[] = " \t a b \t ";
    EXPECT_STREQ("a b", UpnpAvUtilTrim(padded));
    EXPECT_TRUE(UpnpAvUtilIsWhiteSpace("   "));
    EXPECT_FALSE(UpnpAvUtilIsWhiteSpace(" x "));

    // The backslash keeps the inner quote from ending the string, so the pointer moves over six
    // characters and stops at the blank before rest.
    const char* p = "\"a\\\"b\" rest";
    int status = -1;
    EXPECT_EQ(5, UpnpAvUtilGetQuotedStringLen(&p, &status));
    EXPECT_EQ(0, status);
    EXPECT_STREQ(" rest", p);
    // The text ends right after a backslash, with no closing quote. The scan must not take the
    // terminator for an escaped character and run on; it reports length 0 and status 7000.
    const char* open = "\"abc\\";
    EXPECT_EQ(0, UpnpAvUtilGetQuotedStringLen(&open, &status));
    EXPECT_EQ(7000, status);

    UpnpAvEnumList owned(2);
    EXPECT_EQ(0, owned.AddElement(3));
    EXPECT_EQ(0, owned.AddElement(4));
    // The list has room for two and does not grow. The refused third element leaves the others in
    // place, so index 1 still gives 4.
    EXPECT_EQ(7000, owned.AddElement(5));
    EXPECT_EQ(4, owned.GetElement(1));
    int values[] = {7, 8};
    // A list built over an existing array counts its values at once. It is therefore full from the
    // start and refuses another element.
    UpnpAvEnumList wrapped(2, values);
    EXPECT_EQ(2, wrapped.GetCount());
    EXPECT_EQ(7000, wrapped.AddElement(1));
    EXPECT_TRUE(wrapped.IsMemoryAllocated());
}

TEST(UpnpAvUtilTest, ElementWritersStayInsideShortBuffers)
{
    // The second attribute has a null value, which must be written as n="" and not be dropped or
    // read.
    UpnpXmlAttribute attributes[] = {{const_cast<char*>("id"), const_cast<char*>("1&2")},
                                     {const_cast<char*>("n"), nullptr}};
    struct Case {
        const char* what;
        // Lambdas without captures convert to this plain function pointer, so one loop can drive
        // writers with different parameter lists. Those with fixed attributes ignore the third
        // parameter.
        int (*write)(char**, unsigned long*, const UpnpXmlAttribute*);
        const char* text;
    };
    // Of these writers only "open n" ends without a newline; the expected texts fix that
    // difference.
    const Case cases[] = {
        {"0",
         [](char** p, unsigned long* r, const UpnpXmlAttribute*) {
             return UpnpCdsUtilMakeXmlElem0Attr(p, r, "dc:title", "a<b");
         },
         "<dc:title>a&lt;b</dc:title>\n"},
        {"1",
         [](char** p, unsigned long* r, const UpnpXmlAttribute*) {
             return UpnpCdsUtilMakeXmlElem1Attr(p, r, "res", "u", "size", "\"9\"");
         },
         "<res size=\"&quot;9&quot;\">u</res>\n"},
        {"2",
         [](char** p, unsigned long* r, const UpnpXmlAttribute*) {
             return UpnpCdsUtilMakeXmlElem2Attr(p, r, "t", "v", "a", "1", "b", "2");
         },
         "<t a=\"1\" b=\"2\">v</t>\n"},
        {"3",
         [](char** p, unsigned long* r, const UpnpXmlAttribute*) {
             return UpnpCdsUtilMakeXmlElem3Attr(p, r, "t", "", "a", "1", "b", "2", "c", "3");
         },
         "<t a=\"1\" b=\"2\" c=\"3\"></t>\n"},
        {"open 2",
         [](char** p, unsigned long* r, const UpnpXmlAttribute*) {
             return UpnpCdsUtilOpenXmlElem2Attr(p, r, "item", "id", "1", "parentID", "0");
         },
         "<item id=\"1\" parentID=\"0\">\n"},
        {"open 3",
         [](char** p, unsigned long* r, const UpnpXmlAttribute*) {
             return UpnpCdsUtilOpenXmlElem3Attr(p, r, "item", "a", "1", "b", "2", "c", "'");
         },
         "<item a=\"1\" b=\"2\" c=\"&apos;\">\n"},
        {"open 4",
         [](char** p, unsigned long* r, const UpnpXmlAttribute*) {
             return UpnpCdsUtilOpenXmlElem4Attr(p, r, "x", "a", "1", "b", "2", "c", "3", "d", "4");
         },
         "<x a=\"1\" b=\"2\" c=\"3\" d=\"4\">\n"},
        {"open n",
         [](char** p, unsigned long* r, const UpnpXmlAttribute* a) {
             return UpnpCdsUtilOpenXmlElemNAttr(p, r, "container", 2, a);
         },
         "<container id=\"1&amp;2\" n=\"\">"},
        {"make n",
         [](char** p, unsigned long* r, const UpnpXmlAttribute* a) {
             return UpnpCdsUtilMakeXmlElemNAttr(p, r, "e", 2, a, "&");
         },
         "<e id=\"1&amp;2\" n=\"\">&amp;</e>\n"},
    };
    for (const Case& c : cases) {
        size_t length = strlen(c.text);
        // Exactly enough, then every shorter room: 7004, terminated, nothing written beyond.
        for (size_t room = length + 1; room > 0; --room) {
            // Eight marker bytes follow the room. A write just past the end changes buf[room],
            // which is checked after every call.
            std::vector<char> buf(room + 8, '#');
            char* pos = buf.data();
            unsigned long left = room;
            int rc = c.write(&pos, &left, attributes);
            if (room == length + 1) {
                EXPECT_EQ(0, rc) << c.what;
                EXPECT_EQ(c.text, std::string(buf.data())) << c.what;
                // The terminator is written but not counted as used: one byte is left and pos
                // points at it, so a following writer would overwrite it and continue the text.
                EXPECT_EQ(1u, left) << c.what;
                EXPECT_EQ(buf.data() + length, pos) << c.what;
            } else {
                EXPECT_EQ(UPNP_ERR_TRUNCATED, rc) << c.what << " " << room;
                EXPECT_EQ(0u, left) << c.what;
                EXPECT_EQ('\0', buf[room - 1]) << c.what << " " << room;
                // Whatever was written must be a beginning of the full text. Where exactly it is
                // cut is left open.
                EXPECT_EQ(0, std::string(c.text).compare(0, strlen(buf.data()), buf.data())) << c.what;
            }
            EXPECT_EQ('#', buf[room]) << c.what;
        }
    }
}
