// The media server's configuration read from a Java specification object in a real VM
// (-Xcheck:jni): the keys in their order, the failure values, and getters that answer null or
// throw.
#include <string.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "PirlAndroidLogCapture.h"
#include "PirlDmsDeviceSpec.h"
#include "PirlJniLoad.h"
#include "PirlJniUtil.h"
#include "PirlTestJvm.h"
#include "PirlTestJvmLoaded.h"

namespace
{

// Runs PirlDmsDeviceSpec against a TestDeviceSpec object that SetUp creates and fills from the
// Keys() table. A test may first change entries with Put, then registers the object with
// AddJObject and constructs a PirlDmsDeviceSpec. That order matters, because the constructor does
// the reading and the getters afterwards return what it kept. The registration is static and
// shared by the whole process, so TearDown removes it before the next test. AskedKeys brings back
// the key names the Java object noted, to compare with the table.
class PirlDmsDeviceSpecTest : public PirlJvmTest
{
  protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp only returns from that function; the wrapper also
        // stops this one, so env is not used without a running VM.
        ASSERT_NO_FATAL_FAILURE(PirlJvmTest::SetUp());
        // Local references made by the test body live in this frame and are released together by
        // PopLocalFrame in TearDown.
        ASSERT_EQ(env->PushLocalFrame(64), 0);
        jclass cls = env->FindClass("com/tavo/pirl/dlna/TestDeviceSpec");
        spec = env->NewObject(cls, env->GetMethodID(cls, "<init>", "()V"));
        ASSERT_NE(spec, nullptr);
        for (const Key& k : Keys()) {
            Put(k.key, k.kind, k.value);
        }
    }
    void TearDown() override
    {
        // The result is not checked, because a test may have registered nothing or already removed
        // the object, and the call then returns 10.
        PirlDmsDeviceSpec::RemoveJObject(env);
        EXPECT_FALSE(env->ExceptionCheck());
        env->PopLocalFrame(nullptr);
    }

    struct Key {
        const char* key;
        char kind; // 's' text, 'i' int, 'b' bool
        const char* value;
    };
    // The order of the rows is part of the expectation: ReadsEveryKeyOnceInOrder joins the keys in
    // this order and compares them with what was asked. A new key belongs at the position where
    // the constructor reads it.
    static const std::vector<Key>& Keys()
    {
        static const std::vector<Key> keys = {
            {"os_name", 's', "Linux"},
            {"os_version", 's', "6.1"},
            {"product_name", 's', "Media \xF0\x9F\x8E\xB5 Box"},
            {"product_version", 's', "1.0"},
            {"product_company", 's', "Example"},
            {"document_root", 's', "/srv/doc"},
            {"description_url", 's', "/description.xml"},
            {"port_number", 'i', "50001"},
            {"default_friendly_name", 's', "Living room"},
            {"default_udn_format", 's', "uuid:%s"},
            {"default_nwif", 's', "eth0,wlan0"},
            {"default_reg_mode_auto", 'b', "1"},
            {"allowed_list_max", 'i', "20"},
            {"denied_list_max", 'i', "21"},
            {"pending_list_max", 'i', "22"},
            {"xav_av", 's', "1.0"},
            {"xav_hn", 's', "host"},
            {"xav_cn", 's', "Company"},
            {"xav_mn", 's', "Model"},
            {"xav_mv", 's', "2.0"},
            {"xav_pa", 's', "unit"},
            {"xav_pl", 's', "dW5pdA=="},
            {"streaming_port_number", 'i', "50002"},
            {"dtcp1_port_number", 'i', "50003"},
            {"dtcp_support", 'b', "1"},
            {"contents_root", 's', "/srv/media"},
            {"cds_result_max", 'i', "50"},
        };
        return keys;
    }
    // Boxes the text as the Java type named by kind and hands it to the object's put method:
    // "50001" with 'i' becomes an Integer, "1" with 'b' becomes Boolean true. A null value is
    // allowed for 's' only, where it stores a Java null; the other kinds read through the pointer.
    void Put(const char* key, char kind, const char* value)
    {
        // Every call makes three or four local references. SetUp makes 27 calls, at least 81
        // references, which would exceed the 64 of the outer frame if they were not released here.
        ASSERT_EQ(env->PushLocalFrame(8), 0);
        jclass cls = env->GetObjectClass(spec);
        jmethodID put = env->GetMethodID(cls, "put", "(Ljava/lang/String;Ljava/lang/Object;)V");
        jobject boxed = nullptr;
        if (kind == 's') {
            // JNI's NewStringUTF expects modified UTF-8, which has no four-byte sequences, so
            // values such as the product name need this helper. The keys below are plain ASCII and
            // can use NewStringUTF.
            boxed = value != nullptr ? NewStringUTF8s(env, value, 0) : nullptr;
        } else if (kind == 'i') {
            jclass c = env->FindClass("java/lang/Integer");
            boxed = env->CallStaticObjectMethod(
                c, env->GetStaticMethodID(c, "valueOf", "(I)Ljava/lang/Integer;"), atoi(value));
            // Checked before the next JNI call, since -Xcheck:jni warns about calls made after a
            // Java call without a check for exceptions.
            EXPECT_FALSE(env->ExceptionCheck());
        } else {
            jclass c = env->FindClass("java/lang/Boolean");
            boxed = env->CallStaticObjectMethod(
                c, env->GetStaticMethodID(c, "valueOf", "(Z)Ljava/lang/Boolean;"), value[0] == '1');
            EXPECT_FALSE(env->ExceptionCheck());
        }
        env->CallVoidMethod(spec, put, env->NewStringUTF(key), boxed);
        EXPECT_FALSE(env->ExceptionCheck());
        env->PopLocalFrame(nullptr);
    }
    // Returns the names as one comma-separated text, copied into a std::string before the JNI
    // characters are released.
    std::string AskedKeys()
    {
        jclass cls = env->GetObjectClass(spec);
        jstring s = static_cast<jstring>(
            env->CallObjectMethod(spec, env->GetMethodID(cls, "askedKeys", "()Ljava/lang/String;")));
        EXPECT_FALSE(env->ExceptionCheck());
        const char* chars = env->GetStringUTFChars(s, nullptr);
        std::string text(chars);
        env->ReleaseStringUTFChars(s, chars);
        return text;
    }

    // A local reference from the frame pushed in SetUp, valid until TearDown pops that frame.
    jobject spec = nullptr;
};

TEST_F(PirlDmsDeviceSpecTest, ReadsEveryKeyOnceInOrder)
{
    ASSERT_EQ(PirlDmsDeviceSpec::AddJObject(env, spec), 0);
    PirlDmsDeviceSpec config(nullptr);
    std::string expected;
    for (const Key& k : Keys()) {
        expected += (expected.empty() ? "" : ",") + std::string(k.key);
    }
    // One comparison of the joined text covers a missing, an extra and a misplaced key at once.
    EXPECT_EQ(AskedKeys(), expected);
    EXPECT_STREQ(config.GetOsName(), "Linux");
    EXPECT_STREQ(config.GetProductName(), "Media \xF0\x9F\x8E\xB5 Box"); // one 4-byte sequence
    EXPECT_STREQ(config.GetDocumentRoot(), "/srv/doc");
    EXPECT_EQ(config.GetPortNumber(), 50001);
    EXPECT_STREQ(config.GetDefaultNwIf(), "eth0,wlan0");
    EXPECT_TRUE(config.GetDefaultRegModeAuto());
    EXPECT_EQ(config.GetPendingListMax(), 22);
    const PometDeviceInformation* pomet = config.GetPometInfo();
    EXPECT_STREQ(pomet->av, "1.0");
    EXPECT_STREQ(pomet->mv, "2.0");
    EXPECT_STREQ(pomet->pl, "dW5pdA==");
    EXPECT_EQ(config.GetStreamingPortNumber(), 50002);
    EXPECT_EQ(config.GetDtcp1PortNumber(), 50003);
    EXPECT_TRUE(config.GetDtcpSupport());
    EXPECT_STREQ(config.GetContentsRoot(), "/srv/media");
    EXPECT_EQ(config.GetCdsResultMaxNumber(), 50);

    // A second registration keeps the first object; the values were read once.
    jclass cls = env->GetObjectClass(spec);
    jobject other = env->NewObject(cls, env->GetMethodID(cls, "<init>", "()V"));
    // The refused object was given no values by this test, so reading 50001 on the next line means
    // the first one is still registered.
    EXPECT_EQ(PirlDmsDeviceSpec::AddJObject(env, other), 10);
    EXPECT_EQ(PirlDmsDeviceSpec::GetIntegerValue(env, "port_number"), 50001);
    EXPECT_EQ(PirlDmsDeviceSpec::RemoveJObject(env), 0);
    EXPECT_EQ(PirlDmsDeviceSpec::RemoveJObject(env), 10);
    // The object is gone from the registration by now, so the value comes from config itself.
    EXPECT_EQ(config.GetPortNumber(), 50001);
    config.Finalize();
    EXPECT_EQ(config.GetOsName(), nullptr);
    EXPECT_EQ(config.GetPometInfo()->av, nullptr);
}

TEST_F(PirlDmsDeviceSpecTest, WithoutObjectEveryKeyKeepsItsFailureValue)
{
    int saved = gLogEnabled;
    gLogEnabled = 0; // the line is written whatever the switch says
    // The capture has to exist before the constructor runs, because the constructor is what writes
    // the expected line.
    PirlAndroidLogCapture log;
    PirlDmsDeviceSpec config(nullptr);
    gLogEnabled = saved;
    EXPECT_TRUE(log.Contains("s_jPirlDmsDeviceSpec is null."));
    EXPECT_EQ(config.GetOsName(), nullptr);
    EXPECT_EQ(config.GetDefaultUdnFormat(), nullptr);
    EXPECT_EQ(config.GetContentsRoot(), nullptr);
    EXPECT_EQ(config.GetPometInfo()->av, nullptr);
    EXPECT_EQ(config.GetPometInfo()->pl, nullptr);
    // SetUp made a spec object but nothing registered it, so texts stay null, numbers are -1 and
    // flags are false.
    EXPECT_EQ(config.GetPortNumber(), -1);
    EXPECT_EQ(config.GetAllowedListMax(), -1);
    EXPECT_EQ(config.GetStreamingPortNumber(), -1);
    EXPECT_EQ(config.GetCdsResultMaxNumber(), -1);
    EXPECT_FALSE(config.GetDtcpSupport());
    EXPECT_FALSE(config.GetDefaultRegModeAuto());
    EXPECT_EQ(PirlDmsDeviceSpec::GetStringValue(env, "os_name"), nullptr);
}

TEST_F(PirlDmsDeviceSpecTest, NullAndThrowingGettersLeaveTheirKeysOnly)
{
    Put("default_udn_format", 's', nullptr);
    Put("os_version", 's', "6.1\xC3\xA9"); // é
    // throwFor holds the key for which the Java object throws when it is asked.
    jfieldID throwFor = env->GetFieldID(env->GetObjectClass(spec), "throwFor", "Ljava/lang/String;");
    env->SetObjectField(spec, throwFor, env->NewStringUTF("dtcp_support"));
    ASSERT_EQ(PirlDmsDeviceSpec::AddJObject(env, spec), 0);
    PirlDmsDeviceSpec config(nullptr);
    // The constructor must have cleared the Java exception itself; one left pending would make
    // most further JNI calls invalid.
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(config.GetDefaultUdnFormat(), nullptr);
    EXPECT_STREQ(config.GetOsVersion(), "6.1\xC3\xA9");
    EXPECT_STREQ(config.GetDefaultNwIf(), "eth0,wlan0");
    // SetUp stored true for this key, so false here is the failure value and not the stored one.
    EXPECT_FALSE(config.GetDtcpSupport());
    EXPECT_STREQ(config.GetContentsRoot(), "/srv/media"); // read after the throw
    EXPECT_EQ(config.GetCdsResultMaxNumber(), 50);
    // An object is registered at this point, which answers 10 for a second one, so 9 means null is
    // reported ahead of that.
    EXPECT_EQ(PirlDmsDeviceSpec::AddJObject(env, nullptr), 9);
}

} // namespace
