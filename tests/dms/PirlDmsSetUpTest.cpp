// The media database's set-up files: the line reader and its limits, the container.txt record
// grammar with the fixed IDs, SystemUpdateID.txt, the one-entry-per-line files, the
// capability join, and the records that come from Java, also when memory runs out.
#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CapabilitiesList.h"
#include "MdbBrowseImpl.h"
#include "MdbDataCdsObjectImpl.h"
#include "MsDBManagerImpl.h"
#include "ObjectList.h"
#include "PirlAllocFailLoop.h"
#include "PirlDmsBaseDir.h"
#include "PirlDmsResult.h"
#include "PirlFixedContainer.h"
#include "ProtocolInfoList.h"
#include "SetUp.h"
#include "SystemUpdateID.h"

using namespace pirldms;

namespace
{

// Runs the set-up reader over small folders of files and checks what it builds: the object list,
// the update ID, the protocol list and the capabilities. ReadResult wraps one Read and owns its
// four results, while most cases write their files through PirlDmsBaseDir. The later tests go
// through MsDBManagerImpl instead, where Create must come before UpdateID, SetCDSObject or
// Destroy. Titles of fixed containers live in a process-wide instance, so a title set in one test
// can be seen in another.
const std::string kBase = PirlDmsBaseDir::Fixture();

// The count includes ".", ".." and the descriptor opendir itself holds, so only the difference
// between two calls has a meaning.
int OpenDescriptors()
{
    int n = 0;
    DIR* dir = opendir("/proc/self/fd");
    while (dir != nullptr && readdir(dir) != nullptr) {
        ++n;
    }
    if (dir != nullptr) {
        closedir(dir);
    }
    return n;
}

// What Read gave, freed at the end.
struct ReadResult {
    // A value to tell a call not yet made from the results 0 and -1 that the tests expect.
    int rc = -99;
    ObjectList* objects = nullptr;
    SystemUpdateID* updateId = nullptr;
    ProtocolInfoList* protocolInfo = nullptr;
    CapabilitiesList* capabilities = nullptr;

    explicit ReadResult(const std::string& base)
    {
        // The reader lives only as long as this constructor; the objects it hands out stay with
        // ReadResult.
        SetUp setUp;
        setUp.SetResourcePath(base.c_str());
        rc = setUp.Read(&objects, &updateId, &protocolInfo, &capabilities);
    }
    ~ReadResult()
    {
        // Clean is called through the pointer and needs the check, whereas delete accepts null for
        // the other three. The pointers are null when Read fails before setting them.
        if (objects != nullptr) {
            objects->Clean();
            delete objects;
        }
        delete updateId;
        delete protocolInfo;
        delete capabilities;
    }
    // A missing list, object or property all give "(none)", so a check can compare texts without
    // handling null. With several properties of one name, the first is returned.
    std::string Value(uint32_t i, const char* name) const
    {
        object* o = objects != nullptr ? objects->GetObject(i) : nullptr;
        const char* v = o != nullptr ? o->m_properties->SearchExists(name) : nullptr;
        return v != nullptr ? v : "(none)";
    }
    // Reads the object's m_objectId, set when the ID is one of the fixed ones. The ID as written
    // in the file is the "@id" property, which Value returns.
    std::string FixedId(uint32_t i) const
    {
        object* o = objects != nullptr ? objects->GetObject(i) : nullptr;
        return o != nullptr && o->m_objectId != nullptr ? o->m_objectId : "(none)";
    }
    // Keeps the order of the list, so the checks cover order as well as content.
    std::vector<std::string> ProtocolInfos() const
    {
        std::vector<std::string> out;
        for (unsigned i = 0; protocolInfo != nullptr && i < protocolInfo->GetSize(); ++i) {
            out.push_back(protocolInfo->Get(i));
        }
        return out;
    }
};

// Constructing a std::string from null is undefined, and the marker keeps a null result distinct
// from an empty one.
std::string Or(const char* text)
{
    return text != nullptr ? text : "(null)";
}

TEST(PirlDmsSetUp, FixtureDirectory)
{
    ReadResult r(kBase);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.objects->Size(), 12u);
    EXPECT_EQ(r.FixedId(0), "(none)"); // "0" is an ordinary record
    EXPECT_EQ(r.FixedId(1), "VideoRoot");
    EXPECT_EQ(r.FixedId(11), "AllPhotos");
    EXPECT_EQ(r.updateId->Get(), 12u);
    EXPECT_EQ(r.protocolInfo->GetSize(), 3u);
    EXPECT_EQ(Or(r.capabilities->GetSearchCapabilities()), "dc:title,upnp:class,upnp:artist");
    EXPECT_EQ(Or(r.capabilities->GetSortCapabilities()), "dc:title,dc:date");
}

TEST(PirlDmsSetUp, FileFormats)
{
    // The cases with VideoRoot depend on this title: it is what replaces their own "Own".
    PirlFixedContainer::GetInstance()->setTitle(PirlFixedContainer::VIDEO_ROOT, "Fixed video title");
    std::string longCaps;
    // 120 lines make 1930 bytes, well above the 1024 a joined capability text may have.
    for (int i = 0; i < 120; ++i) {
        longCaps += "upnp:property" + std::to_string(i) + "\n"; // about 16 bytes each
    }
    // files maps a file name to its whole content, and check runs only after Read has returned 0.
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        std::function<void(const ReadResult&)> check;
    };
    const Case cases[] = {
        {"last } without LF: the record is cut at the end, its open resource dropped",
         {{"container.txt", "{\n@id=X\nres=http://a\nres@protocolInfo=p\n}"}},
         [](const ReadResult& r) {
             // A line counts only with its LF, so the closing brace is not seen and the record
             // ends with the file.
             ASSERT_EQ(r.objects->Size(), 1u);
             EXPECT_EQ(r.Value(0, "@id"), "X");
             EXPECT_EQ(r.Value(0, "res"), "(none)");
         }},
        {"a one-line comment lasts until a line beginning with */",
         {{"container.txt", "/* one line */\n{\n@id=A\n}\n*/ end\n{\n@id=B\n}\n"}},
         [](const ReadResult& r) {
             ASSERT_EQ(r.objects->Size(), 1u);
             EXPECT_EQ(r.Value(0, "@id"), "B");
         }},
        {"a comment inside a record; its closing line is read as a record line",
         {{"container.txt", "{\n@id=A\n/*\ndc:title=hidden\n*/x=1\ndc:creator=c\n}\n"}},
         [](const ReadResult& r) {
             ASSERT_EQ(r.objects->Size(), 1u);
             EXPECT_EQ(r.Value(0, "dc:title"), "(none)");
             EXPECT_EQ(r.Value(0, "*/x"), "1");
             EXPECT_EQ(r.Value(0, "dc:creator"), "c");
         }},
        {"blanks before @id are skipped; a blank after '=' stays in the ID",
         {{"container.txt", "{\n  \t@id=VideoRoot\n}\n{\n@id= VideoRoot\n}\n"}},
         [](const ReadResult& r) {
             // Blanks are dropped ahead of the name only. The value keeps its leading blank, and "
             // VideoRoot" is not the fixed ID.
             ASSERT_EQ(r.objects->Size(), 2u);
             EXPECT_EQ(r.FixedId(0), "VideoRoot");
             EXPECT_EQ(r.FixedId(1), "(none)");
             EXPECT_EQ(r.Value(1, "@id"), " VideoRoot");
         }},
        {"a blank before '=' still sets the ID for the title rule, but matches no fixed ID",
         {{"container.txt", "{\n@id =VideoRoot\ndc:title=Own\n}\n"}},
         [](const ReadResult& r) {
             ASSERT_EQ(r.objects->Size(), 1u);
             // The name is "@id " with its blank, so the fixed ID is not set, yet the later title
             // line is still replaced by the fixed title.
             EXPECT_EQ(r.FixedId(0), "(none)");
             EXPECT_EQ(r.Value(0, "dc:title"), "Fixed video title");
         }},
        {"the fixed title replaces one after the ID; a title before the ID stays",
         {{"container.txt", "{\n@id=VideoRoot\ndc:title=Own\n}\n{\ndc:title=Own\n@id=VideoRoot\n}\n"}},
         [](const ReadResult& r) {
             ASSERT_EQ(r.objects->Size(), 2u);
             // The replacement happens when a title line is read and the ID is already known; the
             // second record has its title first, when no ID is known yet.
             EXPECT_EQ(r.Value(0, "dc:title"), "Fixed video title");
             EXPECT_EQ(r.Value(1, "dc:title"), "Own");
         }},
        {"resources, attributes, includeDerived, a CR and lines without '='",
         {{"container.txt", "{\n@id=A\nupnp:searchClass=object.item\nupnp:searchClass@includeDerived=1\n"
                            "res=http://a/1\r junk\nres@size=10\nno equals sign\nres=http://a/2\n"
                            "dc:title=a=b\n}\n"}},
         [](const ReadResult& r) {
             ASSERT_EQ(r.objects->Size(), 1u);
             // The CR ends the value, so " junk" is lost. The size on the next line belongs to
             // this first resource, because the second one opens later.
             EXPECT_EQ(r.Value(0, "res"), "http://a/1");
             EXPECT_EQ(r.Value(0, "res@size"), "10");
             // The line is split at its first '='; later ones are part of the value.
             EXPECT_EQ(r.Value(0, "dc:title"), "a=b");
             // The list starts with @id, the record's first line, so the node after it is
             // upnp:searchClass, with includeDerived as its attribute.
             st_propertyNode* searchClass = r.objects->GetObject(0)->m_properties->GetPropertyNode()->next;
             ASSERT_NE(searchClass, nullptr);
             ASSERT_NE(searchClass->attributes, nullptr);
             EXPECT_STREQ(searchClass->attributes->property->value, "1");
             // The handle belongs to the caller, so the unique_ptr frees it.
             std::unique_ptr<PropertyListHandle> view(r.objects->GetObject(0)->m_properties->GetHandle());
             int resources = 0;
             while (view->GetNextResource() != nullptr) {
                 ++resources;
             }
             // The line without '=' between the two resources is skipped and does not end the
             // record.
             EXPECT_EQ(resources, 2);
         }},
        {"12 with a LF reads 0",
         {{"SystemUpdateID.txt", "12\n"}},
         [](const ReadResult& r) { EXPECT_EQ(r.updateId->Get(), 0u); }},
        {"12 alone reads 12",
         {{"SystemUpdateID.txt", "12"}},
         [](const ReadResult& r) { EXPECT_EQ(r.updateId->Get(), 12u); }},
        {"the largest value; one above it reads 0",
         {{"SystemUpdateID.txt", " 4294967295"}},
         [](const ReadResult& r) { EXPECT_EQ(r.updateId->Get(), 4294967295u); }},
        {"above 2^32 - 1",
         {{"SystemUpdateID.txt", "4294967296"}},
         [](const ReadResult& r) { EXPECT_EQ(r.updateId->Get(), 0u); }},
        {"a duplicate protocolInfo, also as the last two lines",
         {{"ProtocolInfoList.txt", "a\nb\na\nc\nc\n"}},
         [](const ReadResult& r) {
             EXPECT_EQ(r.ProtocolInfos(), (std::vector<std::string>{"a", "b", "c"}));
         }},
        {"a last line without LF does not count",
         {{"ProtocolInfoList.txt", "a\n\nb"}},
         [](const ReadResult& r) {
             // An empty line with its LF is an entry of its own, while "b" without one is dropped.
             EXPECT_EQ(r.ProtocolInfos(), (std::vector<std::string>{"a", ""}));
         }},
        {"a line of 2047 bytes is read",
         {{"ProtocolInfoList.txt", std::string(2047, 'p') + "\nx\n"}},
         [](const ReadResult& r) {
             // With 2047 bytes before the LF the line still fits and reading goes on to "x"; one
             // byte more, in the next case, stops the file.
             ASSERT_EQ(r.ProtocolInfos().size(), 2u);
             EXPECT_EQ(r.ProtocolInfos()[0].size(), 2047u);
         }},
        {"a line of 2048 bytes ends the file",
         {{"ProtocolInfoList.txt", std::string(2048, 'p') + "\nx\n"}},
         [](const ReadResult& r) { EXPECT_TRUE(r.ProtocolInfos().empty()); }},
        {"a NUL inside a line cuts that line only",
         {{"ProtocolInfoList.txt", std::string("ab\0cd\nxy\n", 9)}},
         [](const ReadResult& r) {
             // The length 9 is given because the literal holds a NUL, at which the string would
             // otherwise end.
             EXPECT_EQ(r.ProtocolInfos(), (std::vector<std::string>{"ab", "xy"}));
         }},
        {"capabilities over 1024 bytes stop at the last whole element",
         {{"SortCapabilities.txt", longCaps}},
         [&longCaps](const ReadResult& r) {
             std::string text = Or(r.capabilities->GetSortCapabilities());
             EXPECT_LE(text.size(), 1024u);
             // Ten elements of 14 bytes, 54 of 15 and 63 commas make 1013 bytes. The next element
             // with its comma needs 16 more, 1029 in all, so the join stops there.
             EXPECT_GT(text.size(), 1000u);
             EXPECT_NE(text.back(), ',');
             size_t last = text.rfind(',');
             std::string element = text.substr(last + 1);
             // The last element with a LF behind it must occur in the input, so a cut piece such
             // as "upnp:prop" fails. The check after it requires the start of the name too, since
             // the search would also accept the end of a line.
             EXPECT_EQ(longCaps.find(element + "\n") != std::string::npos, true) << element;
             EXPECT_EQ(element.compare(0, 13, "upnp:property"), 0) << element;
         }},
        {"a comma in a capability is escaped",
         {{"SearchCapabilities.txt", "a,b\nc\n"}},
         [](const ReadResult& r) { EXPECT_EQ(Or(r.capabilities->GetSearchCapabilities()), "a\\,b,c"); }},
        {"an empty SearchCapabilities.txt gives null",
         {{"SearchCapabilities.txt", ""}},
         [](const ReadResult& r) { EXPECT_EQ(r.capabilities->GetSearchCapabilities(), nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PirlDmsBaseDir dir(c.files);
        // The slash at the end is one that SetResourcePath takes off again.
        ReadResult r(dir.path + "/");
        ASSERT_EQ(r.rc, 0);
        c.check(r);
    }
}

TEST(PirlDmsSetUp, ReadFailures)
{
    int before = OpenDescriptors();
    {
        // The inner block destroys the result and the folder before the descriptors are counted
        // again.
        PirlDmsBaseDir dir;
        unlink((dir.path + "/SortCapabilities.txt").c_str());
        ReadResult r(dir.path);
        EXPECT_EQ(r.rc, -1);
        // One missing file fails the whole Read, and no partly filled list is handed out.
        EXPECT_EQ(r.objects, nullptr);
    }
    EXPECT_EQ(OpenDescriptors(), before) << "a descriptor stayed open";

    // A base path that fits for the short names but would be cut for the longest one. The cut
    // name exists, so only refusing the cut path makes Read fail.
    PirlDmsBaseDir dir;
    std::string base = dir.path;
    const size_t longest = strlen("/SearchCapabilities.txt");
    // Each "/." adds two bytes and still names the same folder. The loop ends with the long path
    // at PATH_SIZE + 2 or + 3 bytes, while the base with "/container.txt" still fits, at PATH_SIZE
    // - 6 or less.
    while (base.size() + longest < SetUp::PATH_SIZE + 2) {
        base += "/.";
    }
    ASSERT_LT(base.size() + strlen("/container.txt"), static_cast<size_t>(SetUp::PATH_SIZE));
    std::string full = base + "/SearchCapabilities.txt";
    // What a buffer of PATH_SIZE bytes would hold beside its terminator: the name without its last
    // three or four characters.
    std::string cut = full.substr(0, SetUp::PATH_SIZE - 1);
    PirlWriteFile(cut, "x\n");
    // Guards the premise: if the cut name could not be read, Read would fail for that reason and
    // the test would say nothing about the length.
    ASSERT_EQ(access(cut.c_str(), R_OK), 0);
    ReadResult r(base);
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(PirlDmsSetUp, SystemUpdateIdWrittenAtDestroyWithoutLineEnd)
{
    PirlDmsBaseDir dir(std::map<std::string, std::string>{{"SystemUpdateID.txt", "12"}});
    {
        // The manager lives in its own block, so the file is looked at after Destroy and after the
        // object itself has gone.
        MsDBManagerImpl db;
        db.SetResourcePath(dir.path.c_str());
        ASSERT_EQ(db.Create(), 0);
        // The 0 is a return code; the stored value goes from 12 to 13 and is written by Destroy.
        EXPECT_EQ(db.UpdateID(), 0);
        EXPECT_EQ(db.Destroy(), 0);
    }
    // The exact text matters, because a LF after the number would make the next start read 0.
    EXPECT_EQ(PirlReadFile(dir.path + "/SystemUpdateID.txt"), "13");

    // Never created when missing.
    unlink((dir.path + "/SystemUpdateID.txt").c_str());
    pirldms::SetUp setUp;
    setUp.SetResourcePath(dir.path.c_str());
    SystemUpdateID id(5);
    // The missing file is not an error: Write returns 0 and leaves the folder as it was. The other
    // three lists may be null.
    EXPECT_EQ(setUp.Write(nullptr, &id, nullptr, nullptr), 0);
    EXPECT_NE(access((dir.path + "/SystemUpdateID.txt").c_str(), F_OK), 0);

    // The value wraps.
    SystemUpdateID top(4294967295u);
    top.Update();
    EXPECT_EQ(top.Get(), 0u);
}

TEST(PirlDmsSetUp, ResourcePath)
{
    struct Case {
        std::string in, out;
    };
    // One slash at the end is removed, not all of them: "/a/b//" keeps one and "/" becomes empty.
    // A path of 5000 bytes is cut to 4095.
    const Case cases[] = {{"/a/b/", "/a/b"},
                          {"/a/b//", "/a/b/"},
                          {"", ""},
                          {"/", ""},
                          {std::string(5000, 'x'), std::string(4095, 'x')}};
    for (const Case& c : cases) {
        pirldms::SetUp s;
        s.SetResourcePath(c.in.c_str());
        EXPECT_EQ(s.GetResourcePath(), c.out);
    }
}

// Java's records: pairs in order, "{" and "}" around each record.
struct JavaRecords {
    // Owns the records; list holds plain pointers to the same objects and is valid only while this
    // struct exists.
    std::vector<std::unique_ptr<_PirlContentValues>> pairs;
    android::List<_PirlContentValues*> list;
    JavaRecords(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        for (auto& v : values) {
            pairs.emplace_back(new _PirlContentValues{android::String8(v.first), android::String8(v.second)});
            list.push_back(pairs.back().get());
        }
    }
};

// Finds a record by ID through the browse interface, as a client's request would. On failure the
// text is "rc " and the code, so a failed comparison prints the reason.
std::string BrowseTitle(MsDBManagerImpl& db, const char* id)
{
    MdbDataCdsObjectImpl record;
    int rc = db.GetBrowse()->BrowseMetaData(reinterpret_cast<const unsigned char*>(id), &record, nullptr);
    return rc == 0 ? pirlField(record.m_title) : "rc " + std::to_string(rc);
}

TEST(PirlDmsSetUp, RecordsFromJava)
{
    PirlDmsBaseDir dir;
    MsDBManagerImpl db;
    db.SetResourcePath(dir.path.c_str());
    ASSERT_EQ(db.Create(), 0);
    // MusicRoot is a fixed ID, the pair named "ignored" lies between two records, "res@size" comes
    // before any resource is open, and j2 has no closing brace.
    JavaRecords records{{"{", ""},
                        {"@id", "MusicRoot"},
                        {"dc:title", "Musik"},
                        {"}", ""},
                        {"ignored", "outside"},
                        {"{", ""},
                        {"@id", "j1"},
                        {"@parentID", "0"},
                        {"dc:title", "Java item"},
                        {"upnp:searchClass", "object.item.audioItem"},
                        {"upnp:searchClass@includeDerived", "1"},
                        {"upnp:searchClass@includeDerived", "0"},
                        {"res@size", "dropped: no resource open"},
                        {"res", "http://x/1"},
                        {"res@protocolInfo", "http-get:*:audio/mpeg:*"},
                        {"res", "http://x/2"},
                        {"upnp:class", "object.item.audioItem"},
                        {"}", ""},
                        {"{", ""},
                        {"@id", "j2"},
                        {"res", "open at the end"}};
    uint32_t before = db.GetObjectList()->Size();
    ASSERT_EQ(db.SetCDSObject(records.list), 0);
    // The title given for a fixed ID also goes into the shared container titles, not only into the
    // record.
    EXPECT_EQ(PirlFixedContainer::GetInstance()->getTitle(PirlFixedContainer::MUSIC_ROOT),
              android::String8("Musik"));
    // The two closed records are added, MusicRoot and then j1 at before + 1. The pair outside and
    // the unfinished j2 add nothing.
    ASSERT_EQ(db.GetObjectList()->Size(), before + 2);
    EXPECT_EQ(BrowseTitle(db, "j1"), "Java item");
    object* j1 = db.GetObjectList()->GetObject(before + 1);
    ASSERT_NE(j1, nullptr);
    EXPECT_FALSE(j1->m_container);
    // Two resources exist and the second has no attributes, so this is found on the first.
    EXPECT_STREQ(j1->m_properties->SearchExists("res@protocolInfo"), "http-get:*:audio/mpeg:*");
    EXPECT_EQ(j1->m_properties->SearchExists("res@size"), nullptr);
    st_propertyNode* searchClass = j1->m_properties->GetPropertyNode();
    // Walks the nodes by name because the position depends on how many properties come before it.
    while (searchClass != nullptr && strcmp(searchClass->property->name, "upnp:searchClass") != 0) {
        searchClass = searchClass->next;
    }
    ASSERT_NE(searchClass, nullptr);
    // A repeated attribute is kept and not replaced: "1" first, then "0" as the next node.
    ASSERT_EQ(searchClass->attributeCount, 2u);
    EXPECT_STREQ(searchClass->attributes->next->property->value, "0");
    // The instance outlives this test, and "Musik" would otherwise remain as the title for later
    // ones.
    PirlFixedContainer::GetInstance()->setTitle(PirlFixedContainer::MUSIC_ROOT, "");
}

TEST(PirlDmsSetUp, RecordsFromJavaWithoutMemoryLeaveTheListIntact)
{
    PirlDmsBaseDir dir;
    MsDBManagerImpl db;
    db.SetResourcePath(dir.path.c_str());
    ASSERT_EQ(db.Create(), 0);
    uint32_t before = db.GetObjectList()->Size();
    JavaRecords records{{"{", ""},
                        {"@id", "m1"},
                        {"@parentID", "0"},
                        {"dc:title", "Mem"},
                        {"res", "http://m/1"},
                        {"res@protocolInfo", "http-get:*:audio/mpeg:*"},
                        {"upnp:searchClass", "object.item"},
                        {"upnp:searchClass@includeDerived", "1"},
                        {"}", ""}};
    // Returning true means that SetCDSObject failed in this round, false that it got through.
    failEachAllocation([&] {
        int rc = db.SetCDSObject(records.list);
        // The checks below allocate memory themselves, so failing has to be switched off before
        // them.
        disarm();
        uint32_t size = db.GetObjectList()->Size();
        // All or nothing: success adds exactly one record, and a failure at any point leaves the
        // count as it was, without a half-built record.
        EXPECT_TRUE(rc == 0 ? size == before + 1 : size == before) << rc << " " << size;
        // Browse still works over the list, whatever happened.
        EXPECT_EQ(BrowseTitle(db, "MusicRoot"), "Music");
        if (rc == 0) {
            // Takes the added record out again, so the final count can be compared with before.
            EXPECT_EQ(db.GetObjectList()->Remove("m1"), 0);
        }
        return rc != 0;
    });
    EXPECT_EQ(db.GetObjectList()->Size(), before);
}

} // namespace
