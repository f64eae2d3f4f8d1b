// The upload mediator over a scripted database and real files: registrations and their
// limit, message checks, the upload steps, cancel, ageing on the test clock, and the
// factory's set-up and tear-down.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "PirlAllocFail.h"
#include "PirlFakeClock.h"
#include "PirlRecordingDeviceSpec.h"
#include "PirlScriptedMsDb.h"
#include "PirlTestMediator.h"
#include "VaskImsMediatorCdsInterface.h"
#include "VaskImsMediatorFacade.h"
#include "VaskImsMediatorStreamingInterface.h"
#include "VaskImsStatus.h"
#include "vaskImsSpec.h"

namespace
{

// Gives each test a fresh factory over a scripted database and one client that both interfaces
// share. The database goes into the action and the action into the factory before Initialize,
// because the client can only be fetched from the facade once that call has made the facade. Tests
// register through cds_, drive uploads through streaming_, then compare the pending list with the
// database, since an upload has an entry in both.
class MediatorTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        action_.SetDb(&db_);
        factory_.reset(new PirlTestMediatorFactory(&action_));
        ASSERT_EQ(0, factory_->Initialize());
        client_ = VaskImsMediatorFacade::GetInstance()->GetClient();
        ASSERT_NE(nullptr, client_);
        cds_.reset(new VaskImsMediatorCdsInterface(client_));
        streaming_.reset(new VaskImsMediatorStreamingInterface(client_));
    }
    void TearDown() override
    {
        // Resetting here, not in the member destructors, lets the next two checks see the state
        // after tear-down. client_, cds_ and streaming_ still exist afterwards but must not be
        // used.
        factory_.reset();
        EXPECT_EQ(nullptr, VaskImsMediatorFacade::GetInstance());
        EXPECT_EQ(0, action_.m_records.load());
    }
    vaskImsMediatorUploadList* List() { return factory_->GetUploadList(); }
    // CreateObject's two steps: the database object and the registration.
    int Register(const std::string& id, const std::string& importPath)
    {
        // The database object comes first, so a registration that is refused still leaves its
        // object behind. A database failure is only recorded as a test failure; the returned value
        // is that of the registration alone.
        PirlTestRegistObject object;
        PirlSetText(object.m_importPath, importPath);
        unsigned char newId[MDB_TEXT_SIZE];
        EXPECT_EQ(0, db_.CreateUploadObject(&object, nullptr, &newId, nullptr));
        // The id registered is the caller's, not the one written to newId. The file path is the
        // import path behind "/tmp", so "/dlna/upload/3" is later addressed as
        // "/tmp/dlna/upload/3" in the streaming calls.
        return cds_->SetCreateObjectInfo(id.c_str(), importPath.c_str(), ("/tmp" + importPath).c_str(),
                                         nullptr);
    }
    // Sends text as a finished message, past the interfaces that would build and escape it. The
    // size leaves out the terminating null.
    int Raw(const std::string& text) { return client_->Send(text.c_str(), text.size()); }

    PirlScriptedMsDb db_;
    PirlTestMediatorAction action_;
    std::unique_ptr<PirlTestMediatorFactory> factory_;
    VaskImsMediatorClient* client_ = nullptr;
    std::unique_ptr<VaskImsMediatorCdsInterface> cds_;
    std::unique_ptr<VaskImsMediatorStreamingInterface> streaming_;
};

TEST_F(MediatorTest, TenPendingUploadsAtMost)
{
    // The last turn asks with nine pending and must still be let in; the check after the loop asks
    // with ten.
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(cds_->IsEnableUpload());
        EXPECT_EQ(0, Register("id" + std::to_string(i), "/dlna/upload/" + std::to_string(i)));
    }
    EXPECT_FALSE(cds_->IsEnableUpload());
    EXPECT_EQ(VASK_ERR_FAILURE, Register("id10", "/dlna/upload/10"));
    EXPECT_EQ(10u, List()->GetCount());
    // A full list must not change how paths are looked up: an unknown one is still refused, and
    // number 3 is still found, so the refused eleventh pushed nothing out.
    EXPECT_FALSE(streaming_->IsValidImportUri("/tmp/dlna/upload/never"));
    EXPECT_EQ(VASK_ERR_FAILURE, streaming_->StartUpload("/tmp/dlna/upload/never"));
    EXPECT_TRUE(streaming_->IsValidImportUri("/tmp/dlna/upload/3"));
}

TEST_F(MediatorTest, MessagesAreCheckedBeforeAnyAction)
{
    struct Case {
        const char* what;
        std::string text;
    };
    // Elements are counted between commas, with the closing CR LF as one of them:
    // "0,0,1,id,/p,/tmp/p," and the line end make 7. For action 1 the counts 7 and 9 lie on either
    // side of 8. The last text ends in a single backslash with nothing after it to escape.
    const Case cases[] = {
        {"action 1 with 7 elements", "0,0,1,id,/p,/tmp/p,\r\n"},
        {"action 1 with 9 elements", "0,0,1,id,/p,/tmp/p,-NULL-,x,\r\n"},
        {"action 0 with 5 elements", "0,0,0,x,\r\n"},
        {"action id 9", "0,0,9,a,\r\n"},
        {"action id 10", "0,0,10,a,\r\n"},
        {"action id not a number", "0,0,x1,a,\r\n"},
        {"three elements", "0,0,0"},
        {"unterminated escape", "0,0,0,\\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VASK_ERR_FAILURE, Raw(c.text)) << c.what;
    // The texts for action 1 carry an id and paths, so one let through would show up here as a
    // registration.
    EXPECT_EQ(0u, List()->GetCount());
    // The counterpart that must pass: action 0 with exactly four elements. Without it, a mediator
    // refusing all messages would pass the loop above.
    EXPECT_EQ(0, Raw("0,0,0,\r\n"));
}

TEST_F(MediatorTest, PathsWithCommasAndBackslashesRoundTrip)
{
    const std::string path = "/dlna/upload/a,b\\c,,d\\";
    ASSERT_EQ(0, Register("obj,1", path));
    EXPECT_TRUE(streaming_->IsValidImportUri(("/tmp" + path).c_str()));
    // This is what would be left of the path if it were cut at its first comma.
    EXPECT_FALSE(streaming_->IsValidImportUri("/tmp/dlna/upload/a"));
    // The record pointer belongs to the list, so the guard is taken before the search and held
    // until the last read of the record.
    vaskImsUploadListGuard g(List());
    CreateObjectDataList* record =
        List()->SearchByObjectID("obj,1", vaskImsMediatorUploadList::CREATE_OBJECT_LIST);
    ASSERT_NE(nullptr, record);
    EXPECT_STREQ(path.c_str(), record->m_importPath);
    // Register passes a null last argument; it has to arrive as null and not as some text standing
    // for it.
    EXPECT_EQ(nullptr, record->m_ifoFilePath);
}

TEST_F(MediatorTest, SucceededUploadCompletesTheObject)
{
    ASSERT_EQ(0, Register("id1", "/dlna/upload/a.mp3"));
    const char* file = "/tmp/dlna/upload/a.mp3";
    EXPECT_EQ(VASK_ERR_FAILURE, streaming_->UploadSucceeded(file, 5)); // not started
    ASSERT_EQ(0, streaming_->StartUpload(file));
    EXPECT_FALSE(streaming_->IsValidImportUri(file)); // no second POST
    // The size is above 4294967295, so a step that narrowed it to 32 bits would change the text
    // compared below.
    EXPECT_EQ(0, streaming_->UploadSucceeded(file, 123456789012L));
    // The record goes but the database object stays, now marked complete. A failed upload loses
    // both.
    EXPECT_EQ(0u, List()->GetCount());
    ASSERT_EQ(1u, db_.Uploads().size());
    EXPECT_TRUE(db_.Uploads()[0].complete);
    auto calls = action_.SucceededCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ("/dlna/upload/a.mp3", calls[0].importPath);
    EXPECT_EQ("/tmp", calls[0].root);
    EXPECT_EQ("123456789012", calls[0].size);
    EXPECT_EQ("/dlna/upload/a.mp3", calls[0].value); // the import path moved into the value
}

TEST_F(MediatorTest, SucceededUploadFailuresKeepTheRecord)
{
    struct Case {
        const char* what;
        const char* inject;
        bool noRoot;
        bool noResource;
    };
    const Case cases[] = {
        {"GetImportResource fails", "GetImportResource", false, false},
        {"FinishUpload fails", "FinishUpload", false, false},
        {"no contents root", nullptr, true, false},
        {"no resource record", nullptr, false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives f0, f1 and so on, because the objects completed by earlier cases
        // remain in the database.
        std::string importPath = "/dlna/upload/f" + std::to_string(n++);
        std::string file = "/tmp" + importPath;
        ASSERT_EQ(0, Register("id" + importPath, importPath));
        ASSERT_EQ(0, streaming_->StartUpload(file.c_str()));
        if (c.inject != nullptr)
            db_.InjectResult(c.inject, MDB_ERR_FAILURE, 1);
        action_.m_root = c.noRoot ? "" : "/tmp";
        action_.m_failResource = c.noResource;
        EXPECT_EQ(VASK_ERR_FAILURE, streaming_->UploadSucceeded(file.c_str(), 1)) << c.what;
        // Both settings go back before the retry, which would otherwise fail for the same reason.
        // The injected database result needs no reset, as it was scripted for one call.
        action_.m_root = "/tmp";
        action_.m_failResource = false;
        // Success also shows the record was still marked as started, since UploadSucceeded refuses
        // an upload that is not.
        EXPECT_EQ(0, streaming_->UploadSucceeded(file.c_str(), 1)) << c.what; // the record stayed
    }
}

TEST_F(MediatorTest, FailedUploadDeletesFileObjectAndRecord)
{
    const std::string dir = "/tmp/pirl-mediator-" + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    // This must be dir without its "/tmp", as Register puts that in front. With process id 42 the
    // file is /tmp/pirl-mediator-42/part.mpg in both spellings.
    const std::string importPath = "/pirl-mediator-" + std::to_string(getpid()) + "/part.mpg";
    const std::string file = "/tmp" + importPath;
    ASSERT_EQ(0, Register("id1", importPath));
    ASSERT_EQ(0, streaming_->StartUpload(file.c_str()));
    FILE* f = fopen(file.c_str(), "w");
    ASSERT_NE(nullptr, f);
    fputs("partial", f);
    fclose(f);
    EXPECT_EQ(0, streaming_->UploadFailed(file.c_str()));
    EXPECT_NE(0, access(file.c_str(), F_OK));
    EXPECT_TRUE(db_.Uploads().empty());
    EXPECT_EQ(0u, List()->GetCount());
    // The first call removed the record, so the same path is now unknown.
    EXPECT_EQ(VASK_ERR_FAILURE, streaming_->UploadFailed(file.c_str()));

    // A step that fails still leaves no record behind.
    ASSERT_EQ(0, Register("id2", importPath));
    // The file is deliberately not written again, which makes the delete step fail while the
    // record is present.
    ASSERT_EQ(0, streaming_->StartUpload(file.c_str()));
    EXPECT_EQ(VASK_ERR_FAILURE, streaming_->UploadFailed(file.c_str())); // no file to delete
    EXPECT_EQ(0u, List()->GetCount());
    rmdir(dir.c_str());
}

TEST_F(MediatorTest, CancelCallsTheRegisteredFunction)
{
    struct Seen {
        int calls = 0;
        int code = 0;
        std::string path;
    } seen;
    // A lambda without captures converts to a plain function pointer, so the results travel
    // through the user pointer. The path is copied into a string and does not rely on the pointer
    // after the call.
    auto fn = [](void* user, int code, const char* path) {
        Seen* s = static_cast<Seen*>(user);
        s->calls++;
        s->code = code;
        s->path = path;
    };
    ASSERT_EQ(0, Register("obj7", "/dlna/upload/c.mp4"));
    EXPECT_EQ(VASK_ERR_ABSENT, streaming_->RegisterCancelCallback(&seen, "/tmp/dlna/upload/other", fn));
    ASSERT_EQ(0, streaming_->StartUpload("/tmp/dlna/upload/c.mp4"));
    ASSERT_EQ(0, streaming_->RegisterCancelCallback(&seen, "/tmp/dlna/upload/c.mp4", fn));
    // An unknown id must not reach a callback registered for another upload, hence the zero count
    // that follows.
    EXPECT_EQ(VASK_ERR_ABSENT, cds_->Cancel("unknown"));
    EXPECT_EQ(0, seen.calls);
    EXPECT_EQ(0, cds_->Cancel("obj7"));
    EXPECT_EQ(1, seen.calls);
    EXPECT_EQ(VASK_ERR_CANCELLED, seen.code);
    // The callback gets the file path it was registered with, not the import path or the object
    // id.
    EXPECT_EQ("/tmp/dlna/upload/c.mp4", seen.path);
    EXPECT_EQ(0u, List()->GetCount());
    EXPECT_EQ(VASK_ERR_ABSENT, cds_->Cancel("obj7"));
}

TEST_F(MediatorTest, RegistrationsAgeOutAfter35Seconds)
{
    // The fake clock has to be in place before the registrations, because their age is measured
    // from the time they are made.
    PirlFakeClock clock(PirlFakeClock::kTickClock, 1000, 0);
    ASSERT_EQ(0, Register("old", "/dlna/upload/old"));
    ASSERT_EQ(0, Register("started", "/dlna/upload/started"));
    ASSERT_EQ(0, streaming_->StartUpload("/tmp/dlna/upload/started"));
    VaskImsMediatorServer* server = factory_->Server();

    // 34999 ms keeps the record and one more makes 35000, which removes it: the limit itself
    // already counts as expired.
    clock.AdvanceMs(34999);
    // Zero comes back whether or not anything aged, so the list and the database have to be looked
    // at.
    EXPECT_EQ(0, server->AgeRecords());
    EXPECT_TRUE(streaming_->IsValidImportUri("/tmp/dlna/upload/old"));
    EXPECT_EQ(2u, db_.Uploads().size());

    clock.AdvanceMs(1);
    EXPECT_EQ(0, server->AgeRecords());
    EXPECT_FALSE(streaming_->IsValidImportUri("/tmp/dlna/upload/old"));
    ASSERT_EQ(1u, db_.Uploads().size());
    EXPECT_EQ("/dlna/upload/started", db_.Uploads()[0].importPath);
    // One call in all: the early pass removed nothing, and the started upload was passed over.
    EXPECT_EQ(1, db_.Calls("RemoveObject"));

    clock.AdvanceMs(1000000); // a started upload never ages
    EXPECT_EQ(0, server->AgeRecords());
    EXPECT_EQ(1u, List()->GetCount());
    EXPECT_EQ(0, streaming_->UploadSucceeded("/tmp/dlna/upload/started", 3));
}

TEST_F(MediatorTest, AgeingResumesAfterAnAllocationFailure)
{
    PirlFakeClock clock(PirlFakeClock::kTickClock, 1000, 0);
    ASSERT_EQ(0, Register("a", "/dlna/upload/a"));
    clock.AdvanceMs(36000);
    // The limit is one below the buffer size, so the buffer is just too large while smaller
    // allocations still succeed. It is global and must return to 0 before the next pass.
    g_failAbove = VaskImsMediator::m_MESSAGE_SIZE - 1; // the message buffer cannot be had
    EXPECT_EQ(VASK_ERR_NO_MEMORY, factory_->Server()->AgeRecords());
    g_failAbove = 0;
    // The expired record has to survive the failed pass, or its database object would never be
    // removed.
    EXPECT_EQ(1u, List()->GetCount());
    EXPECT_EQ(0, factory_->Server()->AgeRecords());
    EXPECT_EQ(0u, List()->GetCount());
    EXPECT_TRUE(db_.Uploads().empty());
}

TEST_F(MediatorTest, IncompleteUploadsAreCleanedUp)
{
    // An object whose upload finished, then one whose upload never did.
    ASSERT_EQ(0, Register("c", "/dlna/upload/c"));
    ASSERT_EQ(0, streaming_->StartUpload("/tmp/dlna/upload/c"));
    ASSERT_EQ(0, streaming_->UploadSucceeded("/tmp/dlna/upload/c", 1));
    ASSERT_EQ(0, Register("a", "/dlna/upload/a"));
    EXPECT_EQ(0, factory_->Server()->CleanUp());
    ASSERT_EQ(1u, db_.Uploads().size());
    EXPECT_TRUE(db_.Uploads()[0].complete);
    // Equal counts show that walking the uploads released each handle it obtained.
    EXPECT_EQ(db_.Obtained(PirlScriptedMsDb::UPLOAD_HANDLE), db_.Released(PirlScriptedMsDb::UPLOAD_HANDLE));
}

TEST_F(MediatorTest, CleanUpDeletesIncompleteUploadsUnderTheContentsRoot)
{
    // mkdtemp overwrites the X characters in place, so these are writable arrays, and the strings
    // are built from them only after the calls.
    char rootTemplate[] = "/tmp/pirl-mediator-root-XXXXXX";
    char outsideTemplate[] = "/tmp/pirl-mediator-outside-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(rootTemplate));
    ASSERT_NE(nullptr, mkdtemp(outsideTemplate));
    const std::string root = rootTemplate;
    const std::string outside = std::string(outsideTemplate) + "/victim.mpg";
    // A failed assertion in here leaves only the lambda; the test itself goes on.
    auto write = [](const std::string& path) {
        FILE* f = fopen(path.c_str(), "w");
        ASSERT_NE(nullptr, f);
        fputs("partial", f);
        fclose(f);
    };
    struct Case {
        const char* what;
        std::string root;       // "" for none
        std::string importPath; // as the database keeps it
        std::vector<std::string> deleted;
    };
    // The expected path is the contents root followed by the stored import path, not the file path
    // Register hands over. With root /tmp/r and outside /tmp/o/victim.mpg, the second case must
    // try /tmp/r/tmp/o/victim.mpg. Without a root nothing may be deleted, though the object still
    // goes.
    const Case cases[] = {
        {"the partial file under the root", root, "/part.mpg", {root + "/part.mpg"}},
        // The stored path read as a file of its own names a file outside the root.
        {"an import path that is also a path outside", root, outside, {root + outside}},
        {"no contents root", "", outside, {}},
    };
    for (const Case& c : cases) {
        // Both files are written anew for each case, because the first case deletes the one under
        // the root.
        write(root + "/part.mpg");
        write(outside);
        action_.m_root = c.root;
        // The recorded deletions pile up over the cases, so the count before the call marks where
        // this case's begin.
        const size_t before = action_.Deleted().size();
        ASSERT_EQ(0, Register(c.what, c.importPath)) << c.what;
        EXPECT_EQ(0, factory_->Server()->CleanUp()) << c.what;
        const std::vector<std::string> all = action_.Deleted();
        EXPECT_EQ(c.deleted, std::vector<std::string>(all.begin() + before, all.end())) << c.what;
        for (const std::string& file : c.deleted) {
            EXPECT_NE(0, access(file.c_str(), F_OK)) << c.what;
        }
        EXPECT_EQ(0, access(outside.c_str(), F_OK)) << c.what << ": the file outside is never touched";
        EXPECT_TRUE(db_.Uploads().empty()) << c.what; // the object goes in every case
    }
    action_.m_root = "/tmp";
    // The later cases leave this file in place, and rmdir only removes an empty directory.
    unlink((root + "/part.mpg").c_str());
    unlink(outside.c_str());
    rmdir(rootTemplate);
    rmdir(outsideTemplate);
}

// Does not use the fixture, whose SetUp demands that Initialize succeeds.
TEST(MediatorFactoryTest, FailedInitializeAndFinalizeTwiceFreeOnce)
{
    PirlScriptedMsDb db;
    PirlTestMediatorAction action;
    action.SetDb(&db);
    struct Case {
        const char* what;
        bool noClient;
        bool noServer;
        int failAfter; // nothrow allocations before the one that fails, -1 none
        int result;
    };
    // failAfter is the number of allocations that still succeed. 0 fails the very first, the list;
    // 4 lets the list and its three arrays through and fails the fifth, the facade.
    const Case cases[] = {
        {"no client", true, false, -1, VASK_ERR_FAILURE},
        {"launcher without server", false, true, -1, VASK_ERR_FAILURE},
        {"no upload list", false, false, 0, VASK_ERR_NO_MEMORY},
        {"no facade", false, false, 4, VASK_ERR_NO_MEMORY}, // after the list and its three arrays
    };
    for (const Case& c : cases) {
        PirlTestMediatorFactory factory(&action);
        factory.m_noClient = c.noClient;
        factory.m_noServer = c.noServer;
        // The client is made with plain new; the list and the facade with nothrow new.
        g_failAfter = c.failAfter;
        EXPECT_EQ(c.result, factory.Initialize()) << c.what;
        // Switched off before the checks, so that nothing they or Finalize allocate can fail.
        g_failAfter = -1;
        // Checked before Finalize: a failed Initialize has to undo its own partial set-up.
        EXPECT_EQ(nullptr, factory.GetClient()) << c.what;
        EXPECT_EQ(nullptr, factory.GetUploadList()) << c.what;
        EXPECT_EQ(0, factory.Finalize()) << c.what;
    }
    PirlTestMediatorFactory factory(&action);
    ASSERT_EQ(0, factory.Initialize());
    ASSERT_EQ(0, VaskImsMediatorFacade::GetInstance()->StartServer());
    EXPECT_EQ(0, VaskImsMediatorFacade::GetInstance()->StopServer());
    EXPECT_EQ(0, factory.Finalize());
    // A repeated Finalize must find nothing left to free and still report success; the factory's
    // destructor follows at the end of the test.
    EXPECT_EQ(0, factory.Finalize());
    EXPECT_EQ(nullptr, VaskImsMediator::GetUploadList());
}

} // namespace

namespace
{

TEST(MediatorActionTest, ContentsRootComesFromTheDeviceSpecification)
{
    struct BaseRoot : PirlTestMediatorAction {
        // The qualified call reaches the VaskImsMediatorAction version, whatever the test action
        // in between would answer.
        const char* GetContentsRoot() override { return VaskImsMediatorAction::GetContentsRoot(); }
    } action;
    // Asserts that no specification instance is left from another test in this process, since the
    // null answer below depends on it.
    ASSERT_EQ(nullptr, vaskImsSpec::GetInstance(nullptr));
    EXPECT_EQ(nullptr, action.GetContentsRoot());
    PirlRecordingDeviceSpec spec;
    ASSERT_NE(nullptr, vaskImsSpec::GetInstance(&spec));
    EXPECT_STREQ("", action.GetContentsRoot());
    // spec is a local, so the instance made with it is deleted before spec goes out of scope.
    vaskImsSpec::DeleteInstance();
}

} // namespace
