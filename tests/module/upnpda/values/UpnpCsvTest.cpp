// The CSV lists: parsing with escapes, the string, number and Filter forms, bounded writing.
#include "UpnpCsv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PirlAllocFail.h"
#include "UpnpCsvString.h"
#include "UpnpCsvUI4.h"
#include "UpnpMmFilter.h"
#include "UpnpStatus.h"

namespace
{
// Tests comma-separated lists in both directions: text parsed into elements, and elements written
// back with escapes. The helper copies a list into a vector so that whole results can be compared
// at once. String lists, unsigned number lists and the Filter form share the same parsing and
// writing, and a derived class with its own separator and escape shows that parsing goes through
// overridable steps. The last test makes allocations fail at chosen points and checks which
// elements and status remain.
std::vector<std::string> elements(const UpnpCsv& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i) {
        out.push_back(list.GetElementString(i));
    }
    return out;
}
} // namespace

TEST(UpnpCsvTest, ParseTable)
{
    struct Case {
        const char* text;
        int rc;
        std::vector<std::string> elements;
        const char* serialised; // null: not checked
    };
    // Each unescaped comma separates two elements, so the empty text gives one empty element and
    // ",," gives three. An escape before an ordinary character is dropped, which is why \x is
    // written back as x. A backslash at the end has nothing to escape and makes the list invalid,
    // without keeping the element it stands in.
    const Case cases[] = {
        {"a\\,b,c", UPNP_OK, {"a,b", "c"}, "a\\,b,c"},
        {"a,b", UPNP_OK, {"a", "b"}, "a,b"},
        {"", UPNP_OK, {""}, ""},
        {"a,", UPNP_OK, {"a", ""}, "a,"},
        {",,", UPNP_OK, {"", "", ""}, ",,"},
        {"a\\\\b", UPNP_OK, {"a\\b"}, "a\\\\b"},
        {"\\x", UPNP_OK, {"x"}, "x"},
        {"a,b\\", UPNP_ERR_INVALID, {"a"}, nullptr}, // elements before the failure stay
        {"\\", UPNP_ERR_INVALID, {}, nullptr},
    };
    for (const Case& c : cases) {
        UpnpCsvString list(c.text);
        EXPECT_EQ(c.rc, list.GetStatus()) << c.text;
        EXPECT_EQ(c.rc == UPNP_OK, list.IsValid()) << c.text;
        EXPECT_EQ(c.elements, elements(list)) << c.text;
        if (c.serialised != nullptr) {
            char buffer[64];
            EXPECT_EQ(UPNP_OK, list.Serialize(buffer, sizeof buffer)) << c.text;
            EXPECT_STREQ(c.serialised, buffer) << c.text;
        }
        // A list built by Parse is full.
        EXPECT_EQ(UPNP_ERR_INVALID, list.AddElementString("more")) << c.text;
    }
}

TEST(UpnpCsvTest, NullTextLeavesAnEmptyInvalidList)
{
    UpnpCsvString list(static_cast<const char*>(nullptr));
    EXPECT_EQ(UPNP_ERR_INVALID, list.GetStatus());
    EXPECT_EQ(0, list.GetCount());
    EXPECT_EQ(UPNP_ERR_INVALID, list.Parse(nullptr));
    char buffer[4];
    // The status differs from that of a badly escaped text: after null text the list was never set
    // up for elements, whereas a failed parse leaves one that refuses additions with
    // UPNP_ERR_INVALID.
    EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, list.Serialize(buffer, sizeof buffer));
    EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, list.AddElementString("a"));
}

TEST(UpnpCsvTest, BuiltListsAndAccess)
{
    // The number given here is a fixed maximum; the third element is refused and the list does not
    // grow.
    UpnpCsvString list(2);
    EXPECT_TRUE(list.IsValid());
    EXPECT_FALSE(list.IsIncluded("a")); // empty
    EXPECT_EQ(UPNP_OK, list.AddElement("a,b"));
    EXPECT_EQ(UPNP_OK, list.AddElementString("c"));
    EXPECT_EQ(UPNP_ERR_INVALID, list.AddElement("d"));
    EXPECT_EQ(UPNP_ERR_INVALID, list.AddElement(nullptr));
    EXPECT_TRUE(list.IsIncluded("c"));
    EXPECT_FALSE(list.IsIncluded("C"));
    // Elements are held without escapes. The backslash appears only when the list is serialised.
    EXPECT_STREQ("a,b", list.GetElement(0));
    EXPECT_EQ(nullptr, list.GetElement(2));
    EXPECT_EQ(nullptr, list.GetElement(-1));
    char buffer[16];
    EXPECT_EQ(UPNP_OK, list.Serialize(buffer, sizeof buffer));
    EXPECT_STREQ("a\\,b,c", buffer);

    // A list with no elements serialises to the same empty text as a list holding one empty
    // string, so the text alone does not tell them apart.
    UpnpCsvString empty(0);
    EXPECT_EQ(UPNP_OK, empty.Serialize(buffer, sizeof buffer));
    EXPECT_STREQ("", buffer);
}

TEST(UpnpCsvTest, SerializeNeverWritesPastTheBuffer)
{
    UpnpCsvString list("ab,c\\,d");
    const std::string full = "ab,c\\,d";
    // The text has 7 characters, so sizes 0 to 7 must report truncation and 8, with the
    // terminator, is the first that fits.
    for (long size = 0; size <= static_cast<long>(full.size()) + 1; ++size) {
        // The extra last byte lies just past the size given to Serialize and must keep its G.
        std::vector<char> buffer(size + 1, 'G');
        int rc = list.Serialize(buffer.data(), size);
        EXPECT_EQ('G', buffer[size]) << size;
        if (size > static_cast<long>(full.size())) {
            EXPECT_EQ(UPNP_OK, rc);
            EXPECT_EQ(full, buffer.data());
        } else {
            EXPECT_EQ(UPNP_ERR_TRUNCATED, rc) << size;
            if (size > 0) {
                // Reading the buffer as a C string relies on truncated output being terminated; it
                // must also be a prefix of the full text. Size 0 is left out since it has no room
                // even for the terminator.
                std::string written = buffer.data();
                EXPECT_EQ(0u, full.find(written)) << size << " " << written;
            }
        }
    }
}

TEST(UpnpCsvTest, UnsignedLists)
{
    // An empty text means no numbers here, but one empty element in a string list.
    UpnpCsvUI4 empty("");
    EXPECT_TRUE(empty.IsValid());
    EXPECT_EQ(0, empty.GetCount());
    UpnpCsvString emptyStrings("");
    EXPECT_EQ(1, emptyStrings.GetCount());

    // A space before a number is accepted. The x still counts as an element, and the failure shows
    // only when that element is read.
    UpnpCsvUI4 list("1, 2,x,4294967295");
    ASSERT_EQ(4, list.GetCount());
    unsigned int value = 0;
    EXPECT_EQ(UPNP_OK, list.GetElement(0, &value));
    EXPECT_EQ(1u, value);
    EXPECT_EQ(UPNP_OK, list.GetElement(1, &value));
    EXPECT_EQ(2u, value);
    EXPECT_EQ(UPNP_ERR_INVALID, list.GetElement(2, &value));
    // A failed read overwrites the output with the largest unsigned value, which is also a valid
    // element, as index 3 shows. Callers must therefore look at the status and not at the value.
    EXPECT_EQ(4294967295u, value);
    EXPECT_EQ(UPNP_OK, list.GetElement(3, &value));
    EXPECT_EQ(UPNP_ERR_INVALID, list.GetElement(4, &value));

    UpnpCsvUI4 built(2);
    EXPECT_EQ(UPNP_OK, built.AddElement(0u));
    EXPECT_EQ(UPNP_OK, built.AddElement(4294967295u));
    char buffer[32];
    EXPECT_EQ(UPNP_OK, built.Serialize(buffer, sizeof buffer));
    EXPECT_STREQ("0,4294967295", buffer);
}

TEST(UpnpCsvTest, Filters)
{
    struct Case {
        const char* filter;
        const char* name;
        bool included;
    };
    // A * element includes every name, wherever it stands in the list. Otherwise the name must
    // match an element exactly, case included, and an empty filter includes nothing.
    const Case cases[] = {
        {"dc:title,*", "upnp:class", true},      {"dc:title,*", "res@size", true},
        {"dc:title,res@size", "res@size", true}, {"dc:title,res@size", "res@duration", false},
        {"dc:title", "DC:TITLE", false},         {"", "x", false},
    };
    for (const Case& c : cases) {
        UpnpMmFilter filter(c.filter);
        EXPECT_EQ(c.included, filter.IsIncluded(c.name)) << c.filter << " " << c.name;
        const UpnpCsvString& base = filter; // the override is reached through the base slot
        EXPECT_EQ(c.included, base.IsIncluded(c.name)) << c.filter << " " << c.name;
    }
}

namespace
{
// A derived syntax: the escape character doubles the next character. Parse must reach it
// through the virtual steps.
class DoublingCsv : public UpnpCsvString
{
  public:
    DoublingCsv() : UpnpCsvString(';', '^') {}
    int steps = 0;

  protected:
    int getMaxElements(const char* text) const override { return UpnpCsvString::getMaxElements(text); }
    // Each escape writes two characters where the base syntax writes one, so twice the base length
    // is enough for any element.
    int getEscapedLen(const char** position, int* status) const override
    {
        int n = UpnpCsvString::getEscapedLen(position, status);
        return n * 2;
    }
    int deescape(const char** source, char** destination) const override
    {
        // The source points at the escape character itself, so the character to double is the next
        // one, and both are consumed. For ^b it writes bb. A character must follow the escape.
        char c = (*source)[1];
        *(*destination)++ = c;
        *(*destination)++ = c;
        *source += 2;
        return UPNP_OK;
    }
    void clear() override
    {
        ++steps;
        UpnpCsvString::clear();
    }
};
} // namespace

TEST(UpnpCsvTest, DerivedSyntaxThroughTheVirtualSteps)
{
    // Parse is called on the finished object because virtual calls made inside a base constructor
    // would not reach the overrides of this class.
    DoublingCsv list;
    EXPECT_EQ(UPNP_OK, list.Parse("a^b;c,d"));
    // Parse clears the list once, through the override.
    EXPECT_EQ(1, list.steps);
    ASSERT_EQ(2, list.GetCount());
    EXPECT_STREQ("abb", list.GetElement(0));
    // The comma is ordinary text now that the separator is a semicolon.
    EXPECT_STREQ("c,d", list.GetElement(1));
}

TEST(UpnpCsvTest, OutOfMemory)
{
    g_failAfter = 0;
    UpnpCsvString noArray(4);
    // A list built by size reports a missing array as not initialised, while the parsing
    // constructor below reports the same failure as out of memory.
    EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, noArray.GetStatus());
    EXPECT_EQ(0, noArray.GetMaxElements());
    EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, noArray.AddElement("a"));

    g_failAfter = 0; // the element array
    UpnpCsvString slots("a,b");
    EXPECT_EQ(VASK_ERR_NO_MEMORY, slots.GetStatus());
    EXPECT_EQ(0, slots.GetCount());

    g_failAfter = 2; // the array and the first element, then the second fails
    UpnpCsvString second("a,b");
    EXPECT_EQ(VASK_ERR_NO_MEMORY, second.GetStatus());
    EXPECT_FALSE(second.IsValid());
    ASSERT_EQ(1, second.GetCount());
    EXPECT_STREQ("a", second.GetElement(0));

    UpnpCsvString list(1);
    // Armed after the list has its array, so it is the storage for the element that fails; the
    // count must not move.
    g_failAfter = 0;
    EXPECT_EQ(VASK_ERR_NO_MEMORY, list.AddElement("a"));
    EXPECT_EQ(0, list.GetCount());
    // Disarms the hook so that it cannot reach later tests.
    g_failAfter = -1;
}
