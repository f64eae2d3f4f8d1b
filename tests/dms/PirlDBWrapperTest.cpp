// The query bridge against a real VM (-Xcheck:jni) and the test library of tests/java: browse
// and search pages on native threads, what a bent Java result turns into, the attach state of
// the calling thread, and handlers replaced while queries run.
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "PirlAndroidLogCapture.h"
#include "PirlDBWrapper.h"
#include "PirlDmsCallback.h"
#include "PirlDmsConfig.h"
#include "PirlDmsSearchCallback.h"
#include "PirlJniLoad.h"
#include "PirlTestJvm.h"
#include "PirlTestJvmLoaded.h"

namespace
{

// Queries are written as brace lists of up to five numbers: {1, 2, 3, 21} lists the tracks of
// album 21, and {2, 0, 0} is the search query.
typedef PirlDBWrapper::QueryInfo Q;
// Takes the place of an id within a query, so {1, 2, 2, 2, ALL} lists the tracks of artist 2
// across the albums instead of those of one album.
const int32_t ALL = Q::ALL;

// Gives each test an initialised wrapper, a Java library of 30 tracks, 7 videos and 12 photos, and
// a search mediator built on that library. Neither Java object is registered here; a test
// registers the one it needs, and TearDown unregisters both. The row counts in the tables below
// follow from 30, 7 and 12, so changing them means reworking those tables.
class PirlDBWrapperTest : public PirlJvmTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PirlJvmTest::SetUp());
        ASSERT_EQ(db.Init(), 0);
        library = NewLibrary(30, 7, 12);
        mediator = NewMediator(library);
    }
    void TearDown() override
    {
        // The results are ignored because a test may have registered nothing or removed its
        // handler already, which gives 10. Unregistering comes before the global references are
        // deleted, so no registration is left on an object the fixture has let go.
        pirl_remove_dms_cb_handler(env);
        PirlDmsSearchCallback::GetInstance()->RemoveCallback(env);
        env->DeleteGlobalRef(library);
        env->DeleteGlobalRef(mediator);
        EXPECT_EQ(db.Term(), 0);
        // A Java exception that a test left pending on this thread would disturb later JNI calls,
        // so it fails the test that caused it.
        EXPECT_FALSE(env->ExceptionCheck());
    }

    // Returns a global reference, which the caller must delete. A local one would be valid just on
    // the creating thread, while HandlerReplacedWhileQueriesRun passes these objects to JNI calls
    // on another thread.
    jobject NewLibrary(int music, int videos, int photos)
    {
        jclass cls = env->FindClass("com/tavo/pirl/dlna/TestMediaLibrary");
        jobject local = env->NewObject(cls, env->GetMethodID(cls, "<init>", "(III)V"), music, videos, photos);
        jobject global = env->NewGlobalRef(local);
        env->DeleteLocalRef(local);
        env->DeleteLocalRef(cls);
        return global;
    }
    jobject NewMediator(jobject lib)
    {
        jclass cls = env->FindClass("com/tavo/pirl/dlna/TestSearchMediator");
        jobject local = env->NewObject(
            cls, env->GetMethodID(cls, "<init>", "(Lcom/tavo/pirl/dlna/TestMediaLibrary;)V"), lib);
        jobject global = env->NewGlobalRef(local);
        env->DeleteLocalRef(local);
        env->DeleteLocalRef(cls);
        return global;
    }
    // Looks up the enum constant called mode and stores it in the library's field. The text must
    // match a constant of the Java enum exactly. Tests call this before starting the query thread,
    // so the new mode is in place when Java is asked.
    void SetMode(const char* mode)
    {
        jclass modes = env->FindClass("com/tavo/pirl/dlna/TestMediaLibrary$Mode");
        jobject value = env->GetStaticObjectField(
            modes, env->GetStaticFieldID(modes, mode, "Lcom/tavo/pirl/dlna/TestMediaLibrary$Mode;"));
        jclass cls = env->GetObjectClass(library);
        env->SetObjectField(
            library, env->GetFieldID(cls, "mode", "Lcom/tavo/pirl/dlna/TestMediaLibrary$Mode;"), value);
        env->DeleteLocalRef(value);
        env->DeleteLocalRef(modes);
        env->DeleteLocalRef(cls);
    }
    // The signature selects the kind of field. With "Z" the flag itself is stored and number is
    // ignored; otherwise the field is an Integer, which gets the boxed number when flag is true
    // and null when it is false. So ("numVideos", "Ljava/lang/Integer;", true, 1000) sets 1000,
    // and the same call with false, 0 clears the field.
    void SetMediator(const char* field, const char* sig, bool flag, int number)
    {
        jclass cls = env->GetObjectClass(mediator);
        jfieldID id = env->GetFieldID(cls, field, sig);
        if (sig[0] == 'Z') {
            env->SetBooleanField(mediator, id, flag);
        } else {
            jclass integer = env->FindClass("java/lang/Integer");
            jobject boxed =
                flag ? env->CallStaticObjectMethod(
                           integer, env->GetStaticMethodID(integer, "valueOf", "(I)Ljava/lang/Integer;"),
                           number)
                     : nullptr;
            EXPECT_FALSE(env->ExceptionCheck());
            env->SetObjectField(mediator, id, boxed);
            env->DeleteLocalRef(boxed);
            env->DeleteLocalRef(integer);
        }
        env->DeleteLocalRef(cls);
    }
    std::string LastCriteria()
    {
        jclass cls = env->GetObjectClass(mediator);
        jstring s = static_cast<jstring>(
            env->CallObjectMethod(mediator, env->GetMethodID(cls, "lastCriteria", "()Ljava/lang/String;")));
        EXPECT_FALSE(env->ExceptionCheck());
        env->DeleteLocalRef(cls);
        if (s == nullptr) {
            return "<none>";
        }
        const char* chars = env->GetStringUTFChars(s, nullptr);
        std::string text(chars);
        env->ReleaseStringUTFChars(s, chars);
        env->DeleteLocalRef(s);
        return text;
    }
    // The size of the library's list of requests. Comparing it before and after some queries shows
    // how many of them got through to Java.
    int AskedCount()
    {
        jclass cls = env->GetObjectClass(library);
        jobject list = env->CallObjectMethod(library, env->GetMethodID(cls, "asked", "()Ljava/util/List;"));
        EXPECT_FALSE(env->ExceptionCheck());
        jclass listClass = env->GetObjectClass(list);
        int n = env->CallIntMethod(list, env->GetMethodID(listClass, "size", "()I"));
        EXPECT_FALSE(env->ExceptionCheck());
        env->DeleteLocalRef(listClass);
        env->DeleteLocalRef(list);
        env->DeleteLocalRef(cls);
        return n;
    }

    // Runs f on a new native thread that was never attached to the VM, and checks that it
    // ends detached.
    template <typename F> void OnNativeThread(F f)
    {
        // The join below keeps the captured references alive and makes the results written by f
        // visible to the caller. A failing ASSERT leaves just this lambda: f is then not run, and
        // the caller's Page keeps its -1 values.
        std::thread t([&] {
            JNIEnv* e = nullptr;
            ASSERT_EQ(gVM->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6), JNI_EDETACHED);
            f();
            EXPECT_EQ(gVM->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6), JNI_EDETACHED);
        });
        t.join();
    }

    PirlDBWrapper db;
    jobject library = nullptr;
    jobject mediator = nullptr;
};

// The -1 defaults show whether a call wrote its outputs: a failed query is expected to leave total
// and returned at -1, while an empty one sets them to 0. The list flag records whether an array
// came back at all, which returned == 0 alone can't tell.
struct Page {
    int ret = -1;
    long total = -1;
    long returned = -1;
    bool list = false;
    std::vector<PirlDBWrapper::ContentInfo> items;
    std::vector<PirlDBWrapper::ContainerInfo> containers;
};

// Runs one content query and copies the rows into the Page, so that tests need not care about the
// array the wrapper allocated. The array belongs to the caller and must go through delete[].
Page Items(PirlDBWrapper& db, Q q, long start, long count, const char* criteria = nullptr,
           const char* sort = "")
{
    Page p;
    PirlDBWrapper::ContentInfo* list = nullptr;
    p.ret = db.GetContentInfoList(q, &list, p.total, start, count, &p.returned, criteria, sort);
    p.list = list != nullptr;
    // A failed query leaves returned at -1, so the loop body does not run; the null check covers a
    // count reported without an array.
    for (long i = 0; list != nullptr && i < p.returned; ++i) {
        p.items.push_back(list[i]);
    }
    delete[] list;
    return p;
}

// The counterpart of Items for listings of groups such as artists, genres or years. It passes no
// criteria or sort order.
Page Containers(PirlDBWrapper& db, Q q, long start, long count)
{
    Page p;
    PirlDBWrapper::ContainerInfo* list = nullptr;
    p.ret = db.GetContainerInfoList(q, &list, p.total, start, count, &p.returned);
    p.list = list != nullptr;
    for (long i = 0; list != nullptr && i < p.returned; ++i) {
        p.containers.push_back(list[i]);
    }
    delete[] list;
    return p;
}

// Walks the browse tree for music, videos and photos, with each query on a fresh unattached
// thread, and counts how many of them reach Java.
TEST_F(PirlDBWrapperTest, BrowsePagesOnNativeThreads)
{
    ASSERT_EQ(pirl_add_dms_cb_handler(env, library), 0);
    // One handler at a time: a second registration is refused with 10 and the library stays in
    // place, as the request count on the library confirms below.
    EXPECT_EQ(pirl_add_dms_cb_handler(env, mediator), 10);
    // A null firstTitle marks a query that yields no rows and must not reach Java.
    struct Case {
        const char* name;
        Q query;
        bool containers;
        long start, count;
        int ret;
        long total, returned;
        const char* firstTitle;
        int64_t firstId;
    };
    // The total covers the whole listing and returned just the page: start 10, count 5 gives total
    // 30 and returned 5. The start is zero-based, so that page opens with Track 11. The groups
    // divide the library evenly: 30 tracks over 5 artists make 6 each, as 3 albums of 2 tracks,
    // and over 3 genres they make 10 each.
    const Case cases[] = {
        {"all tracks", {1, 2, 5}, false, 0, 50, 0, 30, 30, "Track 1", 1},
        {"page of all tracks", {1, 2, 5}, false, 10, 5, 0, 30, 5, "Track 11", 11},
        {"artists", {1, 2, 2}, true, 0, 50, 0, 5, 5, "Artist 1", 1},
        {"albums of artist 2", {1, 2, 2, 2}, true, 0, 50, 0, 3, 3, "Album 21", 21},
        {"tracks of artist 2, all albums", {1, 2, 2, 2, ALL}, false, 0, 50, 0, 6, 6, "Track 2", 2},
        {"tracks of album 21", {1, 2, 3, 21}, false, 0, 50, 0, 2, 2, "Track 2", 2},
        {"genres", {1, 2, 4}, true, 0, 50, 0, 3, 3, "Genre 1", 1},
        {"all tracks of genre 2", {1, 2, 4, 2, Q::ALL_GENRE_TRACKS}, false, 0, 50, 0, 10, 10, "Track 2", 2},
        {"albums of every artist of genre 1", {1, 2, 4, 1, ALL}, true, 0, 50, 0, 5, 5, "Album 10", 10},
        {"video date groups", {1, 1, 3}, true, 0, 50, 0, 3, 3, "2010", 2010},
        {"all videos", {1, 1, 4}, false, 0, 50, 0, 7, 7, "Video 1", 1},
        {"photo years", {1, 3, 2}, true, 0, 50, 0, 2, 2, "2012", 2012},
        {"photo days of 2012-01", {1, 3, 2, 2012, 1}, true, 0, 50, 0, 2, 2, "1", 1},
        {"all photos", {1, 3, 3}, false, 0, 50, 0, 12, 12, "Photo 1", 1},
        {"media 4", {1, 4, 1}, false, 0, 50, 9, -1, -1, nullptr, 0},
        {"container search", {2, 0, 0}, true, 0, 50, 0, 0, 0, nullptr, 0},
    };
    // Taken before the loop, then raised by one for each row that Java should answer, 14 of the
    // 16.
    int asked = AskedCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each row, so the message looked for below must come from this row's
        // query.
        PirlAndroidLogCapture log;
        Page p;
        OnNativeThread([&] {
            p = c.containers ? Containers(db, c.query, c.start, c.count)
                             : Items(db, c.query, c.start, c.count);
        });
        EXPECT_EQ(p.ret, c.ret);
        EXPECT_EQ(p.total, c.total);
        EXPECT_EQ(p.returned, c.returned);
        if (c.firstTitle != nullptr) {
            // Stops the test before the first element of an empty vector is read.
            ASSERT_GT(p.returned, 0);
            EXPECT_STREQ(c.containers ? p.containers[0].title : p.items[0].title, c.firstTitle);
            EXPECT_EQ(c.containers ? p.containers[0].id : p.items[0].id, c.firstId);
            asked++;
        }
        if (c.ret == 9) {
            EXPECT_TRUE(log.Contains("GetInfoListTemplate() failed. ret=9"));
        }
    }
    EXPECT_EQ(AskedCount(), asked); // neither media 4 nor the container search reached Java

    // Item fields, and refId/refIdIdx pointing into the "All" listing.
    Page tracks = Items(db, {1, 2, 5}, 0, 50);
    // The index 7 used next needs the full page, hence ASSERT rather than EXPECT.
    ASSERT_EQ(tracks.returned, 30);
    const PirlDBWrapper::ContentInfo& t = tracks.items[7];
    EXPECT_STREQ(t.artist, "Artist 3");
    EXPECT_STREQ(t.album, "Album 31");
    EXPECT_STREQ(t.path, "/music/8.mp3");
    EXPECT_STREQ(t.mimeType, "audio/mpeg");
    EXPECT_STREQ(t.albumArtUri, "/art/31.jpg");
    EXPECT_STREQ(t.protocolInfo[0], "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3");
    // Unused protocolInfo slots read as empty strings.
    EXPECT_STREQ(t.protocolInfo[1], "");
    // refId is the item's id, which starts at 1, and refIdIdx its zero-based place in the listing:
    // the eighth track has 8 and 7.
    EXPECT_EQ(t.refId, 8);
    EXPECT_EQ(t.refIdIdx, 7);
    EXPECT_EQ(t.duration, 180007);
    Page videos = Items(db, {1, 1, 4}, 0, 50);
    ASSERT_EQ(videos.returned, 7);
    EXPECT_STREQ(videos.items[0].genre, "Camera");
    EXPECT_STREQ(videos.items[0].resolution[0], "1280x720");
    // This is 15007 days of 86400000 ms since the epoch, so midnight UTC; the date field counts
    // milliseconds, not seconds.
    EXPECT_EQ(videos.items[1].date, 1296604800000LL); // 2011-02-02 UTC
}

// Java results that are empty, inconsistent or missing still give ret 0. A caller can tell them
// apart just by the counts and by whether it received an array.
TEST_F(PirlDBWrapperTest, BentJavaResults)
{
    struct Case {
        const char* mode;
        long total, returned;
        bool list;
    };
    // An empty page keeps the total of 30 and hands out an array without rows. A negative total
    // becomes 0 but the 30 rows are kept. An exception and a null result both give zero counts and
    // no array.
    const Case cases[] = {
        {"EMPTY", 30, 0, true},
        {"NEGATIVE_TOTAL", 0, 30, true},
        {"THROW", 0, 0, false},
        {"NULL_RESULT", 0, 0, false},
    };
    ASSERT_EQ(pirl_add_dms_cb_handler(env, library), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        SetMode(c.mode);
        Page p;
        // The native thread also checks that the wrapper detaches on these paths, including the
        // one where Java throws.
        OnNativeThread([&] { p = Items(db, {1, 2, 5}, 0, 50); });
        EXPECT_EQ(p.ret, 0);
        EXPECT_EQ(p.total, c.total);
        EXPECT_EQ(p.returned, c.returned);
        EXPECT_EQ(p.list, c.list);
    }
    SetMode("NORMAL");
    EXPECT_EQ(pirl_remove_dms_cb_handler(env), 0);
    // With nothing registered, removal reports 10, the same code as a refused second registration.
    EXPECT_EQ(pirl_remove_dms_cb_handler(env), 10);
    Page none;
    // Browsing without a handler is not an error: ret 0, no rows, no array.
    // HandlerReplacedWhileQueriesRun relies on this shape to recognise the gap between two
    // handlers.
    OnNativeThread([&] { none = Items(db, {1, 2, 5}, 0, 50); });
    EXPECT_EQ(none.ret, 0);
    EXPECT_EQ(none.returned, 0);
    EXPECT_FALSE(none.list);
}

// Runs searches first through the wrapper and then directly on the search callback, because the
// two report some failures differently.
TEST_F(PirlDBWrapperTest, SearchesAndBentSearchResults)
{
    PirlDmsSearchCallback* search = PirlDmsSearchCallback::GetInstance();
    ASSERT_NE(search, nullptr);
    ASSERT_EQ(search->AddCallback(env, mediator), 0);
    EXPECT_EQ(search->AddCallback(env, library), 10);
    // While the mediator is registered, a null object gets the same 10 as a second real one.
    EXPECT_EQ(search->AddCallback(env, nullptr), 10);
    // The title test is a substring match, so it finds Track 1 and Track 10 to 19: 11 of the 30
    // tracks.
    const char* music = "upnp:class derivedfrom \"object.item.audioItem\" and dc:title contains \"Track 1\"";
    const char* any = "*";
    struct Case {
        const char* name;
        const char* criteria;
        const char* field; // a mediator field to set, or null
        const char* sig;
        int number;
        long total, returned;
        bool list;
    };
    // Everything is 30 + 7 + 12 = 49 rows, which fits the page of 50. A video count of 1000 is cut
    // to the 7 entries in the array; a count of -3 or a null array drops the videos and leaves 42,
    // while the total stays 49. A negative total becomes 0 with the 49 rows kept.
    const Case cases[] = {
        {"music by title", music, nullptr, nullptr, 0, 11, 11, true},
        {"everything", any, nullptr, nullptr, 0, 49, 49, true},
        {"mNumVideos above the length", any, "numVideos", "Ljava/lang/Integer;", 1000, 49, 49, true},
        {"mNumVideos negative", any, "numVideos", "Ljava/lang/Integer;", -3, 49, 42, true},
        {"mNumVideos with a null array", any, "nullVideos", "Z", 0, 49, 42, true},
        {"negative mTotalMatches", any, "totalMatches", "Ljava/lang/Integer;", -1, 0, 49, true},
        {"mediator throws", any, "throwIt", "Z", 0, 0, 0, false},
        {"malformed criteria find nothing", "dc:title = ", nullptr, nullptr, 0, 0, 0, false},
        {"empty criteria", "", nullptr, nullptr, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The field is bent for this row alone and cleared after the checks. Those use EXPECT, so
        // a failing check does not skip the clearing.
        if (c.field != nullptr) {
            SetMediator(c.field, c.sig, true, c.number);
        }
        Page p;
        OnNativeThread([&] { p = Items(db, {2, 0, 0}, 0, 50, c.criteria, ""); });
        EXPECT_EQ(p.ret, 0);
        EXPECT_EQ(p.total, c.total);
        EXPECT_EQ(p.returned, c.returned);
        EXPECT_EQ(p.list, c.list);
        if (c.field != nullptr) {
            SetMediator(c.field, c.sig, false, 0);
        }
    }
    // Empty criteria never reach Java; malformed UTF-8 arrives as U+FFFD.
    EXPECT_EQ(LastCriteria(), "dc:title = ");
    unsigned long total = 0;
    PirlVideoObject* v = nullptr;
    PirlMusicObject* m = nullptr;
    PirlPhotoObject* ph = nullptr;
    long nv = 0, nm = 0, np = 0;
    int path[7] = {2};
    // Called directly, an empty criteria text gives 9; through the wrapper the same text gave ret
    // 0 without an array.
    EXPECT_EQ(search->Search(path, "", "", 0, 50, &total, &v, &m, &ph, &nv, &nm, &np), 9);
    // The byte 0xFF can't occur in UTF-8. The search still succeeds, with that byte replaced by
    // the three bytes EF BF BD before Java sees the text.
    EXPECT_EQ(
        search->Search(path, "dc:title contains \"\xFF\"", "", 0, 50, &total, &v, &m, &ph, &nv, &nm, &np), 0);
    EXPECT_EQ(LastCriteria(), "dc:title contains \"\xEF\xBF\xBD\"");
    EXPECT_EQ(nm, 0);
    // The result arrays belong to the caller; delete[] accepts those left null.
    delete[] v;
    delete[] m;
    delete[] ph;
    EXPECT_EQ(search->RemoveCallback(env), 0);
    EXPECT_EQ(search->RemoveCallback(env), 10);
    v = nullptr;
    // Without a callback even valid criteria give 10, as distinct from the 9 for empty criteria.
    EXPECT_EQ(search->Search(path, any, "", 0, 50, &total, &v, &m, &ph, &nv, &nm, &np), 10);
}

// The other half of what OnNativeThread checks: the wrapper must detach just those threads it
// attached itself. Detaching a caller that was already attached would invalidate the JNIEnv it is
// still using.
TEST_F(PirlDBWrapperTest, AttachedThreadStaysAttached)
{
    ASSERT_EQ(pirl_add_dms_cb_handler(env, library), 0);
    std::thread t([&] {
        JNIEnv* e = nullptr;
        ASSERT_EQ(gVM->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr), JNI_OK);
        Page p = Items(db, {1, 3, 3}, 0, 50);
        EXPECT_EQ(p.returned, 12);
        EXPECT_EQ(gVM->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6), JNI_OK);
        // This thread attached itself, so it has to detach before it ends.
        gVM->DetachCurrentThread();
    });
    t.join();
    Page p = Items(db, {1, 3, 3}, 0, 50); // the test's own thread, attached by the VM's creation
    EXPECT_EQ(p.returned, 12);
    JNIEnv* e = nullptr;
    EXPECT_EQ(gVM->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6), JNI_OK);
}

// Java threads take the handler away and register another while native threads query.
TEST_F(PirlDBWrapperTest, HandlerReplacedWhileQueriesRun)
{
    // Eight tracks against thirty, so the total alone tells which handler answered a query.
    jobject other = NewLibrary(8, 0, 0);
    ASSERT_EQ(pirl_add_dms_cb_handler(env, library), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> unexpected{0};
    std::atomic<int> seen[3] = {{0}, {0}, {0}}; // none, old, new
    std::vector<std::thread> threads;
    for (int k = 0; k < 3; ++k) {
        threads.emplace_back([&] {
            for (int i = 0; i < 150; ++i) {
                Page p = Items(db, {1, 2, 5}, 0, 50);
                // The gap between removal and the next registration. The branches below require
                // total and returned to agree, so a result mixed from both libraries, such as 30
                // with 8, counts as unexpected.
                if (p.total == 0 && !p.list) {
                    seen[0]++;
                } else if (p.total == 30 && p.returned == 30) {
                    seen[1]++;
                } else if (p.total == 8 && p.returned == 8) {
                    seen[2]++;
                } else {
                    unexpected++;
                }
            }
        });
    }
    // A JNIEnv belongs to one thread, so this thread attaches and uses its own instead of the
    // fixture's.
    std::thread java([&] {
        JNIEnv* e = nullptr;
        ASSERT_EQ(gVM->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr), JNI_OK);
        // The library is registered at the start, so the first replacement must be the other one
        // to change anything.
        bool useOther = true;
        while (!stop) {
            pirl_remove_dms_cb_handler(e);
            pirl_add_dms_cb_handler(e, useOther ? other : library);
            useOther = !useOther;
            std::this_thread::yield();
        }
        gVM->DetachCurrentThread();
    });
    // The query threads are joined before stop is set, so handlers keep changing for as long as
    // queries run.
    for (std::thread& t : threads) {
        t.join();
    }
    stop = true;
    java.join();
    EXPECT_EQ(unexpected, 0);
    // Three threads of 150 queries make 450. How they split over the three outcomes depends on
    // scheduling, so just the sum is checked.
    EXPECT_EQ(seen[0] + seen[1] + seen[2], 450);
    env->DeleteGlobalRef(other);
}

// Music dates come from the year in local time; videos keep a fifth main resource.
TEST(PirlDBWrapperRecordTest, ContentInfoFields)
{
    // Copied before the first setenv, which may invalidate the pointer from getenv. The null test
    // is repeated at the end, so that an unset TZ is unset again rather than left empty.
    const char* savedTz = getenv("TZ");
    std::string saved = savedTz != nullptr ? savedTz : "";
    struct Case {
        const char* tz;
        int32_t year;
        int64_t date;
    };
    // 1104537600000 is 2005-01-01 00:00 UTC. POSIX zones count hours west of Greenwich: JST-9 is
    // nine hours ahead, so its new year comes 9 hours earlier, and EST5EDT in January is five
    // behind, so 5 hours later. The -1 just marks years without a usable date; the check accepts
    // zero or any negative value.
    const Case cases[] = {
        {"UTC", 2005, 1104537600000LL},
        {"JST-9", 2005, 1104537600000LL - 9 * 3600 * 1000LL},
        {"EST5EDT", 2005, 1104537600000LL + 5 * 3600 * 1000LL},
        {"UTC", 0, -1},
        {"UTC", 1900, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " " + std::to_string(c.year));
        setenv("TZ", c.tz, 1);
        // Makes the C library's local time functions take up the TZ set on the line above.
        tzset();
        PirlMusicObject m;
        m.year = c.year;
        std::unique_ptr<PirlDBWrapper::ContentInfo> info(new PirlDBWrapper::ContentInfo());
        PirlDBWrapper::SetMusicContentInfo(&m, info.get());
        if (c.date > 0) {
            EXPECT_EQ(info->date, c.date);
        } else {
            EXPECT_LE(info->date, 0);
        }
    }
    // The environment is shared by the whole process, so later tests would otherwise run in the
    // last zone of the table.
    if (savedTz != nullptr) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();

    PirlVideoObject v;
    // Index 4 is the fifth slot. Filling it while the earlier ones stay untouched shows that the
    // copy neither stops before it nor runs into slot 5.
    strcpy(v.pinfo[4], "http-get:*:video/mpeg:*");
    strcpy(v.mimeType, "video/mpeg");
    std::unique_ptr<PirlDBWrapper::ContentInfo> info(new PirlDBWrapper::ContentInfo());
    PirlDBWrapper::SetVideoContentInfo(&v, info.get());
    EXPECT_STREQ(info->protocolInfo[4], "http-get:*:video/mpeg:*");
    EXPECT_STREQ(info->protocolInfo[5], "");
    EXPECT_STREQ(info->mimeType, "video/mpeg");

    PirlDmsConfig* config = PirlDmsConfig::GetInstance();
    ASSERT_NE(config, nullptr);
    EXPECT_TRUE(config->isMusicShared() && config->isPhotoShared() && config->isVideoShared());
    // 1 | 4 is 5, which leaves the bit of value 2 clear, and photos are the kind that is switched
    // off.
    config->setMediaConfig(1 | 4);
    EXPECT_TRUE(config->isMusicShared());
    EXPECT_FALSE(config->isPhotoShared());
    EXPECT_TRUE(config->isVideoShared());
    // The configuration is a singleton that outlives this test, so all three bits are set again.
    config->setMediaConfig(7);
}

} // namespace
