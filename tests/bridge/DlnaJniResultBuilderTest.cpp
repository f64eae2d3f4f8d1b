// The shared Java result builders against a real VM: fields and setters filled from native
// values, device text decoded as standard UTF-8, empty lists as empty arrays.
#include <string>

#include <gtest/gtest.h>

#include "DlnaJniResultBuilder.h"
#include "PirlJniUtil.h"
#include "PirlTestJvmLoaded.h"

namespace
{

// Passes native values to the shared result builders and reads the finished Java objects back,
// through their fields or their getters. SetUp loads the library on the test VM before it takes
// the environment, then opens a local frame that holds the references the helpers leave behind.
// TearDown fails a test that ends with a Java exception pending, so a builder that returns null
// must also leave none. Utf8 and Texts turn null strings and null arrays into marker texts, which
// keeps them distinct from empty ones.
class DlnaJniResultBuilderTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A fatal failure inside a called function only leaves that function; the wrapper makes
        // SetUp stop as well.
        ASSERT_NO_FATAL_FAILURE(PirlLoadOnTestJvm());
        m_env = PirlTestJvm::Env(PIRL_TEST_JAVA_CLASSPATH);
        ASSERT_NE(m_env, nullptr);
        ASSERT_EQ(m_env->PushLocalFrame(64), 0);
    }
    void TearDown() override
    {
        EXPECT_FALSE(m_env->ExceptionCheck());
        m_env->PopLocalFrame(nullptr);
    }
    std::string Utf8(jstring s)
    {
        if (s == nullptr) {
            return "<null>";
        }
        // These bytes are modified UTF-8, where an embedded NUL is written as C0 80, so building
        // the string up to the terminator does not cut it short.
        const char* chars = m_env->GetStringUTFChars(s, nullptr);
        std::string text(chars);
        m_env->ReleaseStringUTFChars(s, chars);
        return text;
    }
    // The elements of the String[] field, as modified UTF-8.
    std::vector<std::string> Texts(jobject obj, const char* field)
    {
        jclass cls = m_env->GetObjectClass(obj);
        jfieldID fid = m_env->GetFieldID(cls, field, "[Ljava/lang/String;");
        auto array = static_cast<jobjectArray>(m_env->GetObjectField(obj, fid));
        std::vector<std::string> out;
        if (array == nullptr) {
            // An empty result would look the same as an empty array, and a check for emptiness
            // would then pass on a null field.
            out.push_back("<no array>");
            return out;
        }
        for (jsize i = 0; i < m_env->GetArrayLength(array); ++i) {
            auto element = static_cast<jstring>(m_env->GetObjectArrayElement(array, i));
            EXPECT_FALSE(m_env->ExceptionCheck());
            out.push_back(Utf8(element));
        }
        return out;
    }
    int CallInt(jobject obj, const char* getter)
    {
        jclass cls = m_env->GetObjectClass(obj);
        jint value = m_env->CallIntMethod(obj, m_env->GetMethodID(cls, getter, "()I"));
        EXPECT_FALSE(m_env->ExceptionCheck());
        return value;
    }
    JNIEnv* m_env = nullptr;
};

TEST_F(DlnaJniResultBuilderTest, ProtocolInfoListsKeepOrderAndDecodeDeviceText)
{
    // The last four bytes, F0 9F 98 80, are U+1F600, in UTF-16 the pair D83D DE00, which reads
    // back as ED A0 BD and ED B8 80.
    const char* sources[] = {"http-get:*:audio/mpeg:*",
                             "http-get:*:video/mp4:DLNA.ORG_PN=AVC\xF0\x9F\x98\x80"};
    // C3 opens a two-byte sequence but the bracket cannot continue it, so C3 alone becomes U+FFFD
    // (EF BF BD) and the bracket survives. The null entry counts among the three and stays a null
    // element in its place.
    const char* sinks[] = {"http-get:*:image/jpeg:*", "bad\xC3(", nullptr};
    jobject info = dlnaCreateProtocolInfo(m_env, 2, sources, 3, sinks);
    ASSERT_NE(info, nullptr);
    // Modified UTF-8 writes the emoji as a surrogate pair of 3-byte sequences.
    EXPECT_EQ(Texts(info, "mSource"),
              (std::vector<std::string>{"http-get:*:audio/mpeg:*", "http-get:*:video/mp4:DLNA.ORG_PN=AVC"
                                                                   "\xED\xA0\xBD\xED\xB8\x80"}));
    EXPECT_EQ(Texts(info, "mSink"),
              (std::vector<std::string>{"http-get:*:image/jpeg:*", "bad\xEF\xBF\xBD(", "<null>"}));
}

TEST_F(DlnaJniResultBuilderTest, ProtocolInfoWithoutEntriesHasEmptyArrays)
{
    const char* sinks[] = {"http-get:*:*:*"};
    jobject info = dlnaCreateProtocolInfo(m_env, 0, nullptr, 1, sinks);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(Texts(info, "mSource").empty());
    EXPECT_EQ(Texts(info, "mSink"), std::vector<std::string>{"http-get:*:*:*"});
    // A null list is accepted only with a count of 0, as above; a negative count, or a positive
    // one without a list, yields no object.
    EXPECT_EQ(dlnaCreateProtocolInfo(m_env, -1, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(dlnaCreateProtocolInfo(m_env, 1, nullptr, 0, nullptr), nullptr);
}

TEST_F(DlnaJniResultBuilderTest, BrowseResultSettersGetTheirOwnValues)
{
    // 10, 25 and 7 all differ, so two setters receiving each other's value would show up in the
    // getters.
    jobject result = dlnaNewBrowseResult(m_env, 0, 10, 25, 7);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(CallInt(result, "getResult"), 0);
    EXPECT_EQ(CallInt(result, "getNumberReturned"), 10);
    EXPECT_EQ(CallInt(result, "getTotalMatches"), 25);
    EXPECT_EQ(CallInt(result, "getUpdateID"), 7);
}

TEST_F(DlnaJniResultBuilderTest, CreateObjectResultHoldsBothTexts)
{
    jstring id = m_env->NewStringUTF("42");
    jstring didl = m_env->NewStringUTF("<DIDL-Lite/>");
    // The texts are already Java strings here, so no decoding is involved; the checks read the two
    // fields directly and would notice the arguments being swapped.
    jobject result = NewCreateObjectResult(m_env, id, didl);
    ASSERT_NE(result, nullptr);
    jclass cls = m_env->GetObjectClass(result);
    EXPECT_EQ(Utf8(static_cast<jstring>(
                  m_env->GetObjectField(result, m_env->GetFieldID(cls, "mObjectId", "Ljava/lang/String;")))),
              "42");
    EXPECT_EQ(Utf8(static_cast<jstring>(
                  m_env->GetObjectField(result, m_env->GetFieldID(cls, "mResult", "Ljava/lang/String;")))),
              "<DIDL-Lite/>");
}

} // namespace
