// DIDL-Lite objects: the exact element text under each filter rule, its two lengths, the
// copies of properties and lists, and the object builder's calling order.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DidlFixture.h"
#include "UpnpAvStatus.h"
#include "UpnpCdsObjectBuilder.h"
#include "UpnpMmFilter.h"

using namespace didltest;

namespace
{

// Builds DIDL-Lite objects from short attribute and property lists and compares their serialized
// text, character for character, with what is expected. The text tests go through written, which
// asks the object for its length, allocates just that much and serializes into it, so length and
// text check each other. The other tests cover copies, lookups, class matching and who must delete
// a list or property. The last one follows the builder from its initial building state through
// handing out an object to a fresh start.
const char* const kTrackClass = "object.item.audioItem.musicTrack";

// The first three attributes are written under every filter. "extra" stands for an optional one
// and appears only with no filter, with "*" or when "@extra" asks for it.
std::vector<Attr> objectAttrs()
{
    return {{"id", "1"}, {"parentID", "0"}, {"restricted", "1"}, {"extra", "x"}};
}

// The title and class are written under every filter, the creator and res only on request. Of the
// attributes of res, protocolInfo comes along whenever res does, while size and duration depend on
// the filter.
std::vector<Prop> trackProps()
{
    return {{"dc:title", "T", {}},
            {"upnp:class", kTrackClass, {}},
            {"dc:creator", "C", {}},
            {"res",
             "http://h/a",
             {{"protocolInfo", "http-get:*:audio/mpeg:*"}, {"size", "10"}, {"duration", "0:01"}}}};
}

// The smallest property set for the cases in which the class alone decides between an item and a
// container tag.
std::vector<Prop> classOnly(const char* cls)
{
    return {{"dc:title", "t", {}}, {"upnp:class", cls, {}}};
}

// Measures first and then serializes into a buffer of that size. A length that is too small
// therefore shows up as a truncation code in rc, and one that is too large as a mismatch with the
// expected size in the filter test.
std::string written(const UpnpCdsObject& object, const UpnpMmFilter* filter, int* rc)
{
    int64_t length = object.GetSerializedLength(false, filter);
    // At least one byte is allocated, so the buffer has storage even when the length is zero or
    // negative.
    std::vector<char> buffer(length > 0 ? static_cast<size_t>(length) : 1);
    char* pos = buffer.data();
    unsigned long remaining = buffer.size();
    *rc = object.Serialize(&pos, &remaining, filter);
    // The end is taken from how far pos moved and not from a terminator, as the buffer has no room
    // reserved for one.
    return std::string(buffer.data(), static_cast<size_t>(pos - buffer.data()));
}

} // namespace

TEST(UpnpCdsObjectTest, ElementTextAndLengthsPerFilter)
{
    const std::string all =
        "<item id=\"1\" parentID=\"0\" restricted=\"1\" extra=\"x\"><dc:title>T</dc:title>"
        "<upnp:class>object.item.audioItem.musicTrack</upnp:class><dc:creator>C</dc:creator>"
        "<res protocolInfo=\"http-get:*:audio/mpeg:*\" size=\"10\" duration=\"0:01\">"
        "http://h/a</res></item>";
    // The part that survives every filter, left without its closing tag so that each case can
    // append what its filter lets through.
    const std::string fixed = "<item id=\"1\" parentID=\"0\" restricted=\"1\"><dc:title>T</dc:title>"
                              "<upnp:class>object.item.audioItem.musicTrack</upnp:class>";
    struct Case {
        const char* label;
        std::vector<Attr> attrs;
        std::vector<Prop> props;
        // Tells a missing filter from an empty one. With no filter everything is written, while
        // the empty filter text reduces the object to its fixed part.
        bool useFilter;
        const char* filter;
        std::string expected;
    };
    // A class is a container only if "object.container" is all of it or is followed by a dot:
    // "object.container.storageFolder" is one, "object.containerX" is an item. Having no class
    // also gives an item. Titles move ahead of the other properties but keep their own order, so
    // date, A, res, B becomes A, B, date, res. An attribute or property without a name is dropped,
    // while one with a null value is written as empty.
    const Case cases[] = {
        {"no filter", objectAttrs(), trackProps(), false, nullptr, all},
        {"star", objectAttrs(), trackProps(), true, "*", all},
        {"dc:creator", objectAttrs(), trackProps(), true, "dc:creator",
         fixed + "<dc:creator>C</dc:creator></item>"},
        {"res@size", objectAttrs(), trackProps(), true, "res@size",
         fixed + "<res protocolInfo=\"http-get:*:audio/mpeg:*\" size=\"10\">http://h/a</res></item>"},
        {"res", objectAttrs(), trackProps(), true, "res",
         fixed + "<res protocolInfo=\"http-get:*:audio/mpeg:*\">http://h/a</res></item>"},
        {"empty filter", objectAttrs(), trackProps(), true, "", fixed + "</item>"},
        {"object attribute key", objectAttrs(), trackProps(), true, "@extra",
         "<item id=\"1\" parentID=\"0\" restricted=\"1\" extra=\"x\"><dc:title>T</dc:title>"
         "<upnp:class>object.item.audioItem.musicTrack</upnp:class></item>"},
        {"container",
         {},
         classOnly("object.container"),
         false,
         nullptr,
         "<container><dc:title>t</dc:title><upnp:class>object.container</upnp:class></container>"},
        {"storageFolder",
         {},
         classOnly("object.container.storageFolder"),
         false,
         nullptr,
         "<container><dc:title>t</dc:title><upnp:class>object.container.storageFolder</upnp:class></"
         "container>"},
        {"containerX",
         {},
         classOnly("object.containerX"),
         false,
         nullptr,
         "<item><dc:title>t</dc:title><upnp:class>object.containerX</upnp:class></item>"},
        {"audioItem",
         {},
         classOnly("object.item.audioItem"),
         false,
         nullptr,
         "<item><dc:title>t</dc:title><upnp:class>object.item.audioItem</upnp:class></item>"},
        {"no class", {}, {{"dc:title", "t", {}}}, false, nullptr, "<item><dc:title>t</dc:title></item>"},
        {"titles first",
         {},
         {{"dc:date", "2020", {}}, {"dc:title", "A", {}}, {"res", "u", {}}, {"dc:title", "B", {}}},
         false,
         nullptr,
         "<item><dc:title>A</dc:title><dc:title>B</dc:title><dc:date>2020</dc:date><res>u</res></item>"},
        {"escaping",
         {{"id", "a\"<&'b"}},
         {{"dc:title", "a<b&c'd\"e>", {}},
          {"dc:description", "", {}},
          {"res", "u", {{"protocolInfo", nullptr}}}},
         false,
         nullptr,
         "<item id=\"a&quot;&lt;&amp;&apos;b\"><dc:title>a&lt;b&amp;c&apos;d&quot;e&gt;</dc:title>"
         "<dc:description></dc:description><res protocolInfo=\"\">u</res></item>"},
        {"null value, no name",
         {{nullptr, "lost"}, {"id", nullptr}},
         {{"dc:title", nullptr, {}}, {nullptr, "lost", {}}, {"upnp:class", "object.item", {}}},
         false,
         nullptr,
         "<item id=\"\"><dc:title></dc:title><upnp:class>object.item</upnp:class></item>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::unique_ptr<UpnpCdsObject> object(makeObject(c.attrs, c.props));
        std::unique_ptr<UpnpMmFilter> filter(c.useFilter ? new UpnpMmFilter(c.filter) : nullptr);
        int rc = -1;
        // The object is serialized with the same filter that is used for the two length checks
        // below, since each filter gives the object a different length.
        EXPECT_EQ(c.expected, written(*object, filter.get(), &rc));
        EXPECT_EQ(UPNP_AV_OK, rc);
        EXPECT_EQ(static_cast<int64_t>(c.expected.size()), object->GetSerializedLength(false, filter.get()));
        // With true the length is that of the text escaped once more, as needed when the document
        // is carried as text inside another XML element. A "<" then counts as the four characters
        // of "&lt;", and an "&lt;" already in the text as the eight of "&amp;lt;".
        EXPECT_EQ(static_cast<int64_t>(escapeOnce(c.expected).size()),
                  object->GetSerializedLength(true, filter.get()));
    }
}

TEST(UpnpCdsObjectTest, ShortBufferIsFilledAndReportsTruncation)
{
    std::unique_ptr<UpnpCdsObject> object(makeObject(objectAttrs(), trackProps()));
    int64_t length = object->GetSerializedLength(false, nullptr);
    // The buffer is two bytes larger than the room announced below, so a write past that room
    // lands in allocated memory and changes a marker.
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '#');
    char* pos = buffer.data();
    // One byte less than needed, the smallest shortage. Everything but the final ">" fits, and the
    // call must still report truncation.
    unsigned long remaining = static_cast<unsigned long>(length - 1);
    EXPECT_EQ(UPNP_AV_ERR_TRUNCATED, object->Serialize(&pos, &remaining, nullptr));
    EXPECT_EQ(0u, remaining);
    // The room is filled to its last byte with text. No terminator follows, so a caller has to use
    // pos to find the end.
    EXPECT_EQ(buffer.data() + length - 1, pos);
    EXPECT_EQ('#', buffer[static_cast<size_t>(length - 1)]); // nothing past the room
    EXPECT_EQ(0, strncmp(buffer.data(), "<item id=\"1\"", 12));
}

TEST(UpnpCdsObjectTest, CopiesKeepPropertiesWithAndWithoutAttributes)
{
    UpnpCdsPropertyList list(16);
    // The three properties differ in shape: one without attributes, one with an attribute list and
    // one with a null value. Each has to come through a copy unchanged.
    ASSERT_EQ(UPNP_AV_OK, list.Push(makeProperty({"dc:title", "T", {}})));
    ASSERT_EQ(UPNP_AV_OK, list.Push(makeProperty({"res", "u", {{"protocolInfo", "p"}}})));
    ASSERT_EQ(UPNP_AV_OK, list.Push(makeProperty({"upnp:album", nullptr, {}})));

    std::unique_ptr<UpnpAvProperty> clone(list.Get(0u)->Clone());
    ASSERT_NE(nullptr, clone);
    EXPECT_STREQ("dc:title", clone->GetName());
    EXPECT_STREQ("T", clone->GetValue());
    // A property without attributes stays without a list when cloned; it does not gain an empty
    // one.
    EXPECT_EQ(nullptr, clone->GetAttributes());

    UpnpCdsPropertyList copy(list);
    ASSERT_TRUE(copy.IsValid());
    ASSERT_EQ(3u, copy.GetCount());
    EXPECT_STREQ("T", copy.Get(0u)->GetValue());
    EXPECT_STREQ("p", copy.Get(1u)->GetAttributes()->GetValue("protocolInfo"));
    // The pointers must differ. If both lists shared one attribute list, destroying or changing
    // one of them would affect the other.
    EXPECT_NE(list.Get(1u)->GetAttributes(), copy.Get(1u)->GetAttributes());
    EXPECT_STREQ("upnp:album", copy.Get(2u)->GetName());
    // A null value stays null in the copy and does not turn into an empty string.
    EXPECT_EQ(nullptr, copy.Get(2u)->GetValue());
    EXPECT_TRUE(static_cast<UpnpCdsProperty*>(copy.Get(2u))->IsMemoryAllocated());

    UpnpCdsPropertyList invalid(0);
    EXPECT_TRUE(invalid.IsValid()); // capacity 0 still gets one slot
}

TEST(UpnpCdsObjectTest, LookupsAndOwnership)
{
    std::unique_ptr<UpnpCdsObject> object(makeObject(
        objectAttrs(), {{"res", "a", {{"protocolInfo", "p0"}}}, {"dc:title", "T", {}}, {"res", "b", {}}}));
    EXPECT_EQ(3u, object->GetAllPropertyCount());
    EXPECT_EQ(2u, object->GetPropertyCountByName("res"));
    // The index counts only properties of the given name. Number 1 is the second res, although a
    // title was added between the two.
    EXPECT_STREQ("b", object->GetPropertyValue("res", 1));
    EXPECT_EQ(nullptr, object->GetPropertyByName("res", 2));
    EXPECT_STREQ("p0", object->GetPropertyAttributeValue("res", "protocolInfo", 0));
    // Three outcomes are told apart by these lines: the attribute is found, the property has no
    // attribute list at all, or it has a list without that name. The last two both give null.
    EXPECT_EQ(nullptr, object->GetPropertyAttributeValue("res", "protocolInfo", 1)); // no list
    EXPECT_EQ(nullptr, object->GetPropertyAttributeValue("res", "size", 0));
    EXPECT_STREQ("0", object->GetAttributeValue("parentID"));
    EXPECT_EQ(nullptr, object->GetAttributeValue("missing"));

    UpnpCdsPropertyList* second = new UpnpCdsPropertyList(16);
    // The object already holds properties, and a second list is refused. The caller still owns a
    // refused list, hence the delete, and the count of 3 shows that the first list was not
    // replaced.
    EXPECT_EQ(UPNP_AV_ERR_INVALID, object->setProperties(second));
    delete second;
    EXPECT_EQ(3u, object->GetAllPropertyCount());
    UpnpAttributeList* attrs = makeAttributes({{"id", "2"}});
    // The same rule for attributes: the refused list is deleted here, and id keeps its old value
    // "1".
    EXPECT_EQ(UPNP_AV_ERR_INVALID, object->setAttributes(attrs));
    delete attrs;
    EXPECT_STREQ("1", object->GetAttributeValue("id"));

    // An object without any lists must answer lookups with zero or null, and its tag falls back to
    // item.
    UpnpCdsObject empty;
    EXPECT_EQ(0u, empty.GetAllPropertyCount());
    EXPECT_EQ(nullptr, empty.GetPropertyValue("dc:title", 0));
    EXPECT_STREQ("item", empty.getTagName());
}

TEST(UpnpCdsObjectTest, ClassIsDerivedFrom)
{
    struct Case {
        const char* cls;
        const char* base;
        bool derived;
    };
    // The base must match up to a dot or the end of the class. "object.itemX" begins with the
    // eleven characters of "object.item" but goes on with X, so it is not derived. A class counts
    // as derived from itself, while an empty base or a null class gives false.
    const Case cases[] = {
        {"object.item.audioItem.musicTrack", "object.item.audioItem", true},
        {"object.item.audioItem.musicTrack", "object.item", true},
        {"object.item", "object.item", true},
        {"object.itemX", "object.item", false},
        {"object.ite", "object.item", false},
        {"object.item", "", false},
        {nullptr, "object.item", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls != nullptr ? c.cls : "(null)");
        EXPECT_EQ(c.derived, UpnpCdsObject::ClassIsDerivedFrom(c.cls, c.base));
    }
}

TEST(UpnpCdsObjectTest, BuilderFollowsTheReadersCallingOrder)
{
    UpnpCdsObjectBuilder builder;
    ASSERT_EQ(static_cast<uint32_t>(UpnpAvObjectBuilder::STATE_BUILDING), builder.GetState());
    // A refused null leaves the builder in its building state, as the calls that follow still
    // succeed.
    EXPECT_EQ(UPNP_AV_ERR_INVALID, builder.SetObjectAttribute(nullptr));
    EXPECT_EQ(UPNP_AV_OK, builder.SetObjectAttribute(makeAttributes({{"id", "1"}})));
    // The second list is added to the first and does not replace it: the written element has both
    // id and parentID.
    EXPECT_EQ(UPNP_AV_OK, builder.SetObjectAttribute(makeAttributes({{"parentID", "0"}})));
    EXPECT_EQ(UPNP_AV_ERR_INVALID, builder.SetProperty(static_cast<UpnpCdsProperty*>(nullptr)));
    // The date goes in before the title on purpose, so that the text below can show the
    // reordering.
    EXPECT_EQ(UPNP_AV_OK, builder.SetProperty(makeProperty({"dc:date", "d", {}})));
    EXPECT_EQ(UPNP_AV_OK, builder.SetProperty(makeProperty({"dc:title", "T", {}})));

    // The caller owns the object from here on, and handing it out ends the construction.
    std::unique_ptr<UpnpCdsObject> object(builder.GetObject());
    ASSERT_NE(nullptr, object);
    EXPECT_STREQ("0", object->GetAttributeValue("parentID"));
    int rc = -1;
    // The builder's list writes titles first, like every ContentDirectory list.
    EXPECT_EQ("<item id=\"1\" parentID=\"0\"><dc:title>T</dc:title><dc:date>d</dc:date></item>",
              written(*object, nullptr, &rc));

    // Idle until the next start: no object, no property list to push to.
    EXPECT_EQ(nullptr, builder.GetObject());
    UpnpCdsProperty* p = makeProperty({"dc:title", "x", {}});
    // Refused because nothing is under construction. The builder does not take over a property it
    // refuses, so it is deleted here.
    EXPECT_EQ(UPNP_AV_ERR_NOT_INITIALISED, builder.SetProperty(p));
    delete p;
    // Starts a new object from nothing. The empty element below shows that no attribute or
    // property of the previous object is carried over.
    builder.StartConstruction();
    std::unique_ptr<UpnpCdsObject> bare(builder.GetObject());
    ASSERT_NE(nullptr, bare);
    EXPECT_EQ("<item></item>", written(*bare, nullptr, &rc));
}
