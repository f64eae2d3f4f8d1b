// CreateObject over the scripted database and the real upload mediator: the checks of the
// client's item as a table, what is stored, the read-back answer, the limit of pending
// uploads, and the removal of the object when the read-back or the registration fails.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PirlRecordingDeviceSpec.h"
#include "PirlScriptedMsDb.h"
#include "PirlTestCdsActions.h"
#include "PirlTestMediator.h"
#include "VaskImsCdsCreateObject.h"
#include "VaskImsMediatorFacade.h"
#include "VaskImsMediatorStreamingInterface.h"
#include "VaskImsStatus.h"
#include "vaskImsSpec.h"

namespace
{

// Lets a test make the mediator refuse the registration of an upload, a step that comes after the
// object has been stored. With m_refuse off it passes the call on to the base action, so all other
// tests run the normal registration.
class RefusingAction : public PirlTestMediatorAction
{
  public:
    int setCreateObjectInfo(const VaskCsvString* message, VaskImsMediator* sender) override
    {
        return m_refuse ? VASK_ERR_FAILURE : PirlTestMediatorAction::setCreateObjectInfo(message, sender);
    }
    bool m_refuse = false;
};

// Replaces the hooks of CreateObject with small versions that count what they hand out. Records
// and reservations go up on creation and down on release, so the fixture can tell from two
// counters whether every path gave back what it took.
class TestCreateObject : public VaskImsCdsCreateObject
{
  public:
    using VaskImsCdsCreateObject::VaskImsCdsCreateObject;
    // Paths are numbered from 1, so a test can work out the expected import path from m_next:
    // after the first call it is /dlna/upload/1. A non-zero return makes the action fail before
    // anything is stored.
    int GetUploadingPath(const char*, int size, char* path) override
    {
        if (m_failPath) {
            return 1;
        }
        std::string p = "/dlna/upload/" + std::to_string(++m_next);
        snprintf(path, size, "%s", p.c_str());
        return 0;
    }
    int CreateRegistObject(MdbDataRegistObject** object, MdbDataRegistResource** resource) override
    {
        *object = new PirlTestRegistObject;
        *resource = new PirlTestRegistResource;
        // Every pair created must come back through DestroyRegistObject, whether the action
        // succeeds or fails; TearDown expects this count to be 0.
        ++m_records;
        return 0;
    }
    void DestroyRegistObject(MdbDataRegistObject* object, MdbDataRegistResource* resource) override
    {
        delete object;
        delete resource;
        --m_records;
    }
    int SetOptionalProperties(const char*, const UpnpCdsObject*, MdbDataRegistObject*,
                              MdbDataRegistResource*) override
    {
        // The code goes back as it is, and the action must return it to its caller unchanged, as
        // the row-free check with 7004 shows.
        return m_optionalRc;
    }
    void* Reserve(long size, const char*) override
    {
        m_reservedSize = size;
        ++m_reservations;
        // The address of the counter serves as the handle. It is not null and is unique to this
        // object, so Release can check that it gets back exactly what was handed out.
        return &m_reservations;
    }
    void Release(void* handle) override
    {
        EXPECT_EQ(&m_reservations, handle);
        // On success the reservation stays open for the upload, and the test lowers the count by
        // hand. On failure the action itself has to call this.
        --m_reservations;
    }

    int m_next = 0, m_records = 0, m_reservations = 0, m_optionalRc = 0;
    // -1 shows that nothing was reserved yet, as no item here has a negative size.
    long m_reservedSize = -1;
    bool m_failPath = false;
};

// Builds a DIDL-Lite document with one item. A null argument leaves the attribute or element out,
// while an empty string keeps it with an empty value; the checks treat a missing id and an empty
// id differently. Values are inserted without escaping, so they must already be valid XML text.
std::string Item(const char* id, const char* restricted, const char* title, const char* protocolInfo,
                 const char* upnpClass = "object.item.audioItem.musicTrack", const char* size = "1234")
{
    std::string s = std::string(UpnpCdsResult::HEADER) + "<item";
    if (id != nullptr) {
        s += std::string(" id=\"") + id + "\"";
    }
    s += " parentID=\"DLNA.ORG_AnyContainer\"";
    if (restricted != nullptr) {
        s += std::string(" restricted=\"") + restricted + "\"";
    }
    s += ">";
    if (title != nullptr) {
        s += std::string("<dc:title>") + title + "</dc:title>";
    }
    if (upnpClass != nullptr) {
        s += std::string("<upnp:class>") + upnpClass + "</upnp:class>";
    }
    if (protocolInfo != nullptr) {
        // The size is an attribute of res, so without protocolInfo it is left out as well.
        s += std::string("<res protocolInfo=\"") + protocolInfo + "\"" +
             (size != nullptr ? std::string(" size=\"") + size + "\"" : "") + "></res>";
    }
    return s + "</item>" + UpnpCdsResult::FOOTER;
}

// Joins the scripted database, the mediator and the two actions. Create() runs one request and
// keeps the answer, and TearDown checks that records, reservations and protocol info handles are
// balanced.
class CdsCreateObjectTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, vaskImsSpec::GetInstance(&spec_));
        // The action needs its database before the mediator that uses it is initialised.
        action_.SetDb(&db_);
        mediator_.reset(new PirlTestMediatorFactory(&action_));
        ASSERT_EQ(0, mediator_->Initialize());
        // These are the formats the server accepts for uploads. The table below relies on them:
        // MP3 is matched with a further parameter behind it, and MPEG_PS_NTSC is there to show
        // that a mere prefix of a name does not match.
        db_.SetProtocolInfos({"http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01",
                              "http-get:*:audio/L16:*", "http-get:*:video/mpeg:DLNA.ORG_PN=MPEG_PS_NTSC"});
        browse_ = new PirlTestCdsBrowse(&factory_, &db_);
        ASSERT_EQ(0, browse_->Init());
        // CreateObject reads the stored object back through a browse, so the factory needs a ready
        // one. It works on the same db_, which is why an injected browse error can make
        // CreateObject fail.
        factory_.SetBrowse(browse_);
        create_ = new TestCreateObject(&factory_, &db_);
        factory_.SetCreateObject(create_);
        ASSERT_EQ(0, create_->Init());
    }
    void TearDown() override
    {
        result_.reset();
        EXPECT_EQ(0, create_->m_records);
        EXPECT_EQ(0, create_->m_reservations);
        // Looking up a format opens a protocol info handle, which has to be closed on refusal too.
        EXPECT_EQ(db_.Obtained(PirlScriptedMsDb::PINFO_HANDLE), db_.Released(PirlScriptedMsDb::PINFO_HANDLE));
        mediator_.reset();
        vaskImsSpec::DeleteInstance();
    }
    int Create(const std::string& elements, const char* container = "DLNA.ORG_AnyContainer")
    {
        UpnpCdsResult document(elements.c_str());
        // The document must parse, so that a refusal comes from the checks of CreateObject and not
        // from broken XML in the test.
        EXPECT_EQ(0, document.Status()) << elements;
        char* id = nullptr;
        UpnpCdsResult* result = nullptr;
        int rc = create_->DoCreateObject(container, &document, "10.0.0.1", &id, &result);
        // The id is copied into id_ before the array is freed. The caller owns both outputs: the
        // id as an array, hence delete[], and the result as a single object.
        id_ = id != nullptr ? id : "";
        delete[] id;
        result_.reset(result);
        // A failed action must leave both outputs null, so a caller has nothing to free and cannot
        // take a removed object for a new one.
        if (rc != 0) {
            EXPECT_EQ(nullptr, result);
            EXPECT_EQ("", id_);
        }
        return rc;
    }

    PirlRecordingDeviceSpec spec_;
    PirlScriptedMsDb db_;
    // The mediator factory keeps a pointer to this action, so the action must stay declared before
    // it and be destroyed after it.
    RefusingAction action_;
    std::unique_ptr<PirlTestMediatorFactory> mediator_;
    PirlTestCdsActionFactory factory_; // declared after the mediator: its actions go first
    PirlTestCdsBrowse* browse_ = nullptr;
    TestCreateObject* create_ = nullptr;
    std::unique_ptr<UpnpCdsResult> result_;
    std::string id_;
};

TEST_F(CdsCreateObjectTest, TheClientsItemIsCheckedAndStored)
{
    struct Case {
        const char* name;
        std::string elements;
        const char* container;
        int rc;
        const char* storedPinfo; // for rc 0
    };
    const char* mp3 = "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3";
    const Case cases[] = {
        {"plain", Item("", "0", "Song", mp3), "DLNA.ORG_AnyContainer", 0, mp3},
        {"other container", Item("", "0", "Song", mp3), "0", IMS_CDS_ERR_NO_SUCH_CONTAINER, nullptr},
        {"no title", Item("", "0", nullptr, mp3), nullptr, IMS_CDS_ERR_BAD_METADATA, nullptr},
        {"spaces", Item("", "0", "   ", mp3), nullptr, IMS_CDS_ERR_BAD_METADATA, nullptr},
        {"non-ASCII title", Item("", "0", "\xe6\x97\xa5\xe6\x9c\xac", mp3), nullptr, 0, mp3},
        {"restricted 2", Item("", "2", "Song", mp3), nullptr, IMS_CDS_ERR_BAD_METADATA, nullptr},
        {"no restricted", Item("", nullptr, "Song", mp3), nullptr, 0, mp3},
        {"no id", Item(nullptr, "0", "Song", mp3), nullptr, IMS_CDS_ERR_BAD_METADATA, nullptr},
        {"no class", Item("", "0", "Song", mp3, nullptr), nullptr, IMS_CDS_ERR_BAD_METADATA, nullptr},
        {"no res", Item("", "0", "Song", nullptr), nullptr, IMS_CDS_ERR_BAD_METADATA, nullptr},
        {"PN at the end", Item("", "0", "Song", "http-get:*:audio/mpeg:DLNA.ORG_PN"), nullptr,
         IMS_CDS_ERR_BAD_METADATA, nullptr},
        {"PN without value", Item("", "0", "Song", "http-get:*:audio/mpeg:DLNA.ORG_PN="), nullptr,
         IMS_CDS_ERR_BAD_METADATA, nullptr},
        {"PN and ;", Item("", "0", "Song", "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;"), nullptr, 0, mp3},
        {"PN not served", Item("", "0", "Song", "http-get:*:audio/mp4:DLNA.ORG_PN=AAC_ISO;"), nullptr,
         IMS_CDS_ERR_BAD_METADATA, nullptr},
        {"PN prefix of a served one", Item("", "0", "Song", "http-get:*:video/mpeg:DLNA.ORG_PN=MPEG_PS"),
         nullptr, IMS_CDS_ERR_BAD_METADATA, nullptr},
        {"PN with -", Item("", "0", "Song", "http-get:*:audio/mpeg:DLNA.ORG_PN=MP-3"), nullptr,
         IMS_CDS_ERR_BAD_METADATA, nullptr},
        {"other network", Item("", "0", "Song", "rtsp-rtp-udp:10.0.0.9:audio/L16:*"), nullptr, 0,
         "http-get:*:audio/L16:*"},
        {"no PN", Item("", "0", "Song", "http-get:*:audio/L16:*"), nullptr, 0, "http-get:*:audio/L16:*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t before = db_.Uploads().size();
        // A null container in the table stands for DLNA.ORG_AnyContainer, the only one used for
        // accepted items here.
        int rc = Create(c.elements, c.container != nullptr ? c.container : "DLNA.ORG_AnyContainer");
        ASSERT_EQ(c.rc, rc);
        std::vector<PirlScriptedMsDb::Upload> uploads = db_.Uploads();
        if (c.rc != 0) {
            EXPECT_EQ(before, uploads.size()); // the database untouched
            continue;
        }
        ASSERT_EQ(before + 1, uploads.size());
        const PirlScriptedMsDb::Upload& u = uploads.back();
        EXPECT_EQ(id_, u.id);
        EXPECT_EQ(c.storedPinfo, u.protocolInfo);
        // The client's 0, or no value at all, becomes 1 in the database; its own value is checked
        // for validity but not kept.
        EXPECT_EQ("1", u.restricted);
        EXPECT_EQ("", u.value);
        EXPECT_EQ("/dlna/upload/" + std::to_string(create_->m_next), u.importPath);
        // 1234 is the default size Item() writes into res, so the space reserved follows the size
        // the client announced.
        EXPECT_EQ(1234, create_->m_reservedSize);
        --create_->m_reservations; // held for the upload; the test hands it back

        // The answer is the server's own form of the new object.
        std::unique_ptr<UpnpCdsResult> back = PirlDidlReadBack(result_.get());
        // The answer is parsed as a separate document and compared with what was stored, not with
        // what the client sent.
        ASSERT_EQ(1, back->GetCount());
        UpnpCdsObject* object = back->GetObject(0);
        EXPECT_EQ(id_, PirlOr(object->GetAttributeValue("id")));
        EXPECT_EQ("1", PirlOr(object->GetAttributeValue("restricted")));
        EXPECT_EQ(c.storedPinfo, PirlOr(object->GetPropertyAttributeValue("res", "protocolInfo", 0)));
        // The mediator knows the upload's file.
        VaskImsMediatorStreamingInterface streaming(VaskImsMediatorFacade::GetInstance()->GetClient());
        // Registration is visible from the streaming side: the import path is now accepted as an
        // upload target.
        EXPECT_TRUE(streaming.IsValidImportUri(u.importPath.c_str()));
        // Room for the next case.
        ASSERT_EQ(0, mediator_->GetUploadList() != nullptr ? 0 : 1);
        // Cancel looks the upload up by object id, while the check above used the path; both must
        // lead to the same pending entry.
        VaskImsMediatorCdsInterface cds(VaskImsMediatorFacade::GetInstance()->GetClient());
        EXPECT_EQ(0, cds.Cancel(id_.c_str()));
    }
}

TEST_F(CdsCreateObjectTest, TenPendingUploadsLeaveTheDatabaseUntouched)
{
    const std::string item = Item("", "0", "Song", "http-get:*:audio/L16:*");
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(0, Create(item)) << i;
        // Each success leaves its reservation open, and no upload follows here to release it.
        // Without this the check in TearDown would count ten of them.
        --create_->m_reservations;
    }
    // The count is taken after ten successes, so the eleventh request must be refused before it
    // reaches CreateUploadObject. It is not followed by a manual decrement, so it must not leave a
    // reservation behind either.
    int calls = db_.Calls("CreateUploadObject");
    EXPECT_EQ(IMS_CDS_ERR_CANNOT_PROCESS, Create(item));
    EXPECT_EQ(calls, db_.Calls("CreateUploadObject"));
    EXPECT_EQ(10u, db_.Uploads().size());
}

TEST_F(CdsCreateObjectTest, AFailureAfterTheObjectExistsRemovesIt)
{
    const std::string item = Item("", "0", "Song", "http-get:*:audio/L16:*");
    struct Case {
        const char* name;
        const char* inject; // database operation made to fail, or null
        bool refuseRegistration;
        int rc;
    };
    // The code of the failing step is passed on: an invalid argument from the resource handle
    // comes out of the read-back as 402 and reaches the client, while the other two rows end as
    // "cannot process".
    const Case cases[] = {
        {"read-back Browse", "BrowseMetaData", false, IMS_CDS_ERR_CANNOT_PROCESS},
        {"read-back resources", "GetResourceHandle", false, IMS_CDS_ERR_INVALID_ARGS},
        {"mediator registration", nullptr, true, IMS_CDS_ERR_CANNOT_PROCESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.inject != nullptr) {
            // The code is injected for one call only, so it hits the read-back and is used up
            // before the next row.
            db_.InjectResult(c.inject, std::string(c.inject) == "GetResourceHandle" ? MDB_ERR_INVALID : -1,
                             1);
        }
        action_.m_refuse = c.refuseRegistration;
        int removes = db_.Calls("RemoveObject");
        // Nothing is handed back by the test in this loop, so the action itself must release the
        // reservation and the records on these paths.
        EXPECT_EQ(c.rc, Create(item));
        // Exactly one removal per row: the object had been stored when the later step failed, and
        // it must not be removed twice.
        EXPECT_EQ(removes + 1, db_.Calls("RemoveObject"));
        EXPECT_TRUE(db_.Uploads().empty());
        action_.m_refuse = false;
    }
    // Failures before the object leave the database alone.
    create_->m_optionalRc = 7004;
    // 7004 is a code with no other use in this test, so seeing it again shows that the hook's
    // value is returned untranslated.
    EXPECT_EQ(7004, Create(item));
    create_->m_optionalRc = 0;
    create_->m_failPath = true;
    EXPECT_EQ(IMS_CDS_ERR_CANNOT_PROCESS, Create(item));
    create_->m_failPath = false;
    db_.InjectResult("CreateUploadObject", MDB_ERR_FAILURE, 1);
    EXPECT_EQ(IMS_CDS_ERR_CANNOT_PROCESS, Create(item));
    // The item used here names a profile, which has to be looked up among the served formats, so
    // the failing handle is reached.
    db_.InjectResult("GetPInfoHandle", MDB_ERR_FAILURE, 1);
    EXPECT_EQ(IMS_CDS_ERR_CANNOT_PROCESS,
              Create(Item("", "0", "Song", "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3")));
    // The three removals belong to the three table rows. The four failures since then happened
    // before an object existed, so they must not have added any.
    EXPECT_EQ(0, db_.Calls("RemoveObject") - 3);
    EXPECT_TRUE(db_.Uploads().empty());
}

TEST(CdsCreateObjectHelpersTest, ValueChecks)
{
    struct Case {
        const char* text;
        bool validString, validPn;
    };
    // The two checks are independent. An empty text is not a valid string, yet it passes the
    // profile check because it names no profile. Once DLNA.ORG_PN appears, "=" and a non-empty
    // name must follow directly, so DLNA.ORG_PNX=MP3 fails, and so does a name with a trailing
    // space.
    const Case cases[] = {
        {"", false, true},
        {" \t\r\n", false, true},
        {"\xc3\xa9", true, true},
        {"a", true, true},
        {"DLNA.ORG_PN", true, false},
        {"DLNA.ORG_PN=", true, false},
        {"DLNA.ORG_PN=;", true, false},
        {"DLNA.ORG_PNX=MP3", true, false},
        {"DLNA.ORG_PN=MP3", true, true},
        {"DLNA.ORG_PN=AVC_MP4_BL_CIF15_AAC_520;DLNA.ORG_OP=01", true, true},
        {"DLNA.ORG_PN=MP3 ", true, false},
        {"DLNA.ORG_PN=\xc3\xa9", true, false},
    };
    for (const Case& c : cases) {
        // Exactly sized heap copies, so that a read past the end shows under AddressSanitizer.
        std::unique_ptr<char[]> copy(new char[strlen(c.text) + 1]);
        memcpy(copy.get(), c.text, strlen(c.text) + 1);
        EXPECT_EQ(c.validString, VaskImsCdsCreateObject::IsValidString(copy.get())) << c.text;
        EXPECT_EQ(c.validPn, VaskImsCdsCreateObject::IsValidSyntaxDLNA_ORG_PN(copy.get())) << c.text;
    }
    unsigned char field[4] = {'x', 'x', 'x', 'x'};
    // The size counts the terminator: four bytes hold "abc" and the closing zero, and the rest of
    // "abcdef" is cut without an error. A null value below gives an empty string.
    VaskImsCdsCreateObject::SetRegistValue(field, "abcdef", sizeof field);
    EXPECT_STREQ("abc", reinterpret_cast<char*>(field));
    VaskImsCdsCreateObject::SetRegistValue(field, nullptr, sizeof field);
    EXPECT_STREQ("", reinterpret_cast<char*>(field));
    field[0] = 'y';
    // With size 0 there is no room even for the terminator, so the field must stay untouched.
    VaskImsCdsCreateObject::SetRegistValue(field, "z", 0);
    EXPECT_EQ('y', field[0]);
    // 29 February is used in a leap year, and both the plain date and the form with a time are
    // accepted.
    EXPECT_TRUE(VaskImsCdsCreateObject::IsValidISO8601("2024-02-29"));
    EXPECT_TRUE(VaskImsCdsCreateObject::IsValidISO8601("2024-02-29T12:30:00"));
    EXPECT_FALSE(VaskImsCdsCreateObject::IsValidISO8601("yesterday"));

    PirlTestRegistResource resource;
    // Replacing "a:b:" by "http-get:*:" makes the text seven characters longer, here from 256 to
    // 263. That must be reported as a failure and not stored cut.
    PirlSetText(resource.m_protocolInfo, "a:b:audio/mpeg:" + std::string(241, 'A'));
    EXPECT_EQ(VASK_ERR_FAILURE, VaskImsCdsCreateObject::SetPInfo12Field(&resource));
    PirlSetText(resource.m_protocolInfo, "rtsp:host:audio/mpeg");
    EXPECT_EQ(0, VaskImsCdsCreateObject::SetPInfo12Field(&resource));
    // The input has three fields only. The result still gets its third colon, with the fourth
    // field left empty.
    EXPECT_EQ("http-get:*:audio/mpeg:", PirlText(resource.m_protocolInfo));
}

} // namespace
