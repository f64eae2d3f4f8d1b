// XML attribute lists: copies, filtered writing, the length count and the SAX adapter.
#include "UpnpXmlAttributeList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PirlAllocFail.h"
#include "PplSaxAttrListImpl.h"
#include "PplSaxDocumentHandler.h"
#include "PplSaxParser.h"
#include "UpnpDaUtil.h"
#include "UpnpMmFilter.h"
#include "UpnpStatus.h"

namespace
{
// Checks attribute lists by writing them out as text and comparing that text with the counts the
// list reports. pair() and serialize() supply the input and the output, and escaped() gives the
// reference for the escaped length. Lists come from local arrays, from other lists, or from the
// attributes that a SAX parser hands to a handler. The last test makes chosen allocations fail
// through g_failAfter, a global counter that it puts back to -1 at its end.
UpnpXmlAttribute pair(const char* name, const char* value)
{
    // The struct holds non-const pointers, so const is cast away; the strings passed here are
    // literals, and nothing may write through these pointers.
    return UpnpXmlAttribute{const_cast<char*>(name), const_cast<char*>(value)};
}

// Returns the written text and puts the result of Serialize in n. The prefix becomes part of the
// key looked up in the filter and does not appear in the output.
std::string serialize(const UpnpXmlAttributeList& list, const UpnpMmFilter* filter, const char* prefix,
                      int* n)
{
    VaskString out("");
    *n = list.Serialize(out, filter, prefix);
    return out.CStr();
}

std::string escaped(const std::string& text)
{
    // The length excludes the terminator, hence the + 1 here and in the size passed on.
    std::unique_ptr<char[]> out(new char[UpnpDaUtilGetEscapedXMLLength(text.c_str()) + 1]);
    EXPECT_EQ(UPNP_OK,
              UpnpDaUtilEscapeXML(out.get(), text.c_str(), UpnpDaUtilGetEscapedXMLLength(text.c_str()) + 1));
    return out.get();
}
} // namespace

TEST(UpnpXmlAttributeListTest, WritesEscapedValuesThroughTheFilter)
{
    UpnpXmlAttribute attributes[] = {pair("id", "a<b"), pair("restricted", "1")};
    UpnpXmlAttributeList list(2, attributes);
    ASSERT_TRUE(list.IsMemoryAllocated());
    int n = 0;
    EXPECT_EQ(" id=\"a&lt;b\" restricted=\"1\"", serialize(list, nullptr, nullptr, &n));
    // The count is of characters after escaping: 12 for the id part, where a<b takes 6, plus 15
    // for the restricted part.
    EXPECT_EQ(27, n);

    UpnpMmFilter onlyId("@id");
    EXPECT_EQ(" id=\"a&lt;b\"", serialize(list, &onlyId, nullptr, &n));
    EXPECT_EQ(12, n);
    EXPECT_EQ("", serialize(list, &onlyId, "res", &n)); // the key is then "res@id"
    EXPECT_EQ(0, n);
    // With prefix "res" the keys are "res@size" and "res@duration"; the filter lists the first, so
    // duration is dropped.
    UpnpMmFilter resSize("res@size,dc:title");
    UpnpXmlAttribute resAttributes[] = {pair("size", "10"), pair("duration", "0:01")};
    UpnpXmlAttributeList res(2, resAttributes);
    EXPECT_EQ(" size=\"10\"", serialize(res, &resSize, "res", &n));
    UpnpMmFilter all("*");
    EXPECT_EQ(" size=\"10\" duration=\"0:01\"", serialize(res, &all, "res", &n));
}

TEST(UpnpXmlAttributeListTest, NullNamesAndValues)
{
    UpnpXmlAttribute attributes[] = {pair("a", nullptr), pair(nullptr, "x"), pair("b", "2")};
    UpnpXmlAttributeList list(3, attributes);
    ASSERT_EQ(3u, list.GetLength());
    // The u suffix selects the index overload; a plain 0 would convert equally well to a null name
    // pointer and be ambiguous.
    EXPECT_EQ(nullptr, list.GetValue(0u));
    EXPECT_EQ(nullptr, list.GetName(1u));
    // Index 3 is one past the last entry and gives null, the same answer as a stored null name.
    EXPECT_EQ(nullptr, list.GetName(3u));
    EXPECT_EQ(nullptr, list.GetValue(3u));
    EXPECT_STREQ("2", list.GetValue("b"));
    EXPECT_EQ(nullptr, list.GetValue("c"));
    EXPECT_EQ(nullptr, list.GetValue(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(list.isSerialize(1, nullptr, nullptr));
    int n = 0;
    // A null value is written as an empty one, while an entry with a null name is left out
    // although GetLength counts it.
    EXPECT_EQ(" a=\"\" b=\"2\"", serialize(list, nullptr, nullptr, &n));
    EXPECT_EQ(static_cast<unsigned>(n), list.GetSerializedLength(false, nullptr, nullptr));
}

TEST(UpnpXmlAttributeListTest, SerializedLengthMatchesWhatIsWritten)
{
    struct Case {
        std::vector<UpnpXmlAttribute> attributes;
        const char* filter; // null: none
        const char* prefix;
    };
    // The rows cover an empty list, characters that need escaping, a value that already holds an
    // entity, filters with and without a prefix, a quote inside a name, and a null value.
    const Case cases[] = {
        {{}, nullptr, nullptr},
        {{pair("id", "a<b>&c'd\"e"), pair("x", "")}, nullptr, nullptr},
        {{pair("id", "1"), pair("parentID", "0"), pair("restricted", "&amp;")}, "@id,@restricted", nullptr},
        {{pair("size", "12"), pair("protocolInfo", "http-get:*:audio/mpeg:*")}, "res@protocolInfo", "res"},
        {{pair("n\"ame", "v"), pair("o", nullptr)}, "*", nullptr},
    };
    for (const Case& c : cases) {
        UpnpXmlAttributeList list(static_cast<int>(c.attributes.size()),
                                  const_cast<UpnpXmlAttribute*>(c.attributes.data()));
        std::unique_ptr<UpnpMmFilter> filter(c.filter != nullptr ? new UpnpMmFilter(c.filter) : nullptr);
        int n = 0;
        std::string written = serialize(list, filter.get(), c.prefix, &n);
        EXPECT_EQ(written.size(), static_cast<size_t>(n));
        EXPECT_EQ(written.size(), list.GetSerializedLength(false, filter.get(), c.prefix)) << written;
        // With true the length is that of the whole written text escaped once more: a < in a value
        // is written as &lt; and then counted as &amp;lt;, 8 characters.
        EXPECT_EQ(escaped(written).size(), list.GetSerializedLength(true, filter.get(), c.prefix)) << written;
    }
}

TEST(UpnpXmlAttributeListTest, CopiesAndAppends)
{
    UpnpXmlAttribute first[] = {pair("a", "1")};
    UpnpXmlAttribute second[] = {pair("b", "2"), pair("c", nullptr)};
    UpnpXmlAttributeList list(1, first);
    UpnpXmlAttributeList other(2, second);
    ASSERT_EQ(UPNP_OK, list.Append(other));
    ASSERT_EQ(3u, list.GetLength());
    EXPECT_STREQ("a", list.GetName(0u));
    EXPECT_STREQ("b", list.GetName(1u));
    EXPECT_EQ(nullptr, list.GetValue(2u));
    // The source grows while it is being read, so the entries to add have to be fixed at the three
    // present at the start. Entries 3 to 5 then repeat 0 to 2.
    ASSERT_EQ(UPNP_OK, list.Append(list)); // itself
    EXPECT_EQ(6u, list.GetLength());
    EXPECT_STREQ("c", list.GetName(5u));

    UpnpXmlAttributeList copy(list);
    EXPECT_EQ(6u, copy.GetLength());
    // The copy has its own strings; with shared pointers one list would depend on the lifetime of
    // the other.
    EXPECT_NE(list.GetName(0u), copy.GetName(0u));
    EXPECT_STREQ("a", copy.GetName(3u));

    // No attributes and a null array make a valid list, whereas a negative count is refused.
    UpnpXmlAttributeList empty(0, nullptr);
    EXPECT_TRUE(empty.IsMemoryAllocated());
    int n = -1;
    EXPECT_EQ("", serialize(empty, nullptr, nullptr, &n));
    EXPECT_EQ(0, n);
    EXPECT_EQ(UPNP_ERR_INVALID, empty.init(-1, nullptr));
}

namespace
{
// Builds an adapter from the attributes of the document element.
class FirstTag : public PplSaxDocumentHandler
{
  public:
    PplStatus StartElement(void*, const char*, unsigned long, PplSaxAttrList* attributes) override
    {
        // The handler is called for nested tags too. Keeping the first list leaves out the
        // attribute y of <x>.
        if (list == nullptr) {
            list.reset(new UpnpXmlAttributeListAdapterSax(*attributes));
        }
        return 0;
    }
    std::unique_ptr<UpnpXmlAttributeListAdapterSax> list;
};
} // namespace

TEST(UpnpXmlAttributeListTest, SaxAdapterCopiesTheTagsAttributes)
{
    FirstTag handler;
    PplSaxParser parser;
    ASSERT_TRUE(parser.IsMemoryAllocated());
    parser.SetHandler(&handler);
    const char document[] = "<item id=\"3\" parentID=\"a&amp;b\"><x y=\"z\"/></item>";
    ASSERT_EQ(0, parser.Parse(document, sizeof document - 1, true));
    ASSERT_NE(nullptr, handler.list);
    ASSERT_EQ(2u, handler.list->GetLength());
    EXPECT_STREQ("id", handler.list->GetName(0u));
    // The parser has already turned &amp; into &, so the list holds plain text and writing it has
    // to escape it again.
    EXPECT_STREQ("a&b", handler.list->GetValue("parentID"));
    int n = 0;
    EXPECT_EQ(" id=\"3\" parentID=\"a&amp;b\"", serialize(*handler.list, nullptr, nullptr, &n));
}

TEST(UpnpXmlAttributeListTest, FailedCopiesLeaveConsistentLists)
{
    UpnpXmlAttribute attributes[] = {pair("a", "1"), pair("b", "2")};
    g_failAfter = 2; // the array and the first name, then the first value fails
    UpnpXmlAttributeList failed(2, attributes);
    EXPECT_FALSE(failed.IsMemoryAllocated());
    EXPECT_EQ(0u, failed.GetLength());

    // g_failAfter is not set again before these two lists, so they rely on the earlier count
    // having failed one allocation and no more.
    UpnpXmlAttributeList list(1, attributes);
    UpnpXmlAttributeList other(2, attributes);
    g_failAfter = 3;
    // Three allocations succeed and the next fails, which breaks off the append. The list must
    // then be as it was, with its one entry intact.
    EXPECT_EQ(VASK_ERR_NO_MEMORY, list.Append(other));
    ASSERT_EQ(1u, list.GetLength());
    EXPECT_STREQ("a", list.GetName(0u));
    EXPECT_STREQ("1", list.GetValue(0u));
    g_failAfter = -1;
}
