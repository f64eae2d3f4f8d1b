// The description rewrites: friendly name, UDN and any element by tag and occurrence.
#include "UpnpDDChange.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "VaskStatus.h"

namespace
{

// Checks the objects that rewrite a device description: each takes its new text at construction,
// and ChangeDD applies it to the UpnpDD passed in. A table runs every kind of change on a fresh
// document and compares return code and full text, so a refused change must leave the text as it
// was. Two more tests cover a document without text and two changes applied one after the other.
const char kDoc[] = "<root><device><friendlyName>Old</friendlyName><modelName>M1</modelName>"
                    "<UDN>uuid:old</UDN><modelName>M2</modelName><serialNumber></serialNumber>"
                    "</device></root>";

TEST(UpnpDDChangeTest, RewritesAsATable)
{
    // The table below holds pointers to these objects, so they have to live until the loop ends.
    UpnpDDFriendlyNameChange ampersand("Tom & Jerry");
    UpnpDDFriendlyNameChange markup("<b>\"x\"</b>");
    UpnpDDUdnChange udn("uuid:4f2c-new");
    // A UDN is not escaped like a friendly name: one with <, &, a quote or a control character is
    // refused.
    UpnpDDUdnChange udnLt("uuid:<x>");
    UpnpDDUdnChange udnAmp("uuid:a&b");
    UpnpDDUdnChange udnQuote("uuid:\"q\"");
    UpnpDDUdnChange udnControl("uuid:a\nb");
    // Occurrences count from 1. The document has two modelName elements, so 2 reaches M2, while 3
    // and 0 fail.
    UpnpDDSingleTextChange second("modelName", "Big & small", 2);
    UpnpDDSingleTextChange first("modelName", "One", 1);
    UpnpDDSingleTextChange third("modelName", "Three", 3);
    UpnpDDSingleTextChange zeroth("modelName", "Zero", 0);
    UpnpDDSingleTextChange empty("serialNumber", "123", 1);
    // The constructor takes a null tag or text without complaint; ChangeDD then reports
    // VASK_ERR_NO_MEMORY, not VASK_ERR_FAILURE.
    UpnpDDSingleTextChange noTag(nullptr, "x", 1);
    UpnpDDSingleTextChange noText("modelName", nullptr, 1);
    UpnpDDSingleTextChange absent("modelURL", "x", 1);

    const std::string doc = kDoc;
    // Swaps the first match in a copy of the document. The text has to occur there, because
    // replace throws when find returns npos.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = doc;
        return s.replace(s.find(from), from.size(), to);
    };
    struct Case {
        const char* what;
        UpnpDDChange* change;
        const char* text; // the document before
        int rc;
        std::string after; // the document after
    };
    const Case cases[] = {
        {"friendly name with &", &ampersand, kDoc, 0, replaced(">Old<", ">Tom &amp; Jerry<")},
        {"friendly name with markup", &markup, kDoc, 0,
         replaced(">Old<", ">&lt;b&gt;&quot;x&quot;&lt;/b&gt;<")},
        {"no friendlyName", &ampersand, "<root><device></device></root>", VASK_ERR_FAILURE,
         "<root><device></device></root>"},
        {"friendlyName never closed", &ampersand, "<friendlyName>x", VASK_ERR_FAILURE, "<friendlyName>x"},
        {"UDN", &udn, kDoc, 0, replaced("uuid:old", "uuid:4f2c-new")},
        {"UDN with <", &udnLt, kDoc, VASK_ERR_FAILURE, doc},
        {"UDN with &", &udnAmp, kDoc, VASK_ERR_FAILURE, doc},
        {"UDN with a quote", &udnQuote, kDoc, VASK_ERR_FAILURE, doc},
        {"UDN with a control character", &udnControl, kDoc, VASK_ERR_FAILURE, doc},
        {"occurrence 2", &second, kDoc, 0, replaced(">M2<", ">Big &amp; small<")},
        {"occurrence 1", &first, kDoc, 0, replaced(">M1<", ">One<")},
        {"occurrence 3 of two", &third, kDoc, VASK_ERR_FAILURE, doc},
        {"occurrence 0", &zeroth, kDoc, VASK_ERR_FAILURE, doc},
        {"empty element", &empty, kDoc, 0, replaced("<serialNumber></", "<serialNumber>123</")},
        {"absent tag", &absent, kDoc, VASK_ERR_FAILURE, doc},
        {"no tag", &noTag, kDoc, VASK_ERR_NO_MEMORY, doc},
        {"no text", &noText, kDoc, VASK_ERR_NO_MEMORY, doc},
    };
    for (const Case& c : cases) {
        // Each row needs its own document, because a change rewrites the text in place.
        UpnpDD dd("/dir", "/desc.xml", c.text);
        EXPECT_EQ(c.rc, c.change->ChangeDD(dd)) << c.what;
        EXPECT_EQ(c.after, dd.GetText()) << c.what;
        // Directory and URL must stay the same whether the change worked or not.
        EXPECT_STREQ("/dir", dd.GetDirectory()) << c.what;
        EXPECT_STREQ("/desc.xml", dd.GetURL()) << c.what;
    }
}

TEST(UpnpDDChangeTest, MissingDocument)
{
    // Null is allowed for all three parts, and the getters then return null and not an empty
    // string.
    UpnpDD dd(nullptr, nullptr, nullptr);
    EXPECT_EQ(nullptr, dd.GetText());
    EXPECT_EQ(nullptr, dd.GetDirectory());
    UpnpDDFriendlyNameChange name("x");
    UpnpDDUdnChange udn("uuid:x");
    UpnpDDSingleTextChange text("modelName", "x", 1);
    // With no text to search, each kind of change fails in the same way as for a missing element.
    EXPECT_EQ(VASK_ERR_FAILURE, name.ChangeDD(dd));
    EXPECT_EQ(VASK_ERR_FAILURE, udn.ChangeDD(dd));
    EXPECT_EQ(VASK_ERR_FAILURE, text.ChangeDD(dd));
    // An object built without text can still be given one later.
    EXPECT_EQ(0, dd.SetText("<a/>"));
    EXPECT_STREQ("<a/>", dd.GetText());
}

TEST(UpnpDDChangeTest, ChangesCompose)
{
    UpnpDD dd("/d", "/u", kDoc);
    UpnpDDFriendlyNameChange name("New");
    UpnpDDUdnChange udn("uuid:new");
    ASSERT_EQ(0, name.ChangeDD(dd));
    // Works on the text left by the first change, so both edits have to be in the result.
    ASSERT_EQ(0, udn.ChangeDD(dd));
    std::string text = dd.GetText();
    EXPECT_NE(std::string::npos, text.find("<friendlyName>New</friendlyName>"));
    // Includes the element that follows, which shows that the shorter UDN did not eat into its
    // neighbour.
    EXPECT_NE(std::string::npos, text.find("<UDN>uuid:new</UDN><modelName>M2</modelName>"));
}

} // namespace
