// The content tree over the real query bridge and the Java test library in a VM
// (-Xcheck:jni): the path each node class sends as the Java handler records it, and the
// pages its answers become.
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MsDBManagerImpl.h"
#include "ObjectList.h"
#include "PirlCacheIndexFactory.h"
#include "PirlCacheManager.h"
#include "PirlDBWrapper.h"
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

// Joins the real query path end to end: nodes made by main send their queries through the manager
// and wrapper to a Java TestMediaLibrary, which records what it was asked and answers from its own
// content. A test fills pages with Fill and reads the recorded paths back with Asked. The base
// fixture must be set up first, because the JNI calls here go through its env.
class PirlContentTreeJvmTest : public PirlJvmTest
{
  protected:
    void SetUp() override
    {
        // A fatal failure inside a called function only returns from that function, so the macro
        // is what stops this SetUp before it goes on with an unusable env.
        ASSERT_NO_FATAL_FAILURE(PirlJvmTest::SetUp());
        ASSERT_EQ(wrapper.Init(), 0);
        library = New("com/tavo/pirl/dlna/TestMediaLibrary", "(III)V", 30, 7, 12);
        ASSERT_EQ(pirl_add_dms_cb_handler(env, library), 0);
        // The configuration is one shared instance, so the fixture sets all three kinds itself
        // rather than depend on what ran before. With a kind switched off, no node is created for
        // its IDs.
        PirlDmsConfig::GetInstance()->setMediaConfig(PirlDmsConfig::MUSIC | PirlDmsConfig::PHOTO |
                                                     PirlDmsConfig::VIDEO);
        db.reset(new MsDBManagerImpl(&main, &wrapper, &cache));
    }
    void TearDown() override
    {
        // Tear-down runs against the order of set-up: the manager was given the wrapper's address
        // and goes before Term, and the handler is unregistered before its global reference is
        // deleted.
        db.reset();
        pirl_remove_dms_cb_handler(env);
        env->DeleteGlobalRef(library);
        EXPECT_EQ(wrapper.Term(), 0);
        EXPECT_FALSE(env->ExceptionCheck());
    }
    // The result is a global reference, so it stays valid across JNI calls until the owner passes
    // it to DeleteGlobalRef, as TearDown does for library.
    jobject New(const char* name, const char* sig, int a, int b, int c)
    {
        return PirlTestJvm::NewGlobal(env, name, sig, a, b, c);
    }
    // Reads the library's List of strings through reflection-style JNI calls, in the order the
    // queries arrived. Exceptions are checked after the Java calls because further JNI use with
    // one pending is an error, which -Xcheck:jni reports.
    std::vector<std::string> Asked()
    {
        std::vector<std::string> out;
        jclass cls = env->GetObjectClass(library);
        jobject list = env->CallObjectMethod(library, env->GetMethodID(cls, "asked", "()Ljava/util/List;"));
        EXPECT_FALSE(env->ExceptionCheck());
        jclass listClass = env->GetObjectClass(list);
        jmethodID get = env->GetMethodID(listClass, "get", "(I)Ljava/lang/Object;");
        int n = env->CallIntMethod(list, env->GetMethodID(listClass, "size", "()I"));
        EXPECT_FALSE(env->ExceptionCheck());
        for (int i = 0; i < n; ++i) {
            jstring s = static_cast<jstring>(env->CallObjectMethod(list, get, i));
            EXPECT_FALSE(env->ExceptionCheck());
            const char* chars = env->GetStringUTFChars(s, nullptr);
            // push_back copies the characters, which are only valid until the release on the next
            // line. Dropping the string's local reference in each round keeps a long list from
            // filling the local reference table.
            out.push_back(chars);
            env->ReleaseStringUTFChars(s, chars);
            env->DeleteLocalRef(s);
        }
        env->DeleteLocalRef(listClass);
        env->DeleteLocalRef(list);
        env->DeleteLocalRef(cls);
        return out;
    }
    // Fills the page of start for the ID as the browse path does; the cache keeps the page.
    ObjectList* Fill(const char* id, unsigned long start, unsigned int* total, const char* criteria = nullptr,
                     const char* sort = nullptr)
    {
        objectNode* node = main.CreateObjectNode(id, nullptr, true, nullptr);
        EXPECT_NE(node, nullptr) << id;
        if (node == nullptr) {
            return nullptr;
        }
        ObjectList* page = new ObjectList;
        // The page size is 50 and the update ID 1. start goes through unrounded, so callers must
        // pass the first index of a page: 0, 50, 100 and so on.
        int result = node->cacheChildren(id, start, 50, 1, page, total, criteria, sort);
        delete node->m_object;
        delete node;
        // With any result other than PIRL_DMS_OK the cache has not taken the page. Handing it to
        // kept lets the caller go on reading it and still has it freed when the fixture is
        // destroyed.
        if (result != PIRL_DMS_OK) {
            kept.emplace_back(page);
        }
        return page;
    }

    // Sole owner of a page the cache did not take. The move constructor empties its source, so
    // when the vector grows and moves its elements the page is not freed twice.
    struct KeptPage {
        explicit KeptPage(ObjectList* p) : page(p) {}
        KeptPage(KeptPage&& o) noexcept : page(o.page) { o.page = nullptr; }
        ~KeptPage()
        {
            if (page != nullptr) {
                page->Clean();
                delete page;
            }
        }
        ObjectList* page;
    };

    PirlDBWrapper wrapper;
    jobject library = nullptr;
    ObjectList main;
    PirlCacheManager cache;
    std::unique_ptr<MsDBManagerImpl> db;
    std::vector<KeptPage> kept;
};

// One fill for each ID must give exactly one recorded query, in order. In
// "MusicGenres/1:0/5:2/9:4" the numbers before the colons fill the ID slots, giving 1,5,9. An ID
// of 0 below a genre is a special child chosen by its index: 0:0 becomes 2147483647 and 0:1
// becomes 2147483646.
TEST_F(PirlContentTreeJvmTest, PathsAsTheJavaHandlerRecordsThem)
{
    struct Case {
        const char* id;
        const char* path;
    };
    const Case cases[] = {
        {"MusicArtists", "1,2,2,0,0,0,0"},
        {"MusicArtists/2:0", "1,2,2,2,0,0,0"},
        {"MusicArtists/2:0/2147483647:0", "1,2,2,2,2147483647,0,0"},
        {"MusicArtists/2:0/4:1", "1,2,2,2,4,0,0"},
        {"MusicAlbums", "1,2,3,0,0,0,0"},
        {"MusicAlbums/7:0", "1,2,3,7,0,0,0"},
        {"MusicGenres", "1,2,4,0,0,0,0"},
        {"MusicGenres/1:0", "1,2,4,1,0,0,0"},
        {"MusicGenres/1:0/0:0", "1,2,4,1,2147483647,0,0"},
        {"MusicGenres/1:0/0:0/9:2", "1,2,4,1,2147483647,9,0"},
        {"MusicGenres/1:0/0:1", "1,2,4,1,2147483646,0,0"},
        {"MusicGenres/1:0/5:2", "1,2,4,1,5,0,0"},
        {"MusicGenres/1:0/5:2/0:0", "1,2,4,1,5,2147483647,0"},
        {"MusicGenres/1:0/5:2/9:4", "1,2,4,1,5,9,0"},
        {"AllMusicTracks", "1,2,5,0,0,0,0"},
        {"PhotoCalendars", "1,3,2,0,0,0,0"},
        {"PhotoCalendars/2014:0", "1,3,2,2014,0,0,0"},
        {"PhotoCalendars/2014:0/0:0", "1,3,2,2014,2147483647,0,0"},
        {"PhotoCalendars/2014:0/7:1", "1,3,2,2014,7,0,0"},
        {"PhotoCalendars/2014:0/7:1/0:0", "1,3,2,2014,7,2147483647,0"},
        {"PhotoCalendars/2014:0/7:1/3:2", "1,3,2,2014,7,3,0"},
        {"AllPhotos", "1,3,3,0,0,0,0"},
        {"VideoCalendars", "1,1,3,0,0,0,0"},
        {"VideoCalendars/5:0", "1,1,3,5,0,0,0"},
        {"AllVideos", "1,1,4,0,0,0,0"},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        unsigned int total = 0;
        Fill(c.id, 0, &total);
        expected.push_back(c.path);
    }
    // Comparing the whole list also catches a query sent twice or not at all, which a check of
    // single entries could miss.
    EXPECT_EQ(Asked(), expected);
}

TEST_F(PirlContentTreeJvmTest, PagesFromTheJavaLibrary)
{
    unsigned int total = 0;
    ObjectList* tracks = Fill("AllMusicTracks", 0, &total);
    // 30 is the first number given to the library's constructor. It is below the page size of 50,
    // so the total and the number of objects on the page agree.
    EXPECT_EQ(total, 30u);
    ASSERT_EQ(tracks->Size(), 30u);
    object* first = tracks->GetObject(0);
    EXPECT_STREQ(first->m_properties->SearchExists("dc:title"), "Track 1");
    EXPECT_STREQ(first->m_properties->SearchExists("upnp:class"), "object.item.audioItem");
    EXPECT_EQ(first->m_properties->SearchExists("@refID"), nullptr) << "listed in its own All container";
    EXPECT_STREQ(first->m_properties->SearchExists("res@protocolInfo"),
                 "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3");

    ObjectList* genres = Fill("MusicGenres", 0, &total);
    ASSERT_GT(genres->Size(), 0u);
    // This pointer leads into the genres page, so that page must still be held while the next fill
    // reads the ID.
    const char* genreId = genres->GetObject(0)->m_properties->SearchExists("@id");
    ObjectList* genre = Fill(genreId, 0, &total);
    ASSERT_GE(genre->Size(), 2u);
    EXPECT_STREQ(genre->GetObject(0)->m_properties->SearchExists("av:containerClass"), "musicAllArtists");
    EXPECT_EQ(total, genre->Size()) << "Java's artists plus the two extra children";

    PirlDmsSearchCallback* search = PirlDmsSearchCallback::GetInstance();
    jobject mediator = nullptr;
    {
        jclass cls = env->FindClass("com/tavo/pirl/dlna/TestSearchMediator");
        jobject local = env->NewObject(
            cls, env->GetMethodID(cls, "<init>", "(Lcom/tavo/pirl/dlna/TestMediaLibrary;)V"), library);
        // The mediator is used after this block has dropped its local references, so it needs a
        // global one. At the end of the test it is unregistered before that reference is deleted.
        mediator = env->NewGlobalRef(local);
        env->DeleteLocalRef(local);
        env->DeleteLocalRef(cls);
    }
    ASSERT_EQ(search->AddCallback(env, mediator), 0);
    ObjectList* found =
        Fill("SEARCH_NODE#0", 0, &total,
             "upnp:class derivedfrom \"object.item.audioItem\" and dc:title contains \"Track 1\"", "");
    ASSERT_GT(found->Size(), 0u);
    for (uint32_t i = 0; i < found->Size(); ++i) {
        PropertyList* p = found->GetObject(i)->m_properties;
        // The 15 characters are "AllMusicTracks/" with its slash, so the item number and index
        // after it are left open.
        EXPECT_EQ(strncmp(p->SearchExists("@id"), "AllMusicTracks/", 15), 0) << p->SearchExists("@id");
        EXPECT_STREQ(p->SearchExists("@parentID"), "0");
        EXPECT_EQ(p->SearchExists("@refID"), nullptr);
    }
    // Search pages are stored under their criteria and sort as well as the ID, so the lookup has
    // to repeat both texts exactly, including the empty sort.
    EXPECT_NE(cache.find("SEARCH_NODE#0",
                         "upnp:class derivedfrom \"object.item.audioItem\" and dc:title contains \"Track 1\"",
                         "", 0, 1),
              nullptr);
    search->RemoveCallback(env);
    env->DeleteGlobalRef(mediator);
}

} // namespace
