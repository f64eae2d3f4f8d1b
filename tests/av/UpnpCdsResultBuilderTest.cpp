// Result builders: flat name/value records into DIDL-Lite documents, the attachment of
// "prop@attr" entries, the valid count, borrowed references and the record walks.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DidlFixture.h"
#include "UpnpAvStatus.h"
#include "UpnpCdsResultBuilder.h"

using namespace didltest;

namespace
{

// Selects which builder call apply() makes for an Op. TEXT has no case label of its own there and
// is handled by the default branch.
enum Kind { TEXT, INT, UINT, REFERENCE };

// One builder call held as data, so that a table row can list its calls in order. INT and UINT use
// only number, while TEXT and REFERENCE use only value, so the unused field is a filler (nullptr
// or 0).
struct Op {
    unsigned int record;
    const char* name;
    const char* value;
    Kind kind;
    long number;
};

// Returns the builder's own status unchanged, so the caller decides whether a refusal is expected.
int apply(UpnpCdsResultBuilder& builder, const Op& op)
{
    switch (op.kind) {
    case INT:
        // The casts here and below decide between the signed and the unsigned form; number is a
        // long, which converts equally well to both.
        return builder.SetProperty(op.record, op.name, static_cast<int>(op.number));
    case UINT:
        return builder.SetProperty(op.record, op.name, static_cast<unsigned int>(op.number));
    case REFERENCE:
        return builder.SetReference(op.record, op.name, op.value);
    default:
        // A null value is legal here: the "number forms" case sends one for upnp:genre and expects
        // an empty element.
        return builder.SetProperty(op.record, op.name, op.value);
    }
}

const std::string kHeader(UpnpCdsResult::HEADER);
const std::string kFooter(UpnpCdsResult::FOOTER);

// Cuts by length only and does not compare the header or footer text. The document must be at
// least as long as both together; an empty document gives "".
std::string bodyOf(const std::string& document)
{
    return document.substr(kHeader.size(), document.size() - kHeader.size() - kFooter.size());
}

// A complete record of seven entries: three object attributes (leading "@"), three properties and
// one property attribute. The order matters, since "res@protocolInfo" directly follows the "res"
// it belongs to.
std::vector<Op> record0()
{
    return {{0, "@id", "1", TEXT, 0},
            {0, "@parentID", "0", TEXT, 0},
            {0, "@restricted", "1", TEXT, 0},
            {0, "dc:title", "A", TEXT, 0},
            {0, "upnp:class", "object.item.audioItem.musicTrack", TEXT, 0},
            {0, "res", "u", TEXT, 0},
            {0, "res@protocolInfo", "p", TEXT, 0}};
}

// The text expected for record0(); the two must be changed together.
const char* const kRecord0 = "<item id=\"1\" parentID=\"0\" restricted=\"1\"><dc:title>A</dc:title>"
                             "<upnp:class>object.item.audioItem.musicTrack</upnp:class>"
                             "<res protocolInfo=\"p\">u</res></item>";

} // namespace

TEST(UpnpCdsResultBuilderTest, RecordsToDocuments)
{
    struct Case {
        const char* label;
        unsigned int records;
        std::vector<Op> ops;
        int validUntil; // -1: not called
        // Counts records that received a value, which need not equal the objects in the document.
        // A lone dc:title counts as one record but gives no object, because it has no "@" entry.
        // With values in records 1 and 2 of three, the count is 2 and the document holds record 1
        // alone.
        unsigned int numOfRecords;
        int objects;
        std::string body;
    };
    // Several rows depend on the order of their calls. "res@size" sent after dc:title no longer
    // attaches to res and becomes a <size> element of its own, whereas an "@id" in between does
    // not break the link, so "res@bitrate" still reaches res. With two res entries, each attribute
    // goes to the one before it. The writer also puts dc:title ahead of res, although res was set
    // first.
    const Case cases[] = {
        {"record 0", 1, record0(), 1, 1, 1, kRecord0},
        {"no ValidUntil", 1, record0(), -1, 1, 0, ""},
        {"valid count above the records", 2, record0(), 5, 1, 1, kRecord0},
        {"prop@attr not after prop",
         1,
         {{0, "@id", "1", TEXT, 0},
          {0, "res", "u", TEXT, 0},
          {0, "dc:title", "A", TEXT, 0},
          {0, "res@size", "9", TEXT, 0}},
         1,
         1,
         1,
         "<item id=\"1\"><dc:title>A</dc:title><res>u</res><size>9</size></item>"},
        {"object attributes go to their own record",
         1,
         {{0, "res", "u", TEXT, 0},
          {0, "res@size", "9", TEXT, 0},
          {0, "@id", "1", TEXT, 0},
          {0, "res@bitrate", "5", TEXT, 0}},
         1,
         1,
         1,
         "<item id=\"1\"><res size=\"9\" bitrate=\"5\">u</res></item>"},
        {"two res with their own attributes",
         1,
         {{0, "@id", "1", TEXT, 0},
          {0, "res", "a", TEXT, 0},
          {0, "res@protocolInfo", "p1", TEXT, 0},
          {0, "res@size", "1", TEXT, 0},
          {0, "res", "b", TEXT, 0},
          {0, "res@protocolInfo", "p2", TEXT, 0}},
         1,
         1,
         1,
         "<item id=\"1\"><res protocolInfo=\"p1\" size=\"1\">a</res><res protocolInfo=\"p2\">b</res></item>"},
        {"properties without attributes", 1, {{0, "dc:title", "A", TEXT, 0}}, 1, 1, 0, ""},
        {"records 1 and 2 only",
         3,
         {{1, "@id", "1", TEXT, 0},
          {1, "dc:title", "B", TEXT, 0},
          {2, "@id", "2", TEXT, 0},
          {2, "dc:title", "C", TEXT, 0}},
         3,
         2,
         1,
         "<item id=\"1\"><dc:title>B</dc:title></item>"},
        {"number forms",
         1,
         {{0, "@id", nullptr, UINT, 7},
          {0, "dc:title", nullptr, INT, -1},
          {0, "upnp:genre", nullptr, TEXT, 0}},
         1,
         1,
         1,
         "<item id=\"7\"><dc:title>-1</dc:title><upnp:genre></upnp:genre></item>"},
        {"references",
         1,
         {{0, "@id", "1", REFERENCE, 0},
          {0, "dc:title", "A&B", REFERENCE, 0},
          {0, "res", nullptr, REFERENCE, 0},
          {0, "res@protocolInfo", "p", REFERENCE, 0}},
         1,
         1,
         1,
         "<item id=\"1\"><dc:title>A&amp;B</dc:title><res protocolInfo=\"p\"></res></item>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        UpnpCdsResultBuilder builder(c.records);
        ASSERT_EQ(UPNP_AV_OK, builder.IsValid());
        for (const Op& op : c.ops) {
            // A failed ASSERT leaves the whole test, so later rows do not run; the label and
            // op.name tell which call was refused.
            ASSERT_EQ(UPNP_AV_OK, apply(builder, op)) << op.name;
        }
        // The sign is tested before the cast, because -1 would turn into a huge unsigned count.
        // Without any ValidUntil call the document stays empty, even though the record is filled.
        if (c.validUntil >= 0) {
            builder.ValidUntil(static_cast<unsigned int>(c.validUntil));
        }
        EXPECT_EQ(c.numOfRecords, builder.GetNumOfRecords());
        // Starts at a value that is not success, so the check below proves that CreateResult wrote
        // it.
        int err = -1;
        // The caller owns the returned document, hence the unique_ptr.
        std::unique_ptr<UpnpCdsResult> doc(builder.CreateResult(&err));
        ASSERT_NE(nullptr, doc);
        EXPECT_EQ(UPNP_AV_OK, err);
        EXPECT_EQ(c.objects, doc->GetCount());
        const std::string first = serialized(*doc, 0);
        EXPECT_EQ(c.body, bodyOf(first));
        // Converting again rewinds the records and gives the same document.
        std::unique_ptr<UpnpCdsResult> again(builder.CreateResult(nullptr));
        ASSERT_NE(nullptr, again);
        EXPECT_EQ(first, serialized(*again, 0));
    }
}

TEST(UpnpCdsResultBuilderTest, BadArgumentsChangeNothing)
{
    UpnpCdsResultBuilder builder(1);
    for (const Op& op : record0()) {
        ASSERT_EQ(UPNP_AV_OK, apply(builder, op));
    }
    // With one record, index 1 is the first one out of range. The text, number and reference
    // setters must all refuse a bad index, and a null name is refused even for a valid record.
    EXPECT_EQ(UPNP_AV_ERR_FAILED, builder.SetProperty(1, "dc:title", "X"));
    EXPECT_EQ(UPNP_AV_ERR_FAILED, builder.SetProperty(7, "dc:title", 3));
    EXPECT_EQ(UPNP_AV_ERR_FAILED, builder.SetReference(1, "dc:title", "X"));
    EXPECT_EQ(UPNP_AV_ERR_FAILED, builder.SetProperty(0, nullptr, "X"));
    EXPECT_EQ(UPNP_AV_ERR_FAILED, builder.SetReference(0, nullptr, "X"));
    builder.ValidUntil(1);
    EXPECT_EQ(1u, builder.GetValidCount());
    std::unique_ptr<UpnpCdsResult> doc(builder.CreateResult(nullptr));
    ASSERT_NE(nullptr, doc);
    // The refused calls must leave no trace: the text is the same as for record0() alone.
    EXPECT_EQ(kRecord0, bodyOf(serialized(*doc, 0)));

    // A builder for zero records reports failure and refuses index 0, yet CreateResult must still
    // return a document.
    UpnpCdsResultBuilder none(0);
    EXPECT_EQ(UPNP_AV_ERR_FAILED, none.IsValid());
    EXPECT_EQ(UPNP_AV_ERR_FAILED, none.SetProperty(0, "dc:title", "X"));
    int err = -1;
    std::unique_ptr<UpnpCdsResult> empty(none.CreateResult(&err));
    ASSERT_NE(nullptr, empty); // an empty document, as an empty answer needs
    EXPECT_EQ(0, empty->GetCount());
}

TEST(UpnpCdsResultBuilderTest, ReferencesAreBorrowedNotFreed)
{
    // Heap texts that the test frees after the builder: ASan reports any free or use after.
    std::unique_ptr<char[]> title(dup("Borrowed"));
    std::unique_ptr<char[]> name(dup("dc:title"));
    // Declared outside the block so that it outlives the builder, whose destruction is the point
    // of this test.
    std::unique_ptr<UpnpCdsResult> doc;
    {
        UpnpCdsResultBuilder builder(1);
        ASSERT_EQ(UPNP_AV_OK, builder.SetReference(0, "@id", "1"));
        // The name is borrowed as well as the value, so both buffers must live as long as the
        // builder.
        ASSERT_EQ(UPNP_AV_OK, builder.SetReference(0, name.get(), title.get()));
        builder.ValidUntil(1);
        doc.reset(builder.CreateResult(nullptr));
        ASSERT_NE(nullptr, doc);
        // Makes the builder form its property list from the borrowed texts too, so that the list's
        // cleanup is covered when the block ends.
        ASSERT_NE(nullptr, builder.GetPropertyList(0));
    }
    EXPECT_STREQ("Borrowed", title.get());
    // The document holds its own copies.
    EXPECT_STREQ("Borrowed", doc->GetObject(0)->GetPropertyValue("dc:title", 0));
    // Equal text at a different address shows a copy, so the document does not depend on the
    // lifetime of title.
    EXPECT_NE(title.get(), doc->GetObject(0)->GetPropertyValue("dc:title", 0));
}

TEST(UpnpCdsResultBuilderTest, PropertyListHoldsEveryEntryUncutAndIsCached)
{
    UpnpCdsResultBuilder builder(2);
    for (const Op& op : record0()) {
        ASSERT_EQ(UPNP_AV_OK, apply(builder, op));
    }
    UpnpCdsPropertyList* list = builder.GetPropertyList(0);
    ASSERT_NE(nullptr, list);
    // The same pointer must come back, so the list belongs to the builder and the caller does not
    // free it.
    EXPECT_EQ(list, builder.GetPropertyList(0));
    // Seven entries were set, but "res@protocolInfo" is folded into res: three object attributes
    // plus dc:title, upnp:class and res make 6.
    ASSERT_EQ(6u, list->GetCount());
    EXPECT_STREQ("@id", list->Get(0u)->GetName());
    EXPECT_STREQ("@restricted", list->Get(2u)->GetName());
    EXPECT_STREQ("dc:title", list->Get(3u)->GetName());
    UpnpAvProperty* res = list->Get("res", 0);
    ASSERT_NE(nullptr, res);
    ASSERT_NE(nullptr, res->GetAttributes());
    // The attribute is looked up by its full name here; GetData in the next test cuts the same
    // kind of name to the part after "@".
    EXPECT_STREQ("p", res->GetAttributes()->GetValue("res@protocolInfo"));
    EXPECT_EQ(nullptr, builder.GetPropertyList(1)); // received no value
    EXPECT_EQ(nullptr, builder.GetPropertyList(2));
}

// Covers both ways through a list: SequenceGet hands out names and values one by one, and GetData
// gathers a property with its attributes.
TEST(UpnpCdsResultBuilderTest, MetadataListWalks)
{
    upnpMetadataList a;
    upnpMetadataList b;
    ASSERT_EQ(UPNP_AV_OK, a.Push("res", "u", true));
    ASSERT_EQ(UPNP_AV_OK, a.Push("res@size", "9", true));
    ASSERT_EQ(UPNP_AV_OK, a.Push("dc:title", nullptr, false));
    ASSERT_EQ(UPNP_AV_OK, b.Push("@id", "1", true));
    // Counts entries, not strings: three entries give six SequenceGet results.
    EXPECT_EQ(3u, a.GetCount());
    EXPECT_EQ(UPNP_AV_ERR_FAILED, a.Push(nullptr, "x", true));

    // Two walks interleaved: each list keeps its own position.
    const char* expectedA[] = {"res", "u", "res@size", "9", "dc:title", ""};
    const char* expectedB[] = {"@id", "1", nullptr, "@id", "1", nullptr}; // restarts after its end
    // Six steps cover list a exactly once and list b twice, as b gives a name, a value and then
    // the null that marks its end.
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(expectedA[i], a.SequenceGet());
        const char* got = b.SequenceGet();
        if (expectedB[i] == nullptr) {
            EXPECT_EQ(nullptr, got);
        } else {
            EXPECT_STREQ(expectedB[i], got);
        }
    }
    // The end is reported once as null, and the next call starts over at the first name.
    EXPECT_EQ(nullptr, a.SequenceGet());
    EXPECT_STREQ("res", a.SequenceGet());

    // The call above has already handed out "res", so without this GetData would not start at the
    // first entry.
    a.Rewind();
    char* name = nullptr;
    char* value = nullptr;
    UpnpXmlAttribute* attrs = nullptr;
    unsigned int n = 0;
    // One call takes up both "res" and "res@size", which is why the next one returns dc:title.
    ASSERT_EQ(0, a.GetData(&name, &value, &attrs, &n, true));
    EXPECT_STREQ("res", name);
    ASSERT_EQ(1u, n);
    EXPECT_STREQ("size", attrs[0].name);
    EXPECT_STREQ("9", attrs[0].value);
    // The caller owns what GetData returns: name and value are released with delete[], the
    // attribute array through FreeData with its count.
    delete[] name;
    delete[] value;
    upnpMetadataList::FreeData(attrs, n);
    ASSERT_EQ(0, a.GetData(&name, &value, &attrs, &n, true));
    EXPECT_STREQ("", value); // a borrowed null value reads as ""
    EXPECT_EQ(nullptr, attrs);
    delete[] name;
    delete[] value;
    // Two properties have been read, so the third call finds nothing and returns -1 instead of
    // starting over as SequenceGet does.
    EXPECT_EQ(-1, a.GetData(&name, &value, &attrs, &n, true));
    EXPECT_TRUE(a.AtEnd());
}
