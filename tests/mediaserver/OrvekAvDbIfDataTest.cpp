// The AV record lists and record sets: how names group into properties and attributes, mixed
// copied and referenced pairs, record counts and bounds, and the documents they build, read
// back with the real readers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OrvekDbIfData.h"
#include "OrvekStatus.h"
#include "PirlTestCdsActions.h"
#include "UpnpXSrsResult.h"
#include "orvekList.h"

namespace
{

// Follows name and value pairs from the list that holds them to the documents built from them.
// orvekList keeps pairs in push order, and GetData regroups them into properties with attributes.
// The data objects hold numbered records filled by SetProperty or SetReference; once ValidUntil or
// SetResult has set the counts, CreateResult turns the records into a result object, which the
// last test writes out and parses again. Node is a plain copy of one GetData answer, so that
// groups can be compared with ==.
struct Node {
    std::string name, value;
    std::vector<std::pair<std::string, std::string>> attributes;
};

// Rewinds first, so it works from any position, and reads until GetData returns non-zero. The
// caller owns what GetData hands out: name and value go back with delete[], the attribute array
// with deleteXmlAttribute, after the Node has copied them. With strip the attribute res@size is
// named size, without it the full name is kept.
std::vector<Node> Drain(orvekList& list, bool strip)
{
    std::vector<Node> nodes;
    list.Rewind();
    char* name = nullptr;
    char* value = nullptr;
    UpnpXmlAttribute* attributes = nullptr;
    int count = 0;
    while (list.GetData(&name, &value, &attributes, &count, strip) == 0) {
        Node n{name, value, {}};
        for (int i = 0; i < count; ++i) {
            n.attributes.push_back({attributes[i].name, attributes[i].value});
        }
        delete[] name;
        delete[] value;
        orvekList::deleteXmlAttribute(count, attributes);
        nodes.push_back(n);
    }
    return nodes;
}

TEST(OrvekListTest, NamesGroupIntoPropertiesAndTheirAttributes)
{
    struct Case {
        std::vector<const char*> names;
        std::vector<Node> nodes; // as GetData gives them, stripped
    };
    // A property opens a group, and property@attribute names after it join that group. A second
    // res opens a second group, so the two sizes, v1 and v3, stay apart.
    const Case cases[] = {
        {{"res", "res@size", "res@duration", "dc:title"},
         {{"res", "v0", {{"size", "v1"}, {"duration", "v2"}}}, {"dc:title", "v3", {}}}},
        // "@id" clears the prefix: the res@size after it is a property of its own.
        {{"res", "@id", "res@size"}, {{"res", "v0", {}}, {"id", "v1", {}}, {"size", "v2", {}}}},
        {{"res", "res@size", "res", "res@size"},
         {{"res", "v0", {{"size", "v1"}}}, {"res", "v2", {{"size", "v3"}}}}},
        // A name that only starts like the property is not its attribute.
        {{"res", "resolution"}, {{"res", "v0", {}}, {"resolution", "v1", {}}}},
    };
    for (const Case& c : cases) {
        orvekList list;
        std::vector<std::string> values;
        for (size_t i = 0; i < c.names.size(); ++i) {
            // The value is a temporary that is gone after this statement, so the pair has to be
            // pushed as a copy, with false. The number in it tells which push a value came from.
            ASSERT_EQ(0, list.Push(c.names[i], ("v" + std::to_string(i)).c_str(), false));
        }
        EXPECT_EQ(c.names.size(), list.GetCount());
        std::vector<Node> nodes = Drain(list, true);
        // ASSERT, because the loop below uses one index for both vectors.
        ASSERT_EQ(c.nodes.size(), nodes.size()) << c.names[0];
        for (size_t i = 0; i < nodes.size(); ++i) {
            EXPECT_EQ(c.nodes[i].name, nodes[i].name);
            EXPECT_EQ(c.nodes[i].value, nodes[i].value);
            EXPECT_EQ(c.nodes[i].attributes, nodes[i].attributes);
        }
    }
}

TEST(OrvekListTest, CopiedAndReferencedPairsMixAndSequenceGetWalksEverything)
{
    // Pairs pushed with true are kept as the caller's own pointers, so these arrays and title must
    // outlive the list. The inner block destroys the list before title is looked at again.
    static const char kName[] = "res@size", kValue[] = "9";
    std::string title = "Title";
    {
        orvekList list;
        ASSERT_EQ(0, list.Push("res", "http://a/b", false));
        ASSERT_EQ(0, list.Push(kName, kValue, true));
        ASSERT_EQ(0, list.Push("dc:title", title.c_str(), true));
        ASSERT_EQ(0, list.Push("upnp:class", "object.item", false));
        EXPECT_EQ((3 + 10 + 2) + (8 + 1 + 2) + (8 + 5 + 2) + (10 + 11 + 2),
                  static_cast<int>(list.GetTotalLength()));
        list.Rewind();
        std::vector<std::string> walk;
        // Gives names and values in turn, ungrouped and in push order, until null. Unlike the
        // strings from GetData these remain the list's and are not freed here.
        for (const char* t = list.SequenceGet(); t != nullptr; t = list.SequenceGet()) {
            walk.push_back(t);
        }
        EXPECT_EQ((std::vector<std::string>{"res", "http://a/b", "res@size", "9", "dc:title", "Title",
                                            "upnp:class", "object.item"}),
                  walk);
        // Unstripped names for the cached form.
        std::vector<Node> nodes = Drain(list, false);
        ASSERT_EQ(3u, nodes.size());
        EXPECT_EQ("res@size", nodes[0].attributes.at(0).first);
    } // the destructor frees the copies only: AddressSanitizer sees no bad free, LeakSanitizer no leak
    EXPECT_EQ("Title", title);
}

TEST(OrvekDbIfDataTest, RecordsBoundsAndCounts)
{
    // An object for zero records can be constructed but not used: the calls on it fail, and
    // CreateResult leaves the pointer null.
    OrvekDbIfData none(0);
    EXPECT_EQ(ORVEK_ERR_FAILURE, none.IsValid());
    EXPECT_EQ(ORVEK_ERR_FAILURE, none.SetProperty(0, "dc:title", "x"));
    UpnpCdsResult* result = nullptr;
    EXPECT_EQ(ORVEK_ERR_FAILURE, none.CreateResult(&result));
    EXPECT_EQ(nullptr, result);

    OrvekDbIfData data(3);
    ASSERT_EQ(0, data.IsValid());
    // Every record operation checks the index.
    EXPECT_EQ(ORVEK_ERR_FAILURE, data.SetProperty(3, "dc:title", "x"));
    EXPECT_EQ(ORVEK_ERR_FAILURE, data.SetReference(3, "dc:title", "x"));
    EXPECT_EQ(ORVEK_ERR_FAILURE, data.SetProperty(3, "n", 1));
    EXPECT_EQ(ORVEK_ERR_FAILURE, data.SetProperty(3, "n", 1u));
    EXPECT_EQ(nullptr, data.GetPropertyList(3));
    EXPECT_EQ(nullptr, data.GetPropertyListForResult(3));
    EXPECT_EQ(nullptr, data.GetAttributeListForResult(3));
    EXPECT_EQ(0u, data.GetNumOfFields(3));

    ASSERT_EQ(0, data.SetProperty(0, "@id", "a"));
    ASSERT_EQ(0, data.SetProperty(0, "dc:title", -5));
    ASSERT_EQ(0, data.SetProperty(0, "upnp:originalTrackNumber", 4000000000u));
    // One attribute is enough for HasData, yet GetNumOfRecords stays at 1. The field still counts
    // in the total, 3 + 1 = 4.
    ASSERT_EQ(0, data.SetProperty(1, "@id", "b")); // attributes only
    EXPECT_TRUE(data.HasData(1));
    EXPECT_FALSE(data.HasData(2));
    EXPECT_EQ(1u, data.GetNumOfRecords());
    EXPECT_EQ(3u, data.GetNumOfFields(0));
    EXPECT_EQ(4u, data.GetTotalNumOfFields());
    data.SetActionName("Browse");
    // After the constants 66 and 33 come the pairs, again as both lengths plus 2: 6 + 12 + 36 + 6
    // = 60. "Browse" adds 6 + 1, which makes 166 in all.
    EXPECT_EQ(66u + 33u + (3 + 1 + 2) + (8 + 2 + 2) + (24 + 10 + 2) + (3 + 1 + 2) + 6 + 1,
              data.GetTotalLength());

    // A second call returns the same pointer, and the list stays with the data object: result is
    // deleted below, this is not. Names keep their "@" here.
    UpnpCdsPropertyList* cached = data.GetPropertyList(0);
    ASSERT_NE(nullptr, cached);
    EXPECT_EQ(cached, data.GetPropertyList(0));
    EXPECT_STREQ("@id", cached->Get(0u)->GetName());
    EXPECT_STREQ("-5", cached->Get(1u)->GetValue());
    // Larger than a signed 32-bit int can hold, so the unsigned overload must not convert through
    // int.
    EXPECT_STREQ("4000000000", cached->Get(2u)->GetValue());
    EXPECT_EQ(nullptr, data.GetPropertyList(2));

    // Number returned 0: an empty document.
    data.SetResult(0, 0, 7);
    ASSERT_EQ(0, data.CreateResult(&result));
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(0, result->GetCount());
    EXPECT_EQ(7u, data.GetTotalMatches());
    delete result;
}

TEST(OrvekDbIfDataTest, DocumentsReadBack)
{
    std::string title = "Song";
    OrvekCdsDbIfData cds(2);
    cds.SetProperty(0, "@id", "t1");
    cds.SetProperty(0, "@parentID", "0");
    cds.SetProperty(0, "@restricted", "1");
    // The record refers to title's own characters, so title has to live until the document is
    // built.
    cds.SetReference(0, "dc:title", title.c_str());
    cds.SetProperty(0, "upnp:class", "object.item.audioItem");
    cds.SetProperty(0, "res", "http://10.0.0.1:1/a.mp3");
    cds.SetReference(0, "res@protocolInfo", "http-get:*:audio/mpeg:*");
    cds.SetProperty(0, "res@size", 42);
    cds.SetProperty(1, "dc:title", "no attributes"); // skipped: a result object needs both lists
    cds.ValidUntil(2);
    UpnpCdsResult* result = nullptr;
    ASSERT_EQ(0, cds.CreateResult(&result));
    std::unique_ptr<UpnpCdsResult> owned(result);
    // The checks run on the parsed copy, so the values must survive both writing and reading.
    // res@size, set from the number 42, is found there as text under property res, attribute size,
    // index 0.
    std::unique_ptr<UpnpCdsResult> back = PirlDidlReadBack(result);
    ASSERT_EQ(0, back->Status());
    ASSERT_EQ(1, back->GetCount());
    UpnpCdsObject* object = back->GetObject(0);
    EXPECT_EQ("t1", PirlOr(object->GetAttributeValue("id")));
    EXPECT_EQ("Song", PirlOr(object->GetPropertyValue("dc:title", 0)));
    EXPECT_EQ("http-get:*:audio/mpeg:*", PirlOr(object->GetPropertyAttributeValue("res", "protocolInfo", 0)));
    EXPECT_EQ("42", PirlOr(object->GetPropertyAttributeValue("res", "size", 0)));

    OrvekXSrsDbIfData srs(1);
    srs.SetProperty(0, "@id", "r1");
    srs.SetProperty(0, "title", "Recording");
    srs.SetProperty(0, "scheduledStartDateTime", "2024-01-01T10:00:00");
    srs.ValidUntil(1);
    UpnpXSrsResult* srsResult = nullptr;
    ASSERT_EQ(0, srs.CreateResult(&srsResult));
    std::unique_ptr<UpnpXSrsResult> srsOwned(srsResult);
    ASSERT_EQ(1, srsResult->GetCount());
    int err = 0;
    // The length leaves out the terminator, hence the extra byte in the buffer and in the size
    // given to Serialize.
    int length = srsResult->GetSerializedLength(0, &err);
    ASSERT_GT(length, 0);
    std::vector<char> text(length + 1);
    ASSERT_EQ(0, srsResult->Serialize(text.data(), length + 1, 0));
    UpnpXSrsResult srsBack(text.data());
    ASSERT_EQ(0, srsBack.Status()) << text.data();
    ASSERT_EQ(1, srsBack.GetCount());
    EXPECT_EQ("r1", PirlOr(srsBack.GetObject(0)->GetAttributeValue("id")));
    EXPECT_EQ("Recording", PirlOr(srsBack.GetObject(0)->GetPropertyValue("title", 0)));
}

} // namespace
