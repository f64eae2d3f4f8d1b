// x_srs documents: the exact text, list order, the plain filter rule, the reader's root
// and object limits, round trips, and the record builder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PplString.h"
#include "UpnpAvStatus.h"
#include "UpnpMmFilter.h"
#include "UpnpXSrsResult.h"
#include "UpnpXSrsResultBuilder.h"

namespace
{
// Gives a property its own copy of a literal and lets null through as null. No code here frees the
// copy, since it is handed on to the property.
char* dup(const char* text)
{
    return text != nullptr ? PplStrDup(text) : nullptr;
}

// The attribute struct takes non-const pointers, hence the casts; the strings are literals and
// must not be written to. The array itself lasts only until this function returns.
UpnpXSrsAttributeList* attrs(std::vector<std::pair<const char*, const char*>> pairs)
{
    std::vector<UpnpXmlAttribute> list;
    for (auto& p : pairs) {
        list.push_back({const_cast<char*>(p.first), const_cast<char*>(p.second)});
    }
    return new UpnpXSrsAttributeList(static_cast<int>(list.size()), list.data());
}

// Neither the attribute list nor the property list is deleted here, because both are handed to the
// object. A null attribute list in a tuple stands for a property without attributes.
UpnpXSrsObject* item(UpnpXSrsAttributeList* objectAttrs,
                     std::vector<std::tuple<const char*, const char*, UpnpXSrsAttributeList*>> props)
{
    UpnpAvPropertyList* list = new UpnpAvPropertyList(16);
    for (auto& p : props) {
        // The tuple holds name, value, attributes, while the constructor takes name, attributes,
        // value, so the last two change places here.
        EXPECT_EQ(0,
                  list->Push(new UpnpXSrsProperty(dup(std::get<0>(p)), std::get<2>(p), dup(std::get<1>(p)))));
    }
    return new UpnpXSrsObject(objectAttrs, list);
}

// Serializing takes two passes: the first asks for the length, the second writes into a buffer of
// that length plus the terminator. Checking strlen against the length makes each test that calls
// this also check that both passes agree.
std::string text(UpnpXSrsResult& doc, const UpnpMmFilter* filter = nullptr, int escape = 0)
{
    // Starting at -1 makes a length call that forgets to set the status fail the check.
    int err = -1;
    int n = filter ? doc.GetSerializedLength(filter, escape, &err) : doc.GetSerializedLength(escape, &err);
    EXPECT_EQ(0, err);
    // With a fill of zeros the buffer itself would supply a missing terminator; with '#' it has to
    // come from Serialize.
    std::vector<char> buf(n + 1, '#');
    int rc =
        filter ? doc.Serialize(buf.data(), n + 1, filter, escape) : doc.Serialize(buf.data(), n + 1, escape);
    EXPECT_EQ(0, rc);
    EXPECT_EQ(static_cast<size_t>(n), strlen(buf.data()));
    return buf.data();
}
} // namespace

TEST(UpnpXSrsResultTest, ExactTextInListOrderWithThePlainFilter)
{
    UpnpXSrsResult empty(4);
    EXPECT_EQ(56u, strlen(UpnpXSrsResult::HEADER));
    EXPECT_EQ(std::string("<xsrs xmlns=\"urn:schemas-xsrs-org:metadata-1-0/x_srs/\">\n</xsrs>\n"),
              text(empty));
    // The header has 56 characters and the footer 8, so the text is 64 long and needs 65 bytes
    // with its terminator. A buffer of 64 is one byte short and must be reported as truncated.
    std::vector<char> tight(64);
    EXPECT_EQ(UPNP_ERR_TRUNCATED, empty.Serialize(tight.data(), 64, 0));

    UpnpXSrsResult doc(4);
    ASSERT_EQ(0, doc.AddObject(item(attrs({{"id", "1"}, {"parentID", "0"}}),
                                    {{"srs:scheduledStartDateTime", "2026-12-28T03:00:00", nullptr},
                                     {"dc:title", "News & <Weather>", attrs({{"lang", "en"}})}})));
    EXPECT_EQ(
        std::string(UpnpXSrsResult::HEADER) +
            "<item id=\"1\" parentID=\"0\"><srs:scheduledStartDateTime>2026-12-28T03:00:00"
            "</srs:scheduledStartDateTime><dc:title lang=\"en\">News &amp; &lt;Weather&gt;</dc:title></item>"
            "</xsrs>\n",
        text(doc));

    // The table holds just the item part, and the loop puts header and footer around it, since
    // those are written whatever the filter says. The title rows show that a property's attribute
    // has to be named itself: "dc:title" leaves lang out, while "dc:title@lang" brings the
    // property along with it.
    struct Case {
        const char* filter;
        const char* item;
    };
    const Case cases[] = {
        {"upnp:none", "<item></item>"}, // no attribute or property is always written
        {"@id", "<item id=\"1\"></item>"},
        {"dc:title", "<item><dc:title>News &amp; &lt;Weather&gt;</dc:title></item>"},
        {"dc:title@lang", "<item><dc:title lang=\"en\">News &amp; &lt;Weather&gt;</dc:title></item>"},
        {"*",
         "<item id=\"1\" parentID=\"0\"><srs:scheduledStartDateTime>2026-12-28T03:00:00"
         "</srs:scheduledStartDateTime><dc:title lang=\"en\">News &amp; &lt;Weather&gt;</dc:title></item>"},
    };
    for (const Case& c : cases) {
        UpnpMmFilter filter(c.filter);
        EXPECT_EQ(std::string(UpnpXSrsResult::HEADER) + c.item + UpnpXSrsResult::FOOTER, text(doc, &filter))
            << c.filter;
    }
    // Escaped once more as a whole, the lengths agree with the text.
    std::string escaped = text(doc, nullptr, 1);
    // The second escaping covers the markup of the document too. The '&' of the title was already
    // "&amp;" and becomes "&amp;amp;", and its '<' goes from "&lt;" to "&amp;lt;".
    EXPECT_EQ(0u, escaped.find("&lt;xsrs xmlns=&quot;"));
    EXPECT_NE(std::string::npos, escaped.find("News &amp;amp; &amp;lt;Weather&amp;gt;"));
}

TEST(UpnpXSrsResultTest, ReaderRootLimitAndRoundTrip)
{
    // A well-formed document with another root is not an error: the status is 0 and its items are
    // ignored.
    UpnpXSrsResult other("<DIDL-Lite><item><dc:title>x</dc:title></item></DIDL-Lite>");
    EXPECT_EQ(0, other.Status());
    EXPECT_EQ(0, other.GetCount());

    // Malformed XML is checked against the range of parser codes, so the test does not depend on
    // which of them is reported.
    UpnpXSrsResult broken("<xsrs><item>");
    EXPECT_GE(broken.Status(), VASK_ERR_XML_FIRST);
    EXPECT_LE(broken.Status(), VASK_ERR_XML_LAST);

    // The IDs run from 0 to 1000, which is one item more than the reader keeps. The surplus is
    // dropped without an error, and the last item kept is index 999 with ID "999".
    std::string many = "<xsrs>";
    for (int i = 0; i < 1001; ++i) {
        many += "<item id=\"" + std::to_string(i) + "\"><dc:title>t</dc:title></item>";
    }
    UpnpXSrsResult limited((many + "</xsrs>").c_str());
    EXPECT_EQ(0, limited.Status());
    EXPECT_EQ(1000, limited.GetCount());
    EXPECT_STREQ("999", limited.GetObject(999)->GetAttributeValue("id"));

    const char* peer =
        "<xsrs xmlns=\"urn:schemas-xsrs-org:metadata-1-0/x_srs/\" xmlns:av=\"urn:schemas-tavo-com:av\">"
        "<item id=\"r1\"><b>2 &lt; 3</b><dc:title lang=\"ja\">A&amp;B</dc:title>"
        "<av:x>kept</av:x><c><nested>in</nested>side</c></item><item/></xsrs>";
    UpnpXSrsResult first(peer);
    ASSERT_EQ(0, first.Status());
    ASSERT_EQ(2, first.GetCount());
    // Values come back with their entities decoded. For c, whose content is mixed, the value is
    // the text of the nested element and does not include the "side" that follows it.
    EXPECT_STREQ("2 < 3", first.GetObject(0)->GetPropertyValue("b", 0));
    EXPECT_STREQ("ja", first.GetObject(0)->GetPropertyAttributeValue("dc:title", "lang", 0));
    EXPECT_STREQ("kept", first.GetObject(0)->GetPropertyValue("av:x", 0));
    EXPECT_STREQ("in", first.GetObject(0)->GetPropertyValue("c", 0));
    // The x_srs header binds no "av" prefix: such a property is written, but a reader drops
    // it. Without one, writing, reading and writing again give the same bytes.
    EXPECT_NE(std::string::npos, text(first).find("<av:x>kept</av:x>"));
    // 17 is the length of the av:x element being cut out. The string is a temporary, but it lives
    // until the constructor has returned.
    UpnpXSrsResult plain(
        std::string(peer).replace(std::string(peer).find("<av:x>kept</av:x>"), 17, "").c_str());
    ASSERT_EQ(0, plain.Status());
    std::string written = text(plain);
    UpnpXSrsResult second(written.c_str());
    ASSERT_EQ(0, second.Status());
    // The comparison is between the two written texts and not with the input, whose form may
    // differ from what the writer produces.
    EXPECT_EQ(written, text(second));
}

TEST(UpnpXSrsResultTest, BuilderMakesItemsAndCachesRecordLists)
{
    UpnpXSrsResultBuilder builder(2);
    ASSERT_EQ(0, builder.IsValid());
    // The names use the same notation as the filters: "@id" is an attribute of the item,
    // "srs:title" a property and "srs:title@lang" an attribute of that property. The number 7 is
    // written as decimal text.
    EXPECT_EQ(0, builder.SetProperty(0, "@id", "s1"));
    EXPECT_EQ(0, builder.SetProperty(0, "srs:title", "Movie"));
    EXPECT_EQ(0, builder.SetProperty(0, "srs:title@lang", "en"));
    EXPECT_EQ(0, builder.SetProperty(0, "dc:title", 7u));
    // The builder was made for two records, and this declares one of them valid. The document
    // therefore gets a single item, and the property list at index 1 is null.
    builder.ValidUntil(1);
    int err = -1;
    std::unique_ptr<UpnpXSrsResult> doc(builder.CreateResult(&err));
    ASSERT_NE(nullptr, doc);
    EXPECT_EQ(0, err);
    EXPECT_EQ(std::string(UpnpXSrsResult::HEADER) +
                  "<item id=\"s1\"><srs:title lang=\"en\">Movie</srs:title><dc:title>7</dc:title></item>" +
                  UpnpXSrsResult::FOOTER,
              text(*doc));
    UpnpAvPropertyList* cached = builder.GetPropertyList(0);
    ASSERT_NE(nullptr, cached);
    // A second request returns the same list and not a new one, so the test does not delete it.
    EXPECT_EQ(cached, builder.GetPropertyList(0));
    // The list holds the item's attributes beside its properties, with the "@" kept in the name.
    EXPECT_STREQ("@id", cached->Get(0u)->GetName());
    EXPECT_EQ(nullptr, builder.GetPropertyList(1));
}
