// The object store: leaf comparisons of a search, the stable typed sort, ID numbers, removal,
// and result handles that own their copies while the source list changes.
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MdbDataCdsObjectImpl.h"
#include "MdbDataRegistResourceImpl.h"
#include "ObjectList.h"
#include "PropertyList.h"
#include "UpnpCdsSearchCriteria.h"

using namespace pirldms;

namespace
{

struct Prop {
    // The name decides what Make() builds: exactly "res" opens a resource, a "res@" prefix adds an
    // attribute to it, and other names, "@id" included, become plain properties.
    const char* name;
    const char* value;
};

// A property list of plain properties, then one resource per "res" entry with the "res@"
// entries after it as its attributes.
PropertyList* Make(std::initializer_list<Prop> props)
{
    // The caller owns the list. ListFixture hands it on to CreateObject(); the search tests hold
    // it in a unique_ptr and call Clean() themselves.
    PropertyList* list = new PropertyList;
    // Stays null until the first "res" entry, so a "res@" entry must come after one; otherwise
    // AddAttribute() would be given a null resource.
    st_resourceNode* resource = nullptr;
    for (const Prop& p : props) {
        if (strcmp(p.name, "res") == 0) {
            resource = list->CreateResource(p.value);
            list->AddResourceNode(resource);
        } else if (strncmp(p.name, "res@", 4) == 0) {
            list->AddAttribute(resource, list->CreateProperty(p.name, p.value));
        } else {
            list->AddNode(list->CreateProperty(p.name, p.value));
        }
    }
    return list;
}

struct ListFixture {
    ObjectList list;
    // Cleaning in the destructor covers a test that returns early through a failed ASSERT.
    ~ListFixture() { list.Clean(); }
    void Add(std::initializer_list<Prop> props, const char* registId = nullptr)
    {
        // The ID argument stays null, so an object built here carries its ID just as an "@id"
        // property. Tests that need the object's own ID call CreateObject() directly.
        object* obj = list.CreateObject(Make(props), false, registId, nullptr, -1);
        // A failed ASSERT returns from Add() alone; the calling test goes on with the object
        // missing.
        ASSERT_EQ(list.AddNode(obj, nullptr, PIRL_NODE_ITEM), 0);
    }
};

std::vector<std::string> Titles(ObjectListHandle* h)
{
    std::vector<std::string> out;
    // Rewinds the cursor, so the same handle can be listed twice, as the removal test does before
    // and after Clean().
    h->Init();
    while (object* o = h->GetNextObject()) {
        const char* t = o->m_properties->SearchExists("dc:title");
        // A placeholder keeps one entry per object, so a missing title shows up in the comparison
        // instead of shortening the result.
        out.push_back(t != nullptr ? t : "-");
    }
    return out;
}

TEST(ObjectListSearch, LeafComparisons)
{
    // Two resources with one size each, the first unparsable: this separates a search that walks
    // on to later values from one that stops at a bad number.
    std::unique_ptr<PropertyList> track(Make({{"@id", "AllMusicTracks/12:4"},
                                              {"dc:title", "object.item here"},
                                              {"upnp:class", "object.item.audioItem.musicTrack"},
                                              {"res", "http://a/1"},
                                              {"res@size", "x12"},
                                              {"res", "http://a/2"},
                                              {"res@size", "2000"}}));
    struct Case {
        const char* name;
        int op;
        const char* operand;
        bool match;
    };
    const Case cases[] = {
        {"upnp:class", UPNP_CDS_SC_DERIVED_FROM, "object.item", true},
        {"upnp:class", UPNP_CDS_SC_CONTAINS, "item", true},
        {"dc:title", UPNP_CDS_SC_DERIVED_FROM, "object.item", false}, // only on the class
        {"dc:title", UPNP_CDS_SC_CONTAINS, "Object", false},          // case-sensitive
        {"dc:date", UPNP_CDS_SC_EXISTS, "false", true},
        {"dc:date", UPNP_CDS_SC_EXISTS, "TRUE", true}, // not "true": tests for absence
        {"dc:title", UPNP_CDS_SC_EXISTS, "TRUE", false},
        {"res", UPNP_CDS_SC_EXISTS, "true", true},
        {"res@size", UPNP_CDS_SC_GE, "1000", false}, // the first size is not a number: ends the test
        {"res@size", UPNP_CDS_SC_LT, "abc", false},
        {"@id", UPNP_CDS_SC_EQ, "AllMusicTracks/12:4", true},
        {"@id", UPNP_CDS_SC_NE, "AllMusicTracks/12:4", false},
        {"res", UPNP_CDS_SC_EQ, "http://a/2", true},
        {"dc:title", UPNP_CDS_SC_DOES_NOT_CONTAIN, "zzz", true},
        {"dc:creator", UPNP_CDS_SC_DOES_NOT_CONTAIN, "zzz", false}, // no value at all
        {"dc:title", UPNP_CDS_SC_ALL, "", false},
        {"dc:title", 13, "x", false},
    };
    for (const Case& c : cases) {
        // A match is a separately allocated list, deleted at the end of this pass. The next case
        // searches the same track, so deleting a view must leave the shared nodes alone.
        std::unique_ptr<PropertyList> m(track->Search(c.name, c.operand, c.op));
        EXPECT_EQ(m != nullptr, c.match) << c.name << " op " << c.op << " " << c.operand;
        if (m) {
            EXPECT_EQ(m->GetPropertyNode(), track->GetPropertyNode()); // a view of the same nodes
        }
    }
    // Both sizes hang on one resource. 500 >= 1000 is false but parses, so the search goes on to
    // 2000 and matches, unlike the "x12" case above.
    std::unique_ptr<PropertyList> sizes(Make({{"res", "r"}, {"res@size", "500"}, {"res@size", "2000"}}));
    std::unique_ptr<PropertyList> ge(sizes->Search("res@size", "1000", UPNP_CDS_SC_GE));
    EXPECT_NE(ge, nullptr); // the second size matches
    // The owning lists are cleaned explicitly, once the last view has been read. ge shares the
    // nodes of sizes, so it must not be read below this point.
    track->Clean();
    sizes->Clean();
}

TEST(ObjectListSearch, AttributesFollowInTheirChain)
{
    std::unique_ptr<PropertyList> list(Make({{"upnp:searchClass", "object.item"}}));
    // This form names no target: the attribute goes to a property already in the list, here
    // upnp:searchClass. That is why the empty list further down has to refuse.
    list->AddAttribute(list->CreateProperty("@includeDerived", "1"));
    list->AddAttribute(list->CreateProperty("@includeDerived", "0"));
    st_propertyNode* p = list->GetPropertyNode();
    // Must hold before the next lines follow the chain two entries deep.
    ASSERT_EQ(p->attributeCount, 2u);
    // Both attributes have the same name, so the values prove two things: a duplicate is kept
    // rather than replaced, and new attributes go to the end of the chain.
    EXPECT_STREQ(p->attributes->property->value, "1");
    EXPECT_STREQ(p->attributes->next->property->value, "0");
    st_property* orphan = list->CreateProperty("x", "y");
    EXPECT_EQ(PropertyList().AddAttribute(orphan), -1) << "no property to attach to: not taken";
    // After the -1 the property still belongs to the test, which has to free it.
    PropertyList::FreeProperty(orphan);
    list->Clean();
}

TEST(ObjectListSort, StableTypedOrder)
{
    struct Case {
        const char* name;
        // 0 sorts ascending and 1 descending.
        int order;
        // Prop is reused with other meanings here: name holds the object's title and value holds
        // the value of the sort property.
        std::vector<Prop> objects; // name of the sort property's value per object, title = index
        std::vector<std::string> expected;
    };
    // Values are compared by type, not as text: 9 comes before 10, 640x480 (307200 pixels) after
    // 800x200 (160000), and 1:00:00 (3600 s) after 3540.5. The unparsable "bad" sorts first. The
    // two sizes of 10 keep their order, a before c.
    const Case cases[] = {
        {"res@size", 0, {{"a", "10"}, {"b", "9"}, {"c", "10"}}, {"b", "a", "c"}},
        {"res@size", 1, {{"a", "9"}, {"b", "10"}}, {"b", "a"}},
        {"res@resolution", 0, {{"a", "640x480"}, {"b", "800x200"}}, {"b", "a"}},
        {"res@duration", 0, {{"a", "1:00:00"}, {"b", "3540.5"}, {"c", "bad"}}, {"c", "b", "a"}},
        {"dc:date", 0, {{"a", "2014-07-03"}, {"b", "2001-01-01T10:00:00"}}, {"b", "a"}},
    };
    for (const Case& c : cases) {
        // Declared before source and so destroyed after it: the originals are cleaned first, and
        // the handle is left with its own copies.
        ObjectListHandle h;
        ListFixture source;
        for (const Prop& o : c.objects) {
            if (strncmp(c.name, "res@", 4) == 0) {
                // The resource has to precede the attribute, because Make() attaches "res@"
                // entries to the latest "res".
                source.Add({{"dc:title", o.name}, {"res", "u"}, {c.name, o.value}});
            } else {
                source.Add({{"dc:title", o.name}, {c.name, o.value}});
            }
        }
        for (uint32_t i = 0; i < source.list.Size(); ++i) {
            h.CopyNode(source.list.GetObject(i));
        }
        h.Sort(c.name, c.order);
        EXPECT_EQ(Titles(&h), c.expected) << c.name;
    }

    // Titles byte-wise: upper-case first; untitled objects follow in the order they had.
    ListFixture source;
    source.Add({{"@id", "1"}});
    source.Add({{"dc:title", "a"}});
    source.Add({{"@id", "3"}, {"upnp:class", "u"}});
    source.Add({{"dc:title", "B"}});
    ObjectListHandle h;
    for (uint32_t i = 0; i < 4; ++i) {
        h.CopyNode(source.list.GetObject(i));
    }
    // The untitled objects start at positions 0 and 2, mixed with the titled ones, so the sort has
    // to move them back without swapping them. "B" (0x42) precedes "a" (0x61).
    h.Sort("dc:title", 0);
    h.Init();
    // Titles() would show both untitled objects as "-" and hide their order, so this walk falls
    // back to their "@id".
    std::vector<std::string> ids;
    while (object* o = h.GetNextObject()) {
        const char* t = o->m_properties->SearchExists("dc:title");
        ids.push_back(t != nullptr ? t : o->m_properties->SearchExists("@id"));
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"B", "a", "1", "3"}));
}

TEST(ObjectListSort, ComparatorRefusesWhatDoesNotParse)
{
    ObjectListHandle h;
    struct Case {
        const char* name;
        const char* a;
        const char* b;
        // True means the pair is out of order and b belongs ahead of a. Equal values give false,
        // which is what keeps a sort built on this stable.
        bool bFirst;
    };
    // An unparsable first value gives false. Several rows would turn true under a careless
    // comparison: "yesterday" is greater than "2014-07-03" as text, and -1 read as unsigned would
    // exceed 3. The largest product, 4294967295 squared, is 18446744065119617025 and still fits in
    // 64 bits.
    const Case cases[] = {
        {"res@resolution", "99999999999x2", "1x1", false},        // width above 32 bits: no wrap
        {"res@resolution", "4294967295x4294967295", "1x1", true}, // 64-bit product
        {"res@resolution", "640480", "1x1", false},
        {"res@size", "-1", "3", false},
        {"dc:date", "yesterday", "2014-07-03", false},
        {"dc:title", "b", "a", true},
        {"dc:title", "a", "a", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(h.compare(c.name, 0, c.a, c.b), c.bFirst) << c.name << " " << c.a << " " << c.b;
    }
    // A missing value also means no swap, and it must be checked before any text is read.
    EXPECT_FALSE(h.compare("dc:title", 0, nullptr, "a"));
}

TEST(ObjectListIds, DatabaseNumbers)
{
    struct Case {
        const char* id;
        // Counts levels from the end of the ID: in "MusicArtists/5:0/12:3", 0 picks "12:3", 1
        // picks "5:0", and 2 reaches "MusicArtists", which has no number.
        int k;
        // The number before the colon of the chosen level. -1 reports failure, although other
        // negative numbers such as -4 are accepted as IDs.
        long expected;
    };
    const Case cases[] = {
        {"MusicArtists/5:0/12:3", 1, 5},
        {"MusicArtists/5:0/12:3", 0, 12},
        {"MusicArtists/5:0/12:3", 2, -1},
        {"MusicArtists/7", 0, -1},
        {"MusicArtists/99999999999:0", 0, -1}, // outside 32 bits: never a wrapped number
        {"MusicArtists/-4:0", 0, -4},
        {"MusicArtists/4x:0", 0, -1},
        {"MusicArtists/:0", 0, -1},
    };
    for (const Case& c : cases) {
        ObjectList list;
        object* obj = list.CreateObject(nullptr, true, nullptr, c.id, -1);
        objectNode node;
        node.m_object = obj;
        EXPECT_EQ(node.getDBId(c.k), c.expected) << c.id << " k " << c.k;
        // The object was created through the list but not added to it, so the test has to delete
        // it; node merely borrowed the pointer.
        delete obj;
    }
    objectNode empty;
    EXPECT_EQ(empty.getDBId(0), -1);
}

TEST(ObjectListChanges, RemoveEveryHolderAndKeepHandlesIntact)
{
    ListFixture f;
    // Two objects share the ID "up_1", one with a registration ID and one without, so Remove() has
    // to look past its first hit.
    f.Add({{"@id", "up_1"}, {"dc:title", "one"}}, "import/1");
    f.Add({{"@id", "keep"}, {"dc:title", "two"}});
    f.Add({{"@id", "up_1"}, {"dc:title", "three"}});
    f.Add({{"@id", "up_2"}, {"dc:title", "four"}}, "import/2");

    // Copies "one", "two" and "four" in list order; "three" has no "o".
    std::unique_ptr<ObjectListHandle> found(f.list.Search("dc:title", "o", UPNP_CDS_SC_CONTAINS));
    ASSERT_NE(found, nullptr);
    // A registration ID is what marks an upload as incomplete: import/1 and import/2 are counted,
    // the two objects added without one are not.
    std::unique_ptr<ObjectListHandle> uploads(f.list.SearchIncompleteUpload());
    ASSERT_NE(uploads, nullptr);
    EXPECT_EQ(uploads->Size(), 2u);
    uploads.reset(); // frees only its nodes
    EXPECT_EQ(f.list.Size(), 4u);
    // Looks for damage left by the released handle: the object must still be found and still carry
    // its registration ID.
    EXPECT_NE(f.list.SearchByRegistID("import/2"), nullptr);
    EXPECT_STREQ(f.list.GetObject(3)->m_registId, "import/2");

    // One call takes out both holders of the ID, 4 objects down to 2, and returns 0 just once;
    // with none left, the repeat returns -1.
    EXPECT_EQ(f.list.Remove("up_1"), 0);
    EXPECT_EQ(f.list.Size(), 2u);
    EXPECT_EQ(f.list.Remove("up_1"), -1);
    // The search result owns copies: still readable after its sources were removed.
    EXPECT_EQ(Titles(found.get()), (std::vector<std::string>{"one", "two", "four"}));
    // The fixture's destructor cleans again later, so Clean() has to cope with a list that is
    // already empty.
    f.list.Clean();
    EXPECT_EQ(Titles(found.get()), (std::vector<std::string>{"one", "two", "four"}));
}

TEST(ObjectListChanges, ParentsAndSetOperations)
{
    ObjectList list;
    object* parent = list.CreateObject(Make({{"@id", "P"}}), true, nullptr, "P", -1);
    ASSERT_EQ(list.AddNode(parent, nullptr, PIRL_NODE_PLAIN), 0);
    object* child = list.CreateObject(Make({{"@id", "P/1:0"}}), false, nullptr, "P/1:0", -1);
    // The parent is named by its ID, so it has to be in the list before its children are added.
    ASSERT_EQ(list.AddNode(child, "P", PIRL_NODE_ITEM), 0);
    objectNode* head = list.GetHead();
    ASSERT_EQ(head->m_children.size(), 1u);
    // Parent and child sit in one flat list, the child being head's successor; m_parent and
    // m_children are cross-links on top of that order.
    EXPECT_EQ(head->m_next->m_parent, head);
    // Removal has to undo the link from the parent too, or m_children would keep a pointer to a
    // node that is gone.
    EXPECT_EQ(list.RemoveNode(head->m_next), 0);
    EXPECT_TRUE(head->m_children.isEmpty()) << "a parent forgets a removed child";
    list.Clean();

    ListFixture f;
    f.Add({{"@id", "a"}, {"dc:title", "x"}});
    f.Add({{"@id", "b"}, {"dc:title", "xy"}});
    f.Add({{"@id", "c"}, {"dc:title", "y"}});
    // The leaves of a criteria tree: copies made by two searches of one list.
    std::unique_ptr<ObjectListHandle> a(f.list.Search("dc:title", "x", UPNP_CDS_SC_CONTAINS));
    // The first search yields {x, xy}, this one {xy, y}. Each holds its own copy of "xy", so And()
    // and Or() cannot recognise the shared object by its address.
    std::unique_ptr<ObjectListHandle> b(f.list.Search("dc:title", "y", UPNP_CDS_SC_CONTAINS));
    ASSERT_TRUE(a && b);
    std::unique_ptr<ObjectListHandle> both(a->And(a.get(), b.get()));
    std::unique_ptr<ObjectListHandle> either(a->Or(a.get(), b.get()));
    // a is just the receiver here; the operands are the two arguments. {x, xy, y} and {xy, y}
    // leave {xy, y}, including "y", which a does not hold.
    std::unique_ptr<ObjectListHandle> nested(a->And(either.get(), b.get()));
    f.list.Clean(); // the combinations own their copies
    EXPECT_EQ(Titles(nested.get()), (std::vector<std::string>{"xy", "y"}));
    EXPECT_EQ(Titles(both.get()), (std::vector<std::string>{"xy"}));
    EXPECT_EQ(Titles(either.get()), (std::vector<std::string>{"x", "xy", "y"}));
}

TEST(ObjectListCursor, StartIndexAndResources)
{
    ListFixture f;
    for (const char* t : {"0", "1", "2"}) {
        f.Add({{"dc:title", t}, {"res", "r1"}, {"res@protocolInfo", "p1"}, {"res", "r2"}});
    }
    std::unique_ptr<ObjectListHandle> h(f.list.Search("dc:title", "", UPNP_CDS_SC_CONTAINS));
    ASSERT_NE(h, nullptr);
    // The index is zero-based: 2 starts at the third object, and the next step is already the end.
    h->SetStartIndex(2);
    object* o = h->GetNextObject();
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->m_properties->SearchExists("dc:title"), "2");
    EXPECT_EQ(h->GetNextObject(), nullptr);
    // A start equal to the size is accepted and simply yields nothing.
    h->SetStartIndex(3);
    EXPECT_EQ(h->GetNextObject(), nullptr);
    // The copy's resource cursor walks the copied resources.
    st_resourceNode* r = o->m_properties->GetNextResource();
    ASSERT_NE(r, nullptr);
    // Given a resource, the lookup reads that resource's attributes; "r2" has none.
    EXPECT_STREQ(o->m_properties->SearchExists(r, "res@protocolInfo"), "p1");
    EXPECT_STREQ(o->m_properties->GetNextResource()->text, "r2");
    EXPECT_EQ(o->m_properties->GetNextResource(), nullptr);
    // Without a resource the whole list is searched, and the result does not depend on the
    // resource cursor, which has just run out.
    EXPECT_STREQ(o->m_properties->SearchExists("res@protocolInfo"), "p1");
}

// An upload completed or extended from its resource record: found by registration ID, the
// attributes in the record's order, nothing made from a record without "res".
TEST(ObjectListUpload, UpdateAndAddResource)
{
    ListFixture f;
    f.Add({{"@id", "up_1"}, {"res", "old"}, {"res@protocolInfo", "p0"}, {"res", "second"}},
          "/dlna/upload/M1");
    MdbDataRegistResourceImpl record;
    // The value becomes the text of the new resource and here equals the registration ID used for
    // the lookup.
    pirlSetField(record.m_value, "/dlna/upload/M1");
    pirlSetField(record.m_protocolInfo, "http-get:*:audio/mpeg:*");
    pirlSetField(record.m_size, "42");
    pirlSetField(record.m_ifoFileURI, "/ifo");
    EXPECT_EQ(f.list.UpdateResource("/dlna/upload/none", &record), -11);
    EXPECT_EQ(f.list.AddResource("/dlna/upload/none", &record), -11);
    // AddResource() has to come first: it leaves the registration ID in place, while
    // UpdateResource() clears it, after which this ID finds no object.
    ASSERT_EQ(f.list.AddResource("/dlna/upload/M1", &record), 0);
    ASSERT_EQ(f.list.UpdateResource("/dlna/upload/M1", &record), 0);
    object* o = f.list.GetObject(0);
    EXPECT_EQ(o->m_registId, nullptr) << "the upload is complete";
    EXPECT_EQ(f.list.SearchByRegistID("/dlna/upload/M1"), nullptr);
    // The handle walks with a cursor of its own, so the list's cursor is still at the start when
    // the attributes are read below.
    std::unique_ptr<PropertyListHandle> view(o->m_properties->GetHandle());
    std::vector<std::string> texts;
    while (st_resourceNode* r = view->GetNextResource()) {
        texts.push_back(r->text != nullptr ? r->text : "(null)");
    }
    // AddResource() appended to {old, second}, then UpdateResource() replaced the head "old";
    // "second" keeps its place between the two new ones.
    EXPECT_EQ(texts, (std::vector<std::string>{"/dlna/upload/M1", "second", "/dlna/upload/M1"}));
    // The first resource is now the one built from the record. Its attributes come from the fields
    // set above; fields left unset add none.
    st_propertyNode* attribute = o->m_properties->GetNextResource()->attributes;
    std::vector<std::string> names;
    for (; attribute != nullptr; attribute = attribute->next) {
        names.push_back(attribute->property->name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"res@protocolInfo", "res@size", "res@dlna:ifoFileURI"}));

    // A record without "res": the head goes, no resource comes, the upload still completes.
    f.Add({{"@id", "up_2"}, {"res", "old"}}, "/dlna/upload/M2");
    MdbDataRegistResourceImpl empty;
    // An attribute without a resource to carry it: it has to be discarded, not attached elsewhere.
    pirlSetField(empty.m_protocolInfo, "dropped");
    ASSERT_EQ(f.list.UpdateResource("/dlna/upload/M2", &empty), 0);
    // Index 1, because the completed up_1 is still in the list at 0.
    EXPECT_EQ(f.list.GetObject(1)->m_properties->SearchExists("res"), nullptr);
    EXPECT_EQ(f.list.GetObject(1)->m_registId, nullptr);
}

} // namespace
