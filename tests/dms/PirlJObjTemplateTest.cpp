// The media object templates against a real VM (-Xcheck:jni): Java arrays to native records,
// records to Java and back, field widths cut at whole characters, and the failures that drop
// a whole conversion.
#include <string.h>

#include <memory>
#include <string>

#include <expat.h>
#include <gtest/gtest.h>

#include "PirlJniLoad.h"
#include "PirlObjectTemplates.h"
#include "PirlTestJvm.h"
#include "PirlTestJvmLoaded.h"

namespace
{

// Tests build Java objects with the fixture's helpers, pass them through a template into native
// records, and compare the fields; the last test also goes from records to Java and back. Java
// fields are found by name, so the helpers work on whichever class the test supplies. The local
// references made on the way are held by one frame that opens in SetUp and closes in TearDown. A
// test must end with no Java exception pending, since TearDown checks for one.
class PirlJObjTemplateTest : public PirlJvmTest
{
  protected:
    void SetUp() override
    {
        // The base class prepares the VM and env. If it fails fatally, SetUp stops here rather
        // than going on to use env.
        ASSERT_NO_FATAL_FAILURE(PirlJvmTest::SetUp());
        // The helpers never delete their local references; popping this frame frees them together.
        // The 64 is the capacity asked for up front.
        ASSERT_EQ(env->PushLocalFrame(64), 0);
    }
    void TearDown() override
    {
        EXPECT_FALSE(env->ExceptionCheck());
        env->PopLocalFrame(nullptr);
    }
    jobject New(const char* cls)
    {
        jclass c = env->FindClass(cls);
        return env->NewObject(c, env->GetMethodID(c, "<init>", "()V"));
    }
    void SetStr(jobject obj, const char* name, const std::u16string& text)
    {
        // The length is passed explicitly, so a U+0000 inside the text reaches Java instead of
        // ending the string.
        jstring s =
            env->NewString(reinterpret_cast<const jchar*>(text.data()), static_cast<jsize>(text.size()));
        env->SetObjectField(obj, env->GetFieldID(env->GetObjectClass(obj), name, "Ljava/lang/String;"), s);
    }
    void SetInt(jobject obj, const char* name, jint value)
    {
        env->SetIntField(obj, env->GetFieldID(env->GetObjectClass(obj), name, "I"), value);
    }
    // A null element is allowed and leaves a null slot, which a test below relies on.
    jobjectArray Array(const char* cls, std::initializer_list<jobject> elements)
    {
        jobjectArray a =
            env->NewObjectArray(static_cast<jsize>(elements.size()), env->FindClass(cls), nullptr);
        jsize i = 0;
        for (jobject e : elements) {
            env->SetObjectArrayElement(a, i++, e);
        }
        return a;
    }
    // A title with its bytes as expat sees them inside an element.
    static bool ExpatAccepts(const char* text)
    {
        // The text goes in unescaped, so it must hold no markup characters. The parser then
        // rejects malformed UTF-8, which a plain string comparison would not explain.
        std::string doc = std::string("<t>") + text + "</t>";
        XML_Parser parser = XML_ParserCreate("UTF-8");
        bool ok = XML_Parse(parser, doc.data(), static_cast<int>(doc.size()), 1) == XML_STATUS_OK;
        XML_ParserFree(parser);
        return ok;
    }
};

const char* const MUSIC = "com/tavo/pirl/dlna/PirlMusicObject";
const char* const VIDEO = "com/tavo/pirl/dlna/PirlVideoObject";

TEST_F(PirlJObjTemplateTest, ArraysOfRecords)
{
    PirlMusicObjectTemplate music;
    jobjectArray empty = Array(MUSIC, {});
    // Starts at -1 so that the 0 expected below proves the count was written.
    long count = -1;
    std::unique_ptr<PirlMusicObject[]> none(music.NewObjArray(env, empty, &count));
    // An empty array gives a non-null result with a count of 0, which keeps it distinct from a
    // failed conversion, where the result is null.
    EXPECT_NE(none, nullptr);
    EXPECT_EQ(count, 0);

    jobject first = New(MUSIC);
    SetStr(first, "mTitle", u"One");
    SetInt(first, "mYear", 2005);
    jobjectArray withNull = Array(MUSIC, {first, nullptr});
    // One null element drops the whole array, although the first element is valid.
    EXPECT_EQ(music.NewObjArray(env, withNull), nullptr);

    jobjectArray two = Array(MUSIC, {first, New(MUSIC)});
    std::unique_ptr<PirlMusicObject[]> records(music.NewObjArray(env, two, &count));
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(records[0].title, "One");
    EXPECT_EQ(records[0].year, 2005);
    EXPECT_STREQ(records[1].album, ""); // null Java texts become empty
    EXPECT_EQ(records[1].mediaId, 0);   // Java's own default, not the record's -1
    EXPECT_EQ(records[1].extraId, -1);  // never exchanged
}

// Titles reach the record as standard UTF-8, cut before the first character that does not fit
// whole; a text holding U+0000 is refused rather than written as C0 80.
TEST_F(PirlJObjTemplateTest, TitlesAreStandardUtf8CutAtWholeCharacters)
{
    struct Case {
        const char* name;
        std::u16string title;
        bool converts;
        std::string expected;
    };
    // The field holds 255 bytes of text. After 254 letters a 4-byte emoji would end at 258, so the
    // cut falls at 254. A 3-byte character after 253 letters would end at 256 and is dropped too,
    // but after 252 it ends at exactly 255 and stays.
    const std::u16string a254(254, u'a');
    const Case cases[] = {
        {"long ASCII cut to 255", std::u16string(300, u'x'), true, std::string(255, 'x')},
        {"emoji is one 4-byte sequence", u"\U0001F3B5", true, "\xF0\x9F\x8E\xB5"},
        {"emoji across byte 255", a254 + u"\U0001F3B5", true, std::string(254, 'a')},
        {"3-byte character across byte 255", std::u16string(253, u'a') + u"\u20AC", true,
         std::string(253, 'a')},
        {"3-byte character that fits", std::u16string(252, u'a') + u"\u20AC", true,
         std::string(252, 'a') + "\xE2\x82\xAC"},
        {"lone surrogate", u"a\xD800z", true, "a\xEF\xBF\xBDz"},
        {"U+0000 refused", std::u16string(u"a\0b", 3), false, ""},
    };
    PirlMusicObjectTemplate music;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        jobject obj = New(MUSIC);
        SetStr(obj, "mTitle", c.title);
        std::unique_ptr<PirlMusicObject> record(music.NewObj(env, obj));
        // Checked for the refused title as well: refusal is reported by a null record, not by a
        // Java exception.
        EXPECT_FALSE(env->ExceptionCheck());
        ASSERT_EQ(record != nullptr, c.converts);
        if (record) {
            EXPECT_EQ(std::string(record->title), c.expected);
            EXPECT_TRUE(ExpatAccepts(record->title));
        }
    }
}

TEST_F(PirlJObjTemplateTest, FieldsOfEachRecord)
{
    jobject video = New(VIDEO);
    SetStr(video, "mPinfo5", u"http-get:*:video/mp4:*");
    SetStr(video, "mResolution5", u"1920x1080");
    SetStr(video, "mMimeType", std::u16string(100, u'm'));
    // The value needs more than 32 bits, so a conversion that narrowed it to an int would fail the
    // check below.
    env->SetLongField(video, env->GetFieldID(env->GetObjectClass(video), "mDateTaken", "J"), 1234567890123LL);
    PirlVideoObjectTemplate videos;
    std::unique_ptr<PirlVideoObject> v(videos.NewObj(env, video));
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v->pinfo[5], "http-get:*:video/mp4:*");
    EXPECT_STREQ(v->resolution[5], "1920x1080");
    // A text of 100 characters is cut to 63 here, so the width belongs to the field and isn't the
    // 255 of titles.
    EXPECT_EQ(strlen(v->mimeType), 63u);
    EXPECT_EQ(v->dateTaken, 1234567890123LL);

    // An app class without mYear: the number reads as the accessor's 3.
    jobject old = New("com/tavo/pirl/dlna/MusicWithoutYear");
    SetStr(old, "mTitle", u"Old");
    PirlMusicObjectTemplate music;
    // Its other fields are missing too, so the first missing text ends the transfer.
    EXPECT_EQ(music.NewObj(env, old), nullptr);
    PirlMusicObject record;
    jclass cls = env->GetObjectClass(old);
    // Calling the member transfer directly shows the code 3 that NewObj reduces to null. The
    // failed field lookup must also leave no exception pending.
    EXPECT_EQ(music.GetJObjMember(env, cls, old, &record), 3);
    EXPECT_FALSE(env->ExceptionCheck());
}

TEST_F(PirlJObjTemplateTest, MissingNumberFieldReadsAsThree)
{
    // Every text of the music record exists in this class; only the numbers are missing.
    jclass cls = env->FindClass("com/tavo/pirl/dlna/PirlMusicObject");
    jobject obj = New(MUSIC);
    PirlMusicObjectTemplate music;
    PirlMusicObject record;
    ASSERT_EQ(music.GetJObjMember(env, cls, obj, &record), 0);
    // Zero is Java's default for an unset int, so it shows the field was found and read.
    EXPECT_EQ(record.year, 0);
    jclass noYear = env->FindClass("com/tavo/pirl/dlna/MusicTextsOnly");
    ASSERT_NE(noYear, nullptr);
    jobject textsOnly = env->NewObject(noYear, env->GetMethodID(noYear, "<init>", "()V"));
    ASSERT_EQ(music.GetJObjMember(env, noYear, textsOnly, &record), 0);
    EXPECT_EQ(record.year, 3);
    EXPECT_EQ(record.duration, 3);
    EXPECT_FALSE(env->ExceptionCheck());
}

TEST_F(PirlJObjTemplateTest, RecordsToJavaAndBack)
{
    PirlPhotoObject photos[2];
    // Two 3-byte characters, a space and a 4-byte emoji. The emoji is a surrogate pair in Java, so
    // the round trip has to convert it both ways.
    strcpy(photos[0].title, "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xB5");
    strcpy(photos[0].thumbPinfo, "http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_TN");
    photos[0].dateTaken = 42;
    photos[1].mediaId = 7;
    strcpy(photos[1].resolution[3], "640x480");
    PirlPhotoObjectTemplate photo;
    jobjectArray array = photo.NewJObjArray(env, photos, 2);
    ASSERT_NE(array, nullptr);
    // Zero records give null here, unlike the other direction, where an empty Java array gives a
    // non-null result.
    EXPECT_EQ(photo.NewJObjArray(env, photos, 0), nullptr);
    long count = 0;
    std::unique_ptr<PirlPhotoObject[]> back(photo.NewObjArray(env, array, &count));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(back[0].title, photos[0].title);
    EXPECT_STREQ(back[0].thumbPinfo, photos[0].thumbPinfo);
    EXPECT_EQ(back[0].dateTaken, 42);
    EXPECT_EQ(back[1].mediaId, 7);
    EXPECT_STREQ(back[1].resolution[3], "640x480");
    EXPECT_EQ(back[1].extraValue, -1);

    PirlQueryParam query;
    for (int i = 0; i < 7; ++i) {
        // The values run from 0 to 60 and all differ, so a shifted or swapped index would show in
        // the check of the last one.
        query.mPath[i] = i * 10;
    }
    query.mStartIndex = 5;
    query.mRequestCount = 50;
    PirlQueryParamTemplate queries;
    jobject q = queries.NewJObj(env, &query);
    ASSERT_NE(q, nullptr);
    std::unique_ptr<PirlQueryParam> same(queries.NewObj(env, q));
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->mPath[6], 60);
    EXPECT_EQ(same->mRequestCount, 50);

    PirlCdsInfoTemplate cds;
    PirlCdsInfo info;
    jobject obj = New("com/tavo/pirl/dlna/CdsInfo");
    jclass cls = env->GetObjectClass(obj);
    // This record isn't written to Java: the transfer returns 2, and NewJObj turns that failure
    // into null.
    EXPECT_EQ(cds.SetJObjMember(env, cls, obj, &info), 2);
    EXPECT_EQ(cds.NewJObj(env, &info), nullptr);
}

} // namespace
