// The GENA property set: the exact written form, its length limit and pair limit, and what
// the reader accepts and hands on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UpnpStatus.h"
#include "VaskXmlSchemaParser.h"
#include "upnpGenaMessage.h"
#include "upnpGenaSchema.h"

namespace
{

// Checks both directions of one format. The writer tests fill a upnpGenaMessage by hand and ask it
// for lengths and text. The reader tests run a document through VaskXmlSchemaParser with a
// upnpGenaSchema, which puts the variables it finds into the same kind of message. Parse() does
// that run and turns the outcome into plain values, and PropertySet() builds most of the
// documents. The message does not free the strings of its pairs: the writer tests hand it local
// arrays, while Parse() deletes what the reader allocated.
TEST(upnpGenaMessageTest, TheTwoVariableExampleAndItsLimit)
{
    char a[] = "A", one[] = "1", bc[] = "Bc", empty[] = "";
    upnpGenaMessage message;
    ASSERT_EQ(0, message.AddStateVariable(a, one));
    ASSERT_EQ(0, message.AddStateVariable(bc, empty));
    // The property tags take 12 + 13 = 25 characters. A with the value 1 adds 8, giving 33; Bc
    // with an empty value adds 9, giving 34. An index past the last pair gives 0.
    EXPECT_EQ(33u, message.getSerializedStateVariableLength(0));
    EXPECT_EQ(34u, message.getSerializedStateVariableLength(1));
    EXPECT_EQ(0u, message.getSerializedStateVariableLength(2));

    char* text = nullptr;
    unsigned long length = 0;
    ASSERT_EQ(0, message.Serialize(204800, &text, &length));
    // 21 for the XML declaration, 56 and 16 for the root's tags, 33 + 34 for the pairs. The
    // terminating null is not counted.
    EXPECT_EQ(160u, length);
    EXPECT_STREQ("<?xml version=\"1.0\"?><e:propertyset xmlns:e=\"urn:schemas-upnp-org:event-1-0\">"
                 "<e:property><A>1</A></e:property><e:property><Bc></Bc></e:property></e:propertyset>",
                 text);
    delete[] text;

    // With a limit one short, the needed length is still reported but no buffer is handed out, so
    // there is nothing to delete afterwards.
    text = nullptr;
    length = 0;
    EXPECT_EQ(VASK_ERR_BUFFER_TOO_SMALL, message.Serialize(159, &text, &length));
    EXPECT_EQ(160u, length);
    EXPECT_EQ(nullptr, text);
    // The missing output pointer is reported ahead of the limit, which is too small here as well.
    EXPECT_EQ(VASK_ERR_INVALID, message.Serialize(159, nullptr, &length));
}

TEST(upnpGenaMessageTest, ThirtyTwoPairsAtMost)
{
    char name[] = "v", value[] = "x";
    upnpGenaMessage message;
    // A refused pair takes no slot, or the 32 additions below could not all succeed.
    EXPECT_EQ(VASK_ERR_INVALID, message.AddStateVariable(nullptr, value));
    // The same name goes in every time: duplicates are kept as separate pairs and each counts
    // towards the limit.
    for (int i = 0; i < 32; ++i) {
        ASSERT_EQ(0, message.AddStateVariable(name, value));
    }
    // The count is tested before the arguments.
    EXPECT_EQ(UPNP_ERR_GENA_TOO_MANY_VARIABLES, message.AddStateVariable(name, value));
    EXPECT_EQ(UPNP_ERR_GENA_TOO_MANY_VARIABLES, message.AddStateVariable(nullptr, nullptr));
    EXPECT_EQ(32u, message.GetStateVariableNum());
}

struct Parsed {
    int result;
    int status;
    std::vector<std::pair<std::string, std::string>> pairs;
};

// The message is declared first because the schema keeps a pointer to it, and locals are destroyed
// in reverse order.
Parsed Parse(const std::string& document)
{
    Parsed parsed;
    upnpGenaMessage message;
    upnpGenaSchema schema(&message);
    VaskXmlSchemaParser parser;
    parser.SetSchema(&schema);
    parsed.result = parser.Parse(document.c_str());
    parsed.status = schema.GetStatus();
    // Runs after a failed parse too, since pairs read before the error still hold allocated
    // strings. Each pair is copied before its strings are deleted.
    for (unsigned int i = 0; i < message.GetStateVariableNum(); ++i) {
        const upnpGenaMessage::Pair* pair = message.GetStateVariable(i);
        parsed.pairs.emplace_back(pair->name, pair->value);
        delete[] pair->name;
        delete[] pair->value;
    }
    return parsed;
}

// The root name goes into both the opening and the closing tag; declaration must bring its own
// leading space.
std::string PropertySet(const std::string& properties, const std::string& root = "e:propertyset",
                        const std::string& declaration = " xmlns:e=\"urn:schemas-upnp-org:event-1-0\"")
{
    return "<?xml version=\"1.0\"?><" + root + declaration + ">" + properties + "</" + root + ">";
}

TEST(upnpGenaSchemaTest, WhatTheReaderAccepts)
{
    const std::string ns = "urn:schemas-upnp-org:event-1-0";
    // A status of -1 is a marker of this table, not a code from the schema: such a row only
    // requires the parse to fail.
    struct Case {
        const char* name;
        std::string document;
        int status;
        std::vector<std::pair<std::string, std::string>> pairs;
    } const cases[] = {
        {"two variables",
         PropertySet("<e:property><A>1</A></e:property><e:property><Bc></Bc></e:property>"),
         0,
         {{"A", "1"}, {"Bc", ""}}},
        {"another prefix, a prefixed variable, a character reference",
         PropertySet("<x:property><s:Volume>&lt;5</s:Volume></x:property>", "x:propertyset",
                     " xmlns:x=\"" + ns + "\""),
         0,
         {{"s:Volume", "<5"}}},
        {"two variables in one property, unknown elements skipped",
         PropertySet("<e:other><A>9</A></e:other><e:property><A>1</A><B>2</B></e:property>"),
         0,
         {{"A", "1"}, {"B", "2"}}},
        {"default namespace",
         PropertySet("<property><A>1</A></property>", "propertyset", " xmlns=\"" + ns + "\""),
         UPNP_ERR_GENA_NOTIFY_REFUSED,
         {}},
        // The reader matches propertyset as the document element only: inside another root it
        // is never read, so the event carries no variable.
        {"propertyset inside another root that declares the prefix",
         "<?xml version=\"1.0\"?><w xmlns:e=\"" + ns +
             "\"><e:propertyset><e:property><A>1</A></e:property>"
             "</e:propertyset></w>",
         0,
         {}},
        {"undeclared prefix",
         "<?xml version=\"1.0\"?><e:propertyset xmlns:f=\"" + ns +
             "\"><e:property><A>1</A></e:property></e:propertyset>",
         -1,
         {}},
        {"another namespace",
         PropertySet("<e:property><A>1</A></e:property>", "e:propertyset",
                     " xmlns:e=\"urn:schemas-upnp-org:event-2-0\""),
         UPNP_ERR_GENA_NOTIFY_REFUSED,
         {}},
        {"another root",
         "<?xml version=\"1.0\"?><e:other xmlns:e=\"" + ns +
             "\"><e:property><A>1</A>"
             "</e:property></e:other>",
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed parsed = Parse(c.document);
        if (c.status == -1) {
            // An undeclared prefix is refused by the reader or by expat itself.
            EXPECT_NE(0, parsed.result);
        } else {
            EXPECT_EQ(c.status, parsed.status);
            // A refusal by the schema must also stop the parser, so both results are zero together
            // or nonzero together.
            EXPECT_EQ(c.status == 0, parsed.result == 0);
        }
        EXPECT_EQ(c.pairs, parsed.pairs);
    }
}

TEST(upnpGenaSchemaTest, ThirtyThreeVariablesFailTheParse)
{
    std::string properties;
    for (int i = 0; i < 33; ++i) {
        // Names v0 to v32 each sit in their own property, so the limit applies to the whole event
        // and not to one property.
        properties += "<e:property><v" + std::to_string(i) + ">x</v" + std::to_string(i) + "></e:property>";
    }
    Parsed parsed = Parse(PropertySet(properties));
    EXPECT_NE(0, parsed.result);
    EXPECT_EQ(UPNP_ERR_GENA_TOO_MANY_VARIABLES, parsed.status);
    EXPECT_EQ(32u, parsed.pairs.size()); // what was read before the refusal is the caller's to free
}

} // namespace
