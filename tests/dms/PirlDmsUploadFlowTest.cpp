// An upload end to end over the real parts, called directly: the core's CreateObject action
// with the application's checks registers the object in the media database, the real mediator
// completes it when the upload succeeds, and ages out an upload that never comes or clears it at
// start-up, deleting its file under the contents root.
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "CdsCreateObjectImpl.h"
#include "MdbDataCdsObjectImpl.h"
#include "MdbDataCdsResourceImpl.h"
#include "MdbDataRegistObjectImpl.h"
#include "MdbDataRegistResourceImpl.h"
#include "MediatorFactoryImpl.h"
#include "MsDBManagerImpl.h"
#include "PirlDmsBaseDir.h"
#include "PirlFakeClock.h"
#include "PirlRecordingDeviceSpec.h"
#include "PirlTestCdsActions.h"
#include "UpnpCdsResult.h"
#include "VaskImsMediatorFacade.h"
#include "VaskImsMediatorServer.h"
#include "VaskImsMediatorStreamingInterface.h"
#include "vaskImsSpec.h"

using namespace pirldms;

namespace
{

// The fixture builds a fresh directory, spec, database, mediator and action factory before a test,
// and the test then drives them as plain function calls. An upload starts in Create(), which
// leaves a pending record in the database. The test finds that record's import path, places a file
// there under the root, and reports the outcome through the streaming interface or calls the
// mediator's server itself. Resource() and UpdateId() read the effect back from the same database.
// Time is moved by hand through the shared clock, so ageing needs no waiting.
class RootedSpec : public PirlRecordingDeviceSpec
{
  public:
    // The pointer belongs to m_root and goes stale if the string changes, so SetUp assigns m_root
    // once, before the spec is installed.
    const char* GetContentsRoot() override { return m_root.c_str(); }
    std::string m_root;
};

// The item leaves its ID empty and names no concrete parent, so both are settled on the server
// side. The size of 5 matches the five bytes "12345" that the first test uploads later.
std::string Mp3Item(const char* title)
{
    return std::string(UpnpCdsResult::HEADER) +
           "<item id=\"\" parentID=\"DLNA.ORG_AnyContainer\" restricted=\"0\"><dc:title>" + title +
           "</dc:title><upnp:class>object.item.audioItem.musicTrack</upnp:class>"
           "<res protocolInfo=\"http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_CI=1\" "
           "size=\"5\"></res></item>" +
           UpnpCdsResult::FOOTER;
}

class PirlDmsUploadFlowTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        spec.m_root = dir.path;
        // The spec is installed before the database and mediator are made. It is a member of the
        // fixture, so it still exists when TearDown deletes the instance.
        ASSERT_NE(vaskImsSpec::GetInstance(&spec), nullptr);
        db.reset(new MsDBManagerImpl);
        db->SetResourcePath(dir.path.c_str());
        ASSERT_EQ(db->Create(), 0);
        mediator.reset(new MediatorFactoryImpl(db.get()));
        ASSERT_EQ(mediator->Initialize(), 0);
        browse = new PirlTestCdsBrowse(&factory, db.get());
        ASSERT_EQ(browse->Init(), 0);
        factory.SetBrowse(browse);
        create = new CdsCreateObjectImpl(&factory, db.get());
        factory.SetCreateObject(create);
        ASSERT_EQ(create->Init(), 0);
    }
    void TearDown() override
    {
        // The mediator was built on the database pointer, so it goes before the database is
        // destroyed, and the spec instance goes last, the reverse of SetUp.
        mediator.reset();
        db->Destroy();
        vaskImsSpec::DeleteInstance();
    }
    // CreateObject; the new object's ID, or "" on failure.
    std::string Create(const char* title)
    {
        // The text is kept in a named local declared before the document, so its characters
        // outlive the document built from them.
        std::string text = Mp3Item(title);
        UpnpCdsResult document(text.c_str());
        char* id = nullptr;
        UpnpCdsResult* result = nullptr;
        int rc = create->DoCreateObject("DLNA.ORG_AnyContainer", &document, "10.0.0.1", &id, &result);
        // A fatal assertion can't be used in a function that returns a value, so a failure is
        // recorded here and the caller gets whatever ID was set. Both outputs start as null, which
        // makes the deletes below harmless if the action sets nothing.
        EXPECT_EQ(rc, 0) << title;
        std::string out = id != nullptr ? id : "";
        delete[] id;
        delete result;
        return out;
    }
    unsigned int UpdateId()
    {
        unsigned int id = 0;
        db->GetCommon()->GetSystemUpdateID(&id, nullptr);
        return id;
    }
    // The object's first resource: its path, size and protocolInfo; "" when it is unknown.
    std::string Resource(const std::string& id)
    {
        MdbDataCdsObjectImpl object;
        MdbBrowse* b = db->GetBrowse();
        // The result tells four cases apart: "" for an unknown object, "no resources" when no
        // handle opens, "none" when the first read fails, and otherwise the three fields joined by
        // spaces. An empty path therefore shows as a leading space, as in " 5 http-get:...".
        if (b->BrowseMetaData(reinterpret_cast<const unsigned char*>(id.c_str()), &object, nullptr) != 0) {
            return "";
        }
        unsigned int count = 0;
        void* handle = nullptr;
        if (b->GetResourceHandle(object, &count, &handle, nullptr) != 0) {
            return "no resources";
        }
        MdbDataCdsResourceImpl resource;
        std::string out = b->GetNextResource(handle, &resource, nullptr) == 0
                              ? std::string(pirlField(resource.m_path)) + " " + pirlField(resource.m_size) +
                                    " " + pirlField(resource.m_protocolInfo)
                              : "none";
        // The text has been copied into out by now, and the release runs whether or not a resource
        // was read.
        b->ReleaseResourceHandle(handle, nullptr);
        return out;
    }

    PirlDmsBaseDir dir;
    RootedSpec spec;
    PirlFakeClock clock{PirlFakeClock::kTickClock, 1000, 0};
    std::unique_ptr<MsDBManagerImpl> db;
    std::unique_ptr<MediatorFactoryImpl> mediator;
    PirlTestCdsActionFactory factory; // after the mediator: its actions go first
    PirlTestCdsBrowse* browse = nullptr;
    CdsCreateObjectImpl* create = nullptr;
};

TEST_F(PirlDmsUploadFlowTest, CreateObjectThenUpload)
{
    std::string id = Create("Song");
    // Only the six-character prefix is compared; the rest of the ID is left open.
    ASSERT_EQ(id.compare(0, 6, "up_12_"), 0) << id;
    EXPECT_EQ(UpdateId(), 13u);
    // Registered and found by its ID before the upload: a resource without a path yet.
    EXPECT_EQ(Resource(id), " 5 http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;"
                            "DLNA.ORG_FLAGS=00100000000000000000000000000000");
    int pending = 0;
    void* handle = nullptr;
    // The walk is opened, read once and released. The count comes from opening it, so it can be
    // checked apart from the record.
    ASSERT_EQ(db->GetUpload()->GetIncompleteUploadHandle(&pending, &handle, nullptr), 0);
    EXPECT_EQ(pending, 1);
    MdbDataRegistObjectImpl record;
    MdbDataRegistResourceImpl resource;
    ASSERT_EQ(db->GetUpload()->GetNextIncompleteUploadObject(handle, &record, &resource, nullptr), 0);
    db->GetUpload()->ReleaseIncompleteUploadHandle(handle, nullptr);
    std::string importPath = pirlField(resource.m_importPath);
    ASSERT_EQ(importPath.compare(0, 14, "/dlna/upload/M"), 0) << importPath;
    EXPECT_STREQ(pirlField(resource.m_protocolInfo),
                 "http-get:*:audio/"
                 "mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;DLNA.ORG_FLAGS=00100000000000000000000000000000");
    // The request asked for DLNA.ORG_AnyContainer; the stored parent shows that a music track was
    // given a real container.
    EXPECT_STREQ(pirlField(record.m_parentId), "AllMusicTracks");

    // The upload arrives and completes the resource.
    std::string file = dir.path + importPath;
    // The directory must exist before the file can be written. The import path begins with a
    // slash, so it is simply appended to the root.
    ASSERT_EQ(system(("mkdir -p '" + dir.path + "/dlna/upload'").c_str()), 0);
    PirlWriteFile(file, "12345");
    VaskImsMediatorStreamingInterface streaming(VaskImsMediatorFacade::GetInstance()->GetClient());
    ASSERT_EQ(streaming.StartUpload(file.c_str()), 0);
    // The 5 is the byte count of "12345", the same as the size declared in the item.
    ASSERT_EQ(streaming.UploadSucceeded(file.c_str(), 5), 0);
    EXPECT_EQ(UpdateId(), 14u);
    // Completion fills in the path and turns the second digit of the flags from 0 to 1, while the
    // size stays 5. It also raises the update ID by one, from 13 to 14.
    EXPECT_EQ(Resource(id), importPath + " 5 http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;"
                                         "DLNA.ORG_FLAGS=01100000000000000000000000000000");
    ASSERT_EQ(db->GetUpload()->GetIncompleteUploadHandle(&pending, &handle, nullptr), 0);
    EXPECT_EQ(pending, 0);
    db->GetUpload()->ReleaseIncompleteUploadHandle(handle, nullptr);
    EXPECT_EQ(PirlReadFile(file), "12345");
}

// The file of an upload, from the incomplete-upload walk.
std::string ImportPath(MsDBManagerImpl& db)
{
    int pending = 0;
    void* handle = nullptr;
    EXPECT_EQ(db.GetUpload()->GetIncompleteUploadHandle(&pending, &handle, nullptr), 0);
    MdbDataRegistObjectImpl record;
    MdbDataRegistResourceImpl resource;
    int rc = db.GetUpload()->GetNextIncompleteUploadObject(handle, &record, &resource, nullptr);
    db.GetUpload()->ReleaseIncompleteUploadHandle(handle, nullptr);
    return rc == 0 ? pirlField(resource.m_importPath) : "";
}

TEST_F(PirlDmsUploadFlowTest, UploadsThatNeverCompleteAreRemoved)
{
    ASSERT_EQ(system(("mkdir -p '" + dir.path + "/dlna/upload'").c_str()), 0);
    // Never started: it ages out of the mediator and the database.
    std::string never = Create("Never");
    ASSERT_FALSE(never.empty());
    // Read after the creation, so the later before + 1 counts the removal alone.
    unsigned int before = UpdateId();
    clock.AdvanceMs(36000);
    ASSERT_NE(mediator->GetServer(), nullptr);
    EXPECT_EQ(mediator->GetServer()->AgeRecords(), 0);
    EXPECT_EQ(Resource(never), "");
    EXPECT_EQ(UpdateId(), before + 1);

    // Started, then failed: its partial file under the root goes with it.
    clock.AdvanceUs(1);
    std::string failed = Create("Failed");
    // The aged-out upload has already left the database, so the only pending record here is the
    // one just created.
    std::string file = dir.path + ImportPath(*db);
    PirlWriteFile(file, "partial");
    VaskImsMediatorStreamingInterface streaming(VaskImsMediatorFacade::GetInstance()->GetClient());
    ASSERT_EQ(streaming.StartUpload(file.c_str()), 0);
    EXPECT_EQ(streaming.UploadFailed(file.c_str()), 0);
    EXPECT_EQ(Resource(failed), "");
    // With F_OK, access() tests existence alone, and a nonzero result means the file is gone.
    EXPECT_NE(access(file.c_str(), F_OK), 0) << "the file under the root is deleted";
}

TEST_F(PirlDmsUploadFlowTest, StartUpCleanUpDeletesPartialFilesUnderTheRoot)
{
    ASSERT_EQ(system(("mkdir -p '" + dir.path + "/dlna/upload'").c_str()), 0);
    PirlDmsBaseDir outside;
    const std::string victim = outside.path + "/victim.mp3";
    PirlWriteFile(victim, "keep");
    // An upload made by CreateObject, whose partial file lies under the root.
    ASSERT_FALSE(Create("Partial").empty());
    // Taken before the two extra records are added, while the walk can return only this upload.
    const std::string partial = dir.path + ImportPath(*db);
    PirlWriteFile(partial, "part");
    // Stored import paths that name the file outside: as a path of its own, and through "..".
    const std::string escapes[] = {victim, "/../" + outside.path.substr(5) + "/victim.mp3"};
    for (const std::string& importPath : escapes) {
        clock.AdvanceUs(1); // a new object ID
        // These records go straight to the database and bypass the CreateObject action, which is
        // how import paths of the test's own choosing get stored.
        MdbDataRegistObjectImpl object;
        MdbDataRegistResourceImpl resource;
        pirlSetField(object.m_title, "Outside");
        pirlSetField(object.m_upnpClass, "object.item.audioItem.musicTrack");
        pirlSetField(object.m_importPath, importPath.c_str());
        pirlSetField(resource.m_importPath, importPath.c_str());
        pirlSetField(resource.m_protocolInfo, "http-get:*:audio/mpeg:*");
        unsigned char id[MDB_TEXT_SIZE];
        ASSERT_EQ(db->GetUpload()->CreateUploadObject(&object, &resource, &id, nullptr), 0) << importPath;
    }
    int pending = 0;
    void* handle = nullptr;
    ASSERT_EQ(db->GetUpload()->GetIncompleteUploadHandle(&pending, &handle, nullptr), 0);
    db->GetUpload()->ReleaseIncompleteUploadHandle(handle, nullptr);
    // One upload from CreateObject plus two escaping ones. This is fatal on a mismatch, because
    // the checks after the clean-up mean nothing unless all three were stored.
    ASSERT_EQ(pending, 3);

    ASSERT_NE(mediator->GetServer(), nullptr);
    EXPECT_EQ(mediator->GetServer()->CleanUp(), 0);
    EXPECT_NE(access(partial.c_str(), F_OK), 0) << "the partial file under the root is deleted";
    EXPECT_EQ(PirlReadFile(victim), "keep") << "a file outside the root is never touched";
    ASSERT_EQ(db->GetUpload()->GetIncompleteUploadHandle(&pending, &handle, nullptr), 0);
    db->GetUpload()->ReleaseIncompleteUploadHandle(handle, nullptr);
    // The escaping records are cleared too, even though the file they name is left in place.
    EXPECT_EQ(pending, 0);
}

} // namespace
