// The media database over the real query bridge and the Java test library in a VM
// (-Xcheck:jni): fixed totals, dynamic windows, a search through the Java search mediator,
// sorting, and a metadata lookup that fills its page once.
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MdbDataCdsObjectImpl.h"
#include "MdbDataCdsResourceImpl.h"
#include "MsDBManagerImpl.h"
#include "PirlDmsBaseDir.h"
#include "PirlDmsCallback.h"
#include "PirlDmsConfig.h"
#include "PirlDmsResult.h"
#include "PirlDmsSearchCallback.h"
#include "PirlJniLoad.h"
#include "PirlTestJvm.h"
#include "PirlTestJvmLoaded.h"

using namespace pirldms;

namespace
{

// The browse interface takes its text as unsigned char; this only changes the pointer type and
// copies nothing.
const unsigned char* U(const char* text)
{
    return reinterpret_cast<const unsigned char*>(text);
}

// Each test gets its own Java library object and its own database, so the number of questions Java
// was asked starts from zero.
class MsDBManagerImplJvmTest : public PirlJvmTest
{
  protected:
    void SetUp() override
    {
        // An ASSERT that fails inside a called function returns from that function only. The
        // wrapper ends this SetUp too, before env is used.
        ASSERT_NO_FATAL_FAILURE(PirlJvmTest::SetUp());
        jclass cls = env->FindClass("com/tavo/pirl/dlna/TestMediaLibrary");
        // The first of the three ints is the number of tracks, which gives the total of 60
        // expected below.
        jobject local = env->NewObject(cls, env->GetMethodID(cls, "<init>", "(III)V"), 60, 7, 12);
        // A local reference is valid only in its own thread and native frame. The global one lets
        // the library object last until TearDown.
        library = env->NewGlobalRef(local);
        env->DeleteLocalRef(local);
        env->DeleteLocalRef(cls);
        // The Java handler is registered before Create, after which the query bridge must be
        // connected.
        ASSERT_EQ(pirl_add_dms_cb_handler(env, library), 0);
        PirlDmsConfig::GetInstance()->setMediaConfig(PirlDmsConfig::MUSIC | PirlDmsConfig::PHOTO |
                                                     PirlDmsConfig::VIDEO);
        db.reset(new MsDBManagerImpl);
        db->SetResourcePath(dir.path.c_str());
        ASSERT_EQ(db->Create(), 0);
        ASSERT_NE(db->GetDBWrapper(), nullptr) << "the query bridge connects in the VM";
    }
    void TearDown() override
    {
        // The reverse of SetUp: the database goes first, then the handler, and last the reference
        // to the library object.
        db->Destroy();
        db.reset();
        pirl_remove_dms_cb_handler(env);
        env->DeleteGlobalRef(library);
        EXPECT_FALSE(env->ExceptionCheck());
    }
    // Returns the length of the Java list of questions asked so far. Comparing it before and after
    // a lookup shows whether the cache answered.
    size_t Asked()
    {
        jclass cls = env->GetObjectClass(library);
        jobject list = env->CallObjectMethod(library, env->GetMethodID(cls, "asked", "()Ljava/util/List;"));
        // Checked right after the call, because JNI does not allow most further calls while an
        // exception is pending.
        EXPECT_FALSE(env->ExceptionCheck());
        jclass listClass = env->GetObjectClass(list);
        int n = env->CallIntMethod(list, env->GetMethodID(listClass, "size", "()I"));
        EXPECT_FALSE(env->ExceptionCheck());
        env->DeleteLocalRef(listClass);
        env->DeleteLocalRef(list);
        env->DeleteLocalRef(cls);
        return static_cast<size_t>(n);
    }
    struct Answer {
        int rc = -99;
        unsigned int total = 0;
        std::vector<std::string> titles;
    };
    // Runs a whole browse or search: opens a handle, reads records until GetNextObject returns
    // something other than 0, then releases the handle. A non-empty criteria makes it a search.
    Answer Get(const char* id, const char* criteria, const char* sort, unsigned start, unsigned count)
    {
        Answer a;
        void* handle = nullptr;
        MdbBrowse* browse = db->GetBrowse();
        a.rc = browse->GetObjectHandle(U(id), U(criteria), U(sort), start, count, &a.total, &handle, nullptr);
        MdbDataCdsObjectImpl record;
        while (a.rc == 0 && browse->GetNextObject(handle, &record, nullptr) == 0) {
            a.titles.push_back(pirlField(record.m_title));
            // The same record is reused, so it is cleared to keep text of one object from showing
            // up in the next.
            record.Init();
        }
        browse->ReleaseObjectHandle(handle, nullptr);
        return a;
    }

    PirlDmsBaseDir dir;
    jobject library = nullptr;
    std::unique_ptr<MsDBManagerImpl> db;
};

TEST_F(MsDBManagerImplJvmTest, BrowseOverTheJavaLibrary)
{
    Answer root = Get("MusicRoot", "", "", 0, 10);
    EXPECT_EQ(root.total, 4u);
    EXPECT_EQ(root.titles.size(), 4u);
    // The children of MusicRoot are known without Java, so nothing was asked.
    EXPECT_EQ(Asked(), 0u);

    // Items 40 to 59 are requested, but an answer stops at the end of its 50-item page. That
    // leaves indexes 40 to 49, titled "Track 41" to "Track 50".
    Answer window = Get("AllMusicTracks", "", "", 40, 20);
    ASSERT_EQ(window.rc, 0);
    EXPECT_EQ(window.total, 60u);
    ASSERT_EQ(window.titles.size(), 10u);
    EXPECT_EQ(window.titles.front(), "Track 41");
    EXPECT_EQ(window.titles.back(), "Track 50");
    Answer next = Get("AllMusicTracks", "", "-dc:title", 50, 20);
    ASSERT_EQ(next.titles.size(), 10u);
    EXPECT_EQ(next.titles.front(), "Track 60");
    EXPECT_EQ(next.titles.back(), "Track 51");
    // One question for the page from 0 and one for the page from 50; the descending sort needed no
    // further one.
    EXPECT_EQ(Asked(), 2u);
    // A start past the 60 tracks is a success with no objects, not an error.
    Answer beyond = Get("AllMusicTracks", "", "", 70, 5);
    EXPECT_EQ(beyond.rc, 0);
    EXPECT_TRUE(beyond.titles.empty());
    // The criteria turns this into a search, which is accepted on "0" only.
    EXPECT_EQ(Get("MusicArtists", "dc:title contains \"x\"", "", 0, 5).rc, PIRL_DMS_BAD_CONTAINER);
}

TEST_F(MsDBManagerImplJvmTest, MetadataFillsItsPageOnce)
{
    MdbBrowse* browse = db->GetBrowse();
    MdbDataCdsObjectImpl record;
    // The number after the colon is the zero-based index: 51 is the track titled "Track 52" and
    // lies in the page that starts at 50.
    ASSERT_EQ(browse->BrowseMetaData(U("AllMusicTracks/52:51"), &record, nullptr), 0);
    EXPECT_STREQ(pirlField(record.m_title), "Track 52");
    size_t asked = Asked();
    EXPECT_EQ(asked, 1u);
    record.Init();
    ASSERT_EQ(browse->BrowseMetaData(U("AllMusicTracks/53:52"), &record, nullptr), 0);
    EXPECT_STREQ(pirlField(record.m_title), "Track 53");
    // Index 52 is in the page just loaded, so the count of questions must not grow.
    EXPECT_EQ(Asked(), asked);
    unsigned int count = 0;
    void* handle = nullptr;
    ASSERT_EQ(browse->GetResourceHandle(record, &count, &handle, nullptr), 0);
    EXPECT_GE(count, 1u);
    MdbDataCdsResourceImpl resource;
    ASSERT_EQ(browse->GetNextResource(handle, &resource, nullptr), 0);
    EXPECT_STREQ(pirlField(resource.m_protocolInfo), "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3");
    browse->ReleaseResourceHandle(handle, nullptr);
}

TEST_F(MsDBManagerImplJvmTest, SearchThroughTheJavaMediator)
{
    PirlDmsSearchCallback* search = PirlDmsSearchCallback::GetInstance();
    jclass cls = env->FindClass("com/tavo/pirl/dlna/TestSearchMediator");
    jobject local = env->NewObject(
        cls, env->GetMethodID(cls, "<init>", "(Lcom/tavo/pirl/dlna/TestMediaLibrary;)V"), library);
    // Made global for the same reason as the library: it has to outlast this local reference while
    // it is registered.
    jobject mediator = env->NewGlobalRef(local);
    env->DeleteLocalRef(local);
    env->DeleteLocalRef(cls);
    ASSERT_EQ(search->AddCallback(env, mediator), 0);
    const char* criteria =
        "upnp:class derivedfrom \"object.item.audioItem\" and dc:title contains \"Track 1\"";
    Answer found = Get("0", criteria, "+dc:title", 0, 50);
    EXPECT_EQ(found.rc, 0);
    EXPECT_GT(found.total, 0u);
    ASSERT_FALSE(found.titles.empty());
    // "Track 1" is a prefix of titles such as "Track 10", so it sorts before them.
    EXPECT_EQ(found.titles.front(), "Track 1");
    // This holds because the matches fit into the 50 requested; with more, total would exceed the
    // number of titles returned.
    EXPECT_EQ(found.titles.size(), found.total);
    // The callback object is a singleton that outlives this test, so the mediator is unregistered
    // before its reference is deleted.
    search->RemoveCallback(env);
    env->DeleteGlobalRef(mediator);
}

} // namespace
