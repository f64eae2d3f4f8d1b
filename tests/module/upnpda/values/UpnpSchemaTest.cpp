// The table-driven schema reader over the real SAX parser.
#include "UpnpSchema.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UpnpSchemaParser.h"
#include "UpnpStatus.h"

namespace
{
// Builds a schema tree from a table of rows, parses small documents against it and checks which
// elements were recognised. Recorder is a schema whose enter and leave callbacks append one string
// per event, and parse() runs it through a real parser, so the events vector holds ids, names and
// text in document order. Events pile up across parses of one Recorder, so a test that reuses it
// clears them in between.
typedef UpnpSchemaElement E;

// root > item (any number) > title (text), @id; and an "any element" row under root.
// The child rows come before their parents.
const E::nodeDesc kRows[] = {
    {3, 2, "title", E::TYPE_TEXT, 0, 1, 0, 0},    {4, 2, "id", E::TYPE_ATTRIBUTE, 0, 1, 0, 0},
    {2, 1, "item", E::TYPE_ELEMENT, 0, 0, 2, 50}, {1, 0, "s:root", E::TYPE_ELEMENT, 1, 1, 2, 0},
    {5, 1, nullptr, E::TYPE_TEXT, 0, 1, 0, 0},    {6, 99, "orphan", E::TYPE_TEXT, 0, 1, 0, 0},
};

class Recorder : public UpnpSchema
{
  public:
    Recorder() : UpnpSchema(kRows, sizeof kRows / sizeof kRows[0], 64) {}
    int EnterElement(int id, const char* name, const PplSaxAttrList&) override
    {
        // The recorded name is the one written in the document: s:title matches the row title and
        // shows as "+3:s:title".
        events.push_back("+" + std::to_string(id) + ":" + name);
        return 0;
    }
    int LeaveElement(int id, const char* name, const char* text) override
    {
        // A null text adds nothing, while an empty one still adds "=", as in "-5:other=".
        events.push_back("-" + std::to_string(id) + ":" + name +
                         (text != nullptr ? "=" + std::string(text) : ""));
        // The event is already recorded when the stop is set, so the stopping element is the last
        // entry. The default of -1 matches no row id.
        if (stopAt == id) {
            m_stopped = true;
        }
        return 0;
    }
    std::vector<std::string> events;
    int stopAt = -1;
};

int parse(Recorder& schema, const std::string& document)
{
    UpnpSchemaParser parser;
    EXPECT_EQ(UPNP_OK, parser.SetSchema(&schema));
    return parser.Parse(document.c_str());
}
} // namespace

TEST(UpnpSchemaTest, TreeFromRowsInAnyOrder)
{
    Recorder schema;
    ASSERT_TRUE(schema.IsMemoryAllocated());
    UpnpSchemaElement* root = schema.GetRoot();
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(1, root->GetID());
    // item and the nameless row are the two children. The orphan row names parent 99, which no row
    // has, and is left out.
    ASSERT_EQ(2u, root->GetCount());
    UpnpSchemaElement* item = root->GetChildSchema(0);
    EXPECT_EQ(2, item->GetID());
    EXPECT_EQ(root, item->GetParent());
    EXPECT_EQ(2u, item->GetCount());
    EXPECT_STREQ("", root->GetChildSchema(1)->GetName());
    EXPECT_EQ(nullptr, root->GetChildSchema(2));
    EXPECT_EQ(50u, item->GetMaxCount()); // unbounded: the count limit
    // item counts with its limit of 50 and the nameless row with its maximum of 1: 50 + 1 = 51.
    EXPECT_EQ(51u, root->GetMaxChildElementCount());
    EXPECT_EQ(UPNP_ERR_INVALID, item->AddChildSchema(root)); // full
}

TEST(UpnpSchemaTest, ReadsKnownElementsAndSkipsTheRest)
{
    Recorder schema;
    // The prefix may differ on either side: root matches the row s:root. The title inside
    // <unknown> is skipped with its parent although item has a title row, and <b> adds nothing to
    // the text "A".
    const std::string document = "<root xmlns:s=\"urn:x\"><item id=\"7\"><s:title>A<b>hidden</b></s:title>"
                                 "<unknown>text<title>no</title></unknown></item><other>x</other></root>";
    ASSERT_EQ(0, parse(schema, document));
    EXPECT_EQ(UPNP_OK, schema.Status());
    const std::vector<std::string> expected = {
        "+1:root",      "+2:item", "+4:id",    "-4:id=7",    "+3:s:title",
        "-3:s:title=A", "-2:item", "+5:other", "-5:other=x", "-1:root",
    };
    EXPECT_EQ(expected, schema.events);
}

TEST(UpnpSchemaTest, ElementsDeeperThanTheLimitAreIgnored)
{
    Recorder schema;
    std::string open, close;
    for (int i = 0; i < 120; ++i) {
        open += "<other>";
        close += "</other>";
    }
    // The any-element row matches level 2 only; everything below is a skipped subtree,
    // and beyond level 100 nothing is even counted.
    ASSERT_EQ(0, parse(schema, "<root>" + open + close + "<item><title>t</title></item></root>"));
    // item is still recognised after the deep subtree, so the level has to be back at root's by
    // then.
    const std::vector<std::string> expected = {"+1:root",  "+5:other",   "-5:other=", "+2:item",
                                               "+3:title", "-3:title=t", "-2:item",   "-1:root"};
    EXPECT_EQ(expected, schema.events);
}

TEST(UpnpSchemaTest, StoppedReadingAndEmptyDocuments)
{
    Recorder schema;
    schema.stopAt = 3;
    ASSERT_EQ(0, parse(schema, "<root><item><title>a</title></item><item><title>b</title></item></root>"));
    // A stop is not a parse error: Parse returns 0 and the status carries it. Not even the leave
    // event of the open item follows.
    EXPECT_EQ(UPNP_ERR_INVALID, schema.Status());
    EXPECT_EQ("-3:title=a", schema.events.back());

    schema.stopAt = -1;
    schema.events.clear();
    ASSERT_EQ(0, parse(schema, "<root/>")); // a new document clears the stop
    EXPECT_EQ(UPNP_OK, schema.Status());
    EXPECT_EQ(2u, schema.events.size());

    UpnpSchemaParser parser;
    // A schema has to be set before Parse, otherwise the document is refused.
    EXPECT_EQ(UPNP_ERR_NOT_INITIALISED, parser.Parse("<root/>"));
    EXPECT_EQ(UPNP_OK, parser.SetSchema(&schema));
    EXPECT_EQ(UPNP_ERR_INVALID, parser.Parse(""));
    EXPECT_EQ(UPNP_ERR_INVALID, parser.Parse(nullptr));
    EXPECT_NE(0, parser.Parse("<root><item></root>"));
}
