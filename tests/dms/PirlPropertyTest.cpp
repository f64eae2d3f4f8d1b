// The property source in a real VM (-Xcheck:jni): registration, and the attach state of the
// calling thread around a lookup.
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "PirlAndroidLogCapture.h"
#include "PirlJniLoad.h"
#include "PirlProperty.h"
#include "PirlTestJvm.h"
#include "PirlTestJvmLoaded.h"

namespace
{

// Registers a Java object as the process-wide property source and reads values back through
// PirlProperty::get from threads in different attach states. SetUp creates the object inside a
// local frame, and TearDown unregisters it before that frame is popped, so that no test inherits a
// source.
class PirlPropertyTest : public PirlJvmTest
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PirlJvmTest::SetUp());
        ASSERT_EQ(env->PushLocalFrame(16), 0);
        jclass cls = env->FindClass("com/tavo/pirl/dlna/TestPropertySource");
        source = env->NewObject(cls, env->GetMethodID(cls, "<init>", "()V"));
    }
    void TearDown() override
    {
        // The result is ignored because a test may end with nothing registered, which gives 10.
        PirlProperty::removeCallback(env);
        EXPECT_FALSE(env->ExceptionCheck());
        env->PopLocalFrame(nullptr);
    }
    static std::string Get(const char* key)
    {
        // The caller owns the returned array and must free it with delete[]. Null gets its own
        // marker, so that it differs from an empty value.
        std::unique_ptr<char[]> text(PirlProperty::get(key));
        return text ? text.get() : "<null>";
    }
    jobject source = nullptr;
};

TEST_F(PirlPropertyTest, Registration)
{
    PirlAndroidLogCapture log;
    // Has to come before the first addCallback, while no source is set.
    EXPECT_EQ(Get("a"), "<null>");
    EXPECT_TRUE(log.Contains("<PirlProperty> Target class is not set"));
    EXPECT_EQ(PirlProperty::addCallback(env, nullptr), 9);
    EXPECT_EQ(PirlProperty::removeCallback(env), 10);
    EXPECT_EQ(PirlProperty::addCallback(env, source), 0);
    // A second registration is refused with 10 and doesn't replace the first.
    EXPECT_EQ(PirlProperty::addCallback(env, source), 10);
    EXPECT_EQ(Get("a"), "value of a");
    EXPECT_EQ(Get("missing"), "<null>");
    EXPECT_TRUE(log.Contains("returned null"));
    EXPECT_TRUE(log.Contains("PirlProperty::addCallback"));
}

TEST_F(PirlPropertyTest, NativeThreadIsAttachedForTheCallOnly)
{
    ASSERT_EQ(PirlProperty::addCallback(env, source), 0);
    std::thread native([] {
        JNIEnv* e = nullptr;
        EXPECT_EQ(gVM->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6), JNI_EDETACHED);
        // The key ends in a four-byte UTF-8 character, which JNI's modified UTF-8 encodes
        // differently, so the round trip also checks the conversion both ways.
        EXPECT_EQ(Get("k\xF0\x9F\x8E\xB5"), "value of k\xF0\x9F\x8E\xB5");
        EXPECT_EQ(gVM->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6), JNI_EDETACHED);
    });
    native.join();
    std::thread java([] {
        JNIEnv* e = nullptr;
        ASSERT_EQ(gVM->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr), JNI_OK);
        EXPECT_EQ(Get("k"), "value of k");
        // A lookup must not detach a thread that was attached before it.
        EXPECT_EQ(gVM->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6), JNI_OK);
        gVM->DetachCurrentThread();
    });
    java.join();
}

} // namespace
