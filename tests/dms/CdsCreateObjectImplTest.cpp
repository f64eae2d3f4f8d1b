// CreateObject checks of the media-server application: accepted classes, durations, dates and
// resources, the protocolInfo rewrite, upload paths, and the Java handler's steps with their
// failures, run in a real VM (-Xcheck:jni).
#include <string.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CdsCreateObjectImpl.h"
#include "MdbDataCdsObjectImpl.h"
#include "MdbDataRegistObjectImpl.h"
#include "MdbDataRegistResourceImpl.h"
#include "PirlCdsCreateObjectImpl.h"
#include "PirlFakeClock.h"
#include "PirlJniLoad.h"
#include "PirlTestJvm.h"
#include "PirlTestJvmLoaded.h"
#include "UpnpCdsResult.h"
#include "VaskImsStatus.h"
#include "VaskStatus.h"

using namespace pirldms;

namespace
{

// Builds a document with one item. resAttributes lands right after the quote of protocolInfo, so
// it has to begin with a space. extra goes in front of the built-in res, so a res passed in it
// makes two. A null upnpClass leaves the class element out.
std::string Item(const char* upnpClass, const std::string& resAttributes = "", const std::string& extra = "",
                 bool withRes = true)
{
    std::string s =
        std::string(UpnpCdsResult::HEADER) +
        "<item id=\"\" parentID=\"DLNA.ORG_AnyContainer\" restricted=\"0\"><dc:title>T</dc:title>";
    if (upnpClass != nullptr) {
        s += std::string("<upnp:class>") + upnpClass + "</upnp:class>";
    }
    s += extra;
    if (withRes) {
        s += "<res protocolInfo=\"http-get:*:audio/mpeg:*\"" + resAttributes + "></res>";
    }
    return s + "</item>" + UpnpCdsResult::FOOTER;
}

// The two records that SetOptionalProperties checks and fills. protocolInfo is set up front
// because the checks and the rewrite work on the record's value, not on the one in the document.
struct Records {
    MdbDataRegistObjectImpl object;
    MdbDataRegistResourceImpl resource;
    explicit Records(const char* protocolInfo = "http-get:*:audio/mpeg:*")
    {
        pirlSetField(resource.m_protocolInfo, protocolInfo);
    }
};

// Runs SetOptionalProperties on the first object of the document and returns its code, 0 or an
// error. The document dies on return, so what callers compare afterwards are the values copied
// into records.
int Check(CdsCreateObjectImpl& create, const std::string& elements, Records* records,
          bool withResource = true)
{
    UpnpCdsResult document(elements.c_str());
    EXPECT_EQ(document.Status(), 0) << elements;
    const UpnpCdsObject* object = document.GetObject(0);
    if (object == nullptr) {
        return -1;
    }
    return create.SetOptionalProperties("DLNA.ORG_AnyContainer", object, &records->object,
                                        withResource ? &records->resource : nullptr);
}

TEST(CdsCreateObjectImpl, ClassesDurationsDatesAndResources)
{
    CdsCreateObjectImpl create(nullptr, nullptr);
    struct Case {
        const char* name;
        std::string elements;
        int rc;
        bool withResource;
    };
    // 712 is the ContentDirectory error for bad metadata. The class has to match exactly, so one
    // below musicTrack is refused. Hours may have one to five digits, minutes need two and stay
    // below 60, and a fraction of two digits is refused where three pass. An empty duration
    // passes.
    const Case cases[] = {
        {"audioItem", Item("object.item.audioItem"), 0, true},
        {"musicTrack", Item("object.item.audioItem.musicTrack"), 0, true},
        {"imageItem", Item("object.item.imageItem"), 0, true},
        {"photo", Item("object.item.imageItem.photo"), 0, true},
        {"videoItem", Item("object.item.videoItem"), 0, true},
        {"movie", Item("object.item.videoItem.movie"), 0, true},
        {"below musicTrack", Item("object.item.audioItem.musicTrack.live"), 712, true},
        {"text item", Item("object.item.textItem"), 712, true},
        {"no class", Item(nullptr), 712, true},
        {"duration with fraction", Item("object.item.audioItem", " duration=\"0:03:25.123\""), 0, true},
        {"five-digit hours", Item("object.item.audioItem", " duration=\"99999:59:59\""), 0, true},
        {"one-digit minutes", Item("object.item.audioItem", " duration=\"0:3:25\""), 712, true},
        {"six-digit hours", Item("object.item.audioItem", " duration=\"100000:00:00\""), 712, true},
        {"two-digit fraction", Item("object.item.audioItem", " duration=\"1:00:00.12\""), 712, true},
        {"minutes 60", Item("object.item.audioItem", " duration=\"1:60:00\""), 712, true},
        {"signed hours", Item("object.item.audioItem", " duration=\"+1:00:00\""), 712, true},
        {"empty duration", Item("object.item.audioItem", " duration=\"\""), 0, true},
        {"valid date", Item("object.item.audioItem", "", "<dc:date>2014-07-03</dc:date>"), 0, true},
        {"bad date", Item("object.item.audioItem", "", "<dc:date>July 2014</dc:date>"), 712, true},
        {"no res but a resource record", Item("object.item.audioItem", "", "", false), 712, true},
        {"no res and no resource record", Item("object.item.audioItem", "", "", false), 0, false},
        {"two res", Item("object.item.audioItem", "", "<res protocolInfo=\"http-get:*:audio/mpeg:*\"></res>"),
         712, true},
    };
    for (const Case& c : cases) {
        // Fresh records for each case: a run that succeeds writes into them, and protocolInfo
        // would enter the next case already rewritten.
        Records records;
        EXPECT_EQ(Check(create, c.elements, &records, c.withResource), c.rc) << c.name;
    }
    // A duration is stored whole; the metadata fields are copied.
    Records records;
    ASSERT_EQ(Check(create,
                    Item("object.item.audioItem.musicTrack", " duration=\"0:03:25.123\" size=\"99\"",
                         "<upnp:artist>A</upnp:artist><upnp:genre>G</upnp:genre>"),
                    &records),
              0);
    EXPECT_STREQ(pirlField(records.resource.m_duration), "0:03:25.123");
    EXPECT_STREQ(pirlField(records.resource.m_size), "99");
    EXPECT_STREQ(pirlField(records.object.m_artist), "A");
    EXPECT_STREQ(pirlField(records.object.m_genre), "G");
    EXPECT_STREQ(pirlField(records.object.m_upnpClass), "object.item.audioItem.musicTrack");
    // A protocolInfo without a content format.
    Records noFormat("http-get:*");
    // The document's res is valid here and the record alone lacks the format field, so the refusal
    // comes from the record.
    EXPECT_EQ(Check(create, Item("object.item.audioItem"), &noFormat), 712);
}

TEST(CdsCreateObjectImpl, ProtocolInfoRewrite)
{
    CdsCreateObjectImpl create(nullptr, nullptr);
    const std::string flags = "DLNA.ORG_FLAGS=00100000000000000000000000000000";
    // The prefix has 24 characters, so 226 letters make 250. Inserting DLNA.ORG_OP=01; would add
    // 15 and give 265, and the expected answer is 712 instead of a shortened value.
    std::string long250 = "http-get:*:audio/mpeg:x=" + std::string(250 - 24, 'a');
    ASSERT_EQ(long250.size(), 250u);
    struct Case {
        std::string in;
        std::string out; // empty: 712
    };
    // With a DLNA.ORG_PN the result is rebuilt from the profile, OP=01 and the flags: CI, PS, foo
    // and the given FLAGS are dropped, and OP=10 becomes OP=01. Without one no flags are added and
    // OP=01 is put in front of what remains, so foo=1 stays behind it while CI=1 and a lone *
    // vanish.
    const Case cases[] = {
        {"http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_CI=1;foo=bar",
         "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;" + flags},
        {"http-get:*:audio/mpeg:*", "http-get:*:audio/mpeg:DLNA.ORG_OP=01;"},
        {"http-get:*:video/"
         "mpeg:DLNA.ORG_PN=MPEG_PS_NTSC;DLNA.ORG_PS=2;DLNA.ORG_FLAGS=81500000000000000000000000000000",
         "http-get:*:video/mpeg:DLNA.ORG_PN=MPEG_PS_NTSC;DLNA.ORG_OP=01;" + flags},
        {"http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=10;DLNA.ORG_CI=0",
         "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;" + flags},
        {"http-get:*:audio/mpeg:foo=1", "http-get:*:audio/mpeg:DLNA.ORG_OP=01;foo=1"},
        {"http-get:*:audio/mpeg:DLNA.ORG_CI=1", "http-get:*:audio/mpeg:DLNA.ORG_OP=01;"},
        {long250, ""},
    };
    for (const Case& c : cases) {
        Records records(c.in.c_str());
        int rc = Check(create, Item("object.item.audioItem"), &records);
        if (c.out.empty()) {
            EXPECT_EQ(rc, 712) << c.in;
        } else {
            EXPECT_EQ(rc, 0) << c.in;
            EXPECT_EQ(pirlField(records.resource.m_protocolInfo), c.out) << c.in;
        }
        EXPECT_LT(strlen(pirlField(records.resource.m_protocolInfo)), sizeof records.resource.m_protocolInfo);
    }
}

TEST(CdsCreateObjectImpl, DigitsAndClasses)
{
    struct Case {
        const char* text;
        int minLength, maxLength;
        long minValue, maxValue;
        bool ok;
    };
    // Length and value are checked separately. 059 has three characters and reads as decimal 59,
    // just within the limit. Empty text passes with a minimum length of 0, null does not. The byte
    // b9 is no ASCII digit and is negative where char is signed. Twenty nines pass the length
    // limit of 30 but exceed a 64-bit long, and must not wrap into the range.
    const Case cases[] = {{"059", 1, 3, 0, 59, true},
                          {"60", 2, 2, 0, 59, false},
                          {"", 0, 2, 0, 9, true},
                          {"1a", 1, 2, 0, 99, false},
                          {"\xb9", 1, 1, 0, 9, false},
                          {nullptr, 0, 1, 0, 9, false},
                          {"99999999999999999999", 1, 30, 0, 99999, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(isDigit(c.text, c.minLength, c.maxLength, c.minValue, c.maxValue), c.ok)
            << (c.text != nullptr ? c.text : "(null)");
    }
    // getParentClass returns an array that the caller has to free with delete[], or null when no
    // dot is left to cut at.
    std::unique_ptr<char[]> parent(CdsCreateObjectImpl::getParentClass("object.item.audioItem"));
    EXPECT_STREQ(parent.get(), "object.item");
    EXPECT_EQ(CdsCreateObjectImpl::getParentClass("object"), nullptr);
    MdbDataRegistObjectImpl record;
    // The two unknown levels x and y are dropped and the accepted class above them is stored.
    // SetOptionalProperties is stricter and answers 712 for a class below musicTrack.
    EXPECT_EQ(CdsCreateObjectImpl::setValidClass("object.item.audioItem.musicTrack.x.y", &record), 0);
    EXPECT_STREQ(pirlField(record.m_upnpClass), "object.item.audioItem.musicTrack");
    // The profile counts only as the value of DLNA.ORG_PN; the bare name in the fourth field is
    // not enough.
    EXPECT_TRUE(CdsCreateObjectImpl::isPnExist("http-get:*:audio/mpeg:DLNA.ORG_PN=MP3", "MP3"));
    EXPECT_FALSE(CdsCreateObjectImpl::isPnExist("http-get:*:audio/mpeg:MP3", "MP3"));
}

TEST(CdsCreateObjectImpl, UploadPaths)
{
    CdsCreateObjectImpl create(nullptr, nullptr);
    // The clock is fixed at 1700000000 seconds and 5 microseconds. The path appends both without
    // padding, hence 1700000000 and 5 read as 17000000005.
    PirlFakeClock clock(PirlFakeClock::kTickClock, 1700000000, 5);
    char first[257];
    char second[257];
    ASSERT_EQ(create.GetUploadingPath("object.item.audioItem.musicTrack", sizeof first, first), 0);
    // Both classes get the letter M, so the microsecond is what keeps the two paths apart.
    clock.AdvanceUs(1);
    ASSERT_EQ(create.GetUploadingPath("object.item.audioItem", sizeof second, second), 0);
    EXPECT_STREQ(first, "/dlna/upload/M17000000005");
    EXPECT_STREQ(second, "/dlna/upload/M17000000006");
    struct Case {
        const char* upnpClass;
        char letter;
    };
    const Case cases[] = {{"object.item.videoItem.movie", 'V'},
                          {"object.item.imageItem", 'I'},
                          {"object.item.textItem", 'C'},
                          {nullptr, 'C'}};
    for (const Case& c : cases) {
        char path[257];
        ASSERT_EQ(create.GetUploadingPath(c.upnpClass, sizeof path, path), 0);
        // The prefix /dlna/upload/ has 13 characters, so index 13 is the class letter.
        EXPECT_EQ(path[13], c.letter) << path;
    }
    char small[8];
    // The path is cut to fit and 0 is still returned: 8 bytes hold the seven characters /dlna/u
    // and the terminator.
    ASSERT_EQ(create.GetUploadingPath("object.item.audioItem", sizeof small, small), 0);
    EXPECT_STREQ(small, "/dlna/u");
}

class PirlCdsCreateObjectJavaTest : public PirlJvmTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PirlJvmTest::SetUp());
        jclass cls = env->FindClass("com/tavo/pirl/dlna/TestCreateObjectHandler");
        ASSERT_NE(cls, nullptr);
        jobject local = env->NewObject(cls, env->GetMethodID(cls, "<init>", "()V"));
        // A local reference is valid only in the thread that made it. handler is also used from a
        // worker thread below, so it has to be global.
        handler = env->NewGlobalRef(local);
        env->DeleteLocalRef(local);
        env->DeleteLocalRef(cls);
        create.reset(new PirlCdsCreateObjectImpl(handler, nullptr, nullptr));
    }
    void TearDown() override
    {
        create.reset();
        env->DeleteGlobalRef(handler);
        EXPECT_FALSE(env->ExceptionCheck());
    }
    void SetBool(const char* name, bool value)
    {
        jclass cls = env->GetObjectClass(handler);
        env->SetBooleanField(handler, env->GetFieldID(cls, name, "Z"), value ? JNI_TRUE : JNI_FALSE);
        env->DeleteLocalRef(cls);
    }
    void SetPath(const std::string& path)
    {
        jclass cls = env->GetObjectClass(handler);
        jstring s = env->NewStringUTF(path.c_str());
        env->SetObjectField(handler, env->GetFieldID(cls, "path", "Ljava/lang/String;"), s);
        env->DeleteLocalRef(s);
        env->DeleteLocalRef(cls);
    }
    std::string Recorded()
    {
        jclass cls = env->GetObjectClass(handler);
        jstring s = static_cast<jstring>(
            env->CallObjectMethod(handler, env->GetMethodID(cls, "recorded", "()Ljava/lang/String;")));
        EXPECT_FALSE(env->ExceptionCheck());
        const char* chars = env->GetStringUTFChars(s, nullptr);
        std::string out = chars;
        env->ReleaseStringUTFChars(s, chars);
        env->DeleteLocalRef(s);
        env->DeleteLocalRef(cls);
        return out;
    }

    jobject handler = nullptr;
    std::unique_ptr<PirlCdsCreateObjectImpl> create;
};

TEST_F(PirlCdsCreateObjectJavaTest, UploadPathsFromJava)
{
    struct Case {
        std::string path;
        int rc;
    };
    // A path must start with a slash and is refused with 2001 for dot segments, also written as
    // %2e, empty segments, a query or fragment mark, a backslash or a control character. The two
    // long ones mark the limit: 256 characters and the terminator fill the 257-byte buffer
    // exactly, 300 do not fit. Non-ASCII UTF-8 passes.
    const Case cases[] = {
        {"/media/a.mp3", 0},
        {"/media/../a", 2001},
        {"..", 2001},
        {"/./x", 2001},
        {"//x", 2001},
        {"/x/", 2001},
        {"/a?b", 2001},
        {"/a#b", 2001},
        {"/%2e/x", 2001},
        {"/a\\b", 2001},
        {"/a\x01z", 2001},
        {"/a\x7f", 2001},
        {"media/a", 2001},
        {"", 2001},
        {"/" + std::string(299, 'a'), 2001},
        {"/" + std::string(255, 'a'), 0},
        {"/\xe6\x97\xa5.mp3", 0},
    };
    for (const Case& c : cases) {
        SetPath(c.path);
        char path[257] = "unchanged";
        EXPECT_EQ(create->GetUploadingPath("object.item.audioItem", sizeof path, path), c.rc) << c.path;
        if (c.rc == 0) {
            EXPECT_EQ(std::string(path), c.path);
        }
        EXPECT_FALSE(env->ExceptionCheck());
    }
    // A Java exception gives the same 2001 as a bad path, and it must not stay pending, as most
    // further JNI calls would then be illegal.
    SetBool("throwPath", true);
    char path[257];
    EXPECT_EQ(create->GetUploadingPath("object.item.audioItem", sizeof path, path), 2001);
    EXPECT_FALSE(env->ExceptionCheck());
    // The calling thread was attached before: it stays attached.
    JNIEnv* again = nullptr;
    // Detaching after the call would break this thread: env and the fixture's further JNI calls
    // depend on the attachment.
    EXPECT_EQ(
        PirlTestJvm::Vm(PIRL_TEST_JAVA_CLASSPATH)->GetEnv(reinterpret_cast<void**>(&again), JNI_VERSION_1_6),
        JNI_OK);
    // A native thread is attached for the call only.
    SetBool("throwPath", false);
    SetPath("/media/b.mp3");
    int rc = -1;
    int afterCall = JNI_OK;
    // The worker is unknown to the VM and cannot use the fixture's env, as a JNIEnv belongs to one
    // thread. GetEnv reports the state without attaching.
    std::thread worker([&] {
        char p[257];
        rc = create->GetUploadingPath("object.item.audioItem", sizeof p, p);
        JNIEnv* e = nullptr;
        afterCall =
            PirlTestJvm::Vm(PIRL_TEST_JAVA_CLASSPATH)->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6);
    });
    worker.join();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(afterCall, JNI_EDETACHED);

    // Without a handler both calls answer 2011, which sets this case apart from the 2001 of a
    // handler that gave no usable path.
    PirlCdsCreateObjectImpl none(nullptr, nullptr, nullptr);
    EXPECT_EQ(none.GetUploadingPath("object.item.audioItem", sizeof path, path), 2011);
    EXPECT_EQ(none.SetMetadataJava("k", "v"), 2011);
}

TEST_F(PirlCdsCreateObjectJavaTest, MetadataToJavaAndItsVerdict)
{
    Records records("http-get:*:audio/mpeg:DLNA.ORG_PN=MP3");
    // The title and import path are set in the record alone. The document's title is T, so the
    // accented one arriving in Java shows that the record is what is sent.
    pirlSetField(records.object.m_title, "T\xc3\xa9");
    pirlSetField(records.object.m_importPath, "/media/a.mp3");
    ASSERT_EQ(Check(*create,
                    Item("object.item.audioItem", " size=\"10\"", "<upnp:artist>it's \"A\"</upnp:artist>"),
                    &records),
              0);
    std::string recorded = Recorded();
    // The order is part of the check: 22 keys from cds_objectID to contentID come first, then 10
    // from protocolInfo on. The indexes used further down, such as 24 for size, count in this
    // list.
    const char* keys[] = {"cds_objectID",
                          "dc_title",
                          "upnp_class",
                          "restricted",
                          "parentID",
                          "registID",
                          "dc_date",
                          "av_dateTime",
                          "dc_creator",
                          "dc_description",
                          "upnp_genre",
                          "upnp_album",
                          "upnp_artist",
                          "upnp_channelName",
                          "upnp_channelNr",
                          "upnp_scheduledStartTime",
                          "upnp_scheduledEndTime",
                          "upnp_originalTrackNumber",
                          "av_mediaClass",
                          "av_containerClass",
                          "arib_objectType",
                          "contentID",
                          "protocolInfo",
                          "importUri",
                          "size",
                          "duration",
                          "bitrate",
                          "nrAudioChannels",
                          "bitsPerSample",
                          "sampleFrequency",
                          "resolution",
                          "ifoFileURI"};
    std::vector<std::string> lines;
    size_t pos = 0;
    // The equals sign in the condition lets a trailing newline produce an empty last line, which
    // the count below then reports.
    while (pos <= recorded.size()) {
        size_t nl = recorded.find('\n', pos);
        lines.push_back(recorded.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
        if (nl == std::string::npos) {
            break;
        }
        pos = nl + 1;
    }
    ASSERT_EQ(lines.size(), sizeof keys / sizeof keys[0]) << recorded;
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].substr(0, lines[i].find('=')), keys[i]);
    }
    EXPECT_EQ(lines[1], "dc_title=T\xc3\xa9");
    EXPECT_EQ(lines[5], "registID=/media/a.mp3");
    EXPECT_EQ(lines[12], "upnp_artist=it's \"A\"");
    EXPECT_EQ(lines[0], "cds_objectID="); // empty values too
    EXPECT_EQ(lines[24], "size=10");

    struct Case {
        const char* name;
        const char* field;
        bool value;
        int rc;
    };
    // A throwing setMetadata does not change the result, but isSupproted has to return true: false
    // and an exception both give 712.
    const Case cases[] = {
        {"setMetadata throws: its result is not used", "throwMetadata", true, 0},
        {"isSupproted false", "supported", false, 712},
        {"isSupproted throws", "throwSupported", true, 712},
    };
    for (const Case& c : cases) {
        SetBool(c.field, c.value);
        Records r;
        EXPECT_EQ(Check(*create, Item("object.item.audioItem"), &r), c.rc) << c.name;
        EXPECT_FALSE(env->ExceptionCheck()) << c.name;
        // Sets the flag back, so each case differs from the default in one field and the check
        // after the loop meets a handler that accepts.
        SetBool(c.field, !c.value);
    }
    // The native checks come first.
    Records r;
    EXPECT_EQ(Check(*create, Item("object.item.textItem"), &r), 712);
}

TEST_F(PirlCdsCreateObjectJavaTest, FactoryHolder)
{
    // The holder is static and shared by the process, so this relies on earlier tests having
    // removed their factory.
    EXPECT_EQ(PirlCdsActionFactoryCallback::getCallback(env), nullptr);
    EXPECT_EQ(PirlCdsActionFactoryCallback::removeCallback(env), 10);
    // handler is no action factory and is still accepted, as its class is not checked at this
    // point. A second add and a remove with nothing held both answer 10.
    EXPECT_EQ(PirlCdsActionFactoryCallback::addCallback(env, handler), 0);
    EXPECT_EQ(PirlCdsActionFactoryCallback::addCallback(env, handler), 10);
    jobject local = PirlCdsActionFactoryCallback::getCallback(env);
    ASSERT_NE(local, nullptr);
    // Two references to one object may have different values, so identity is asked of the VM.
    // getCallback returns a local reference that the caller deletes.
    EXPECT_TRUE(env->IsSameObject(local, handler));
    env->DeleteLocalRef(local);
    EXPECT_EQ(PirlCdsActionFactoryCallback::removeCallback(env), 0);
    EXPECT_EQ(PirlCdsActionFactoryCallback::getCallback(env), nullptr);
}

} // namespace
