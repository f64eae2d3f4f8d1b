// The GENA pump against an app whose PirlGenaEvent lacks the values field: the event cannot
// be built, so the observer is called with null, the pump returns 0 and nothing is left
// pending; the next event goes the same way. In a private namespace (the start opens the
// discovery sockets).
#include <gtest/gtest.h>

#include "PirlBridge.h"
#include "PirlJniLoad.h"
#include "PirlTestJvm.h"
#include "PirlVethPeer.h"
#include "UpnpGenaEvent.h"

extern "C" {
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaStart(JNIEnv*, jclass, jobject, jint);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaStop(JNIEnv*, jclass);
jint Java_com_tavo_pirl_dlna_DlnaJni_dlnaNotifyGenaEvents(JNIEnv*, jclass, jobject);
}

namespace
{

TEST(DlnaJniGenaIncompleteEventNetTest, ObserverGetsNullAndNothingIsPending)
{
    PIRL_REQUIRE_PRIVATE_NETNS();
    JavaVM* vm = PirlTestJvm::Vm(PIRL_TEST_JAVA_NOGENAVALUE_CLASSPATH);
    ASSERT_NE(vm, nullptr);
    ASSERT_EQ(JNI_OnLoad(vm, nullptr), JNI_VERSION_1_2);
    JNIEnv* env = PirlTestJvm::Env(PIRL_TEST_JAVA_NOGENAVALUE_CLASSPATH);
    ASSERT_NE(env, nullptr);
    jclass cls = env->FindClass("com/tavo/pirl/dlna/RecordingGenaObserver");
    ASSERT_NE(cls, nullptr);
    jobject observer = env->NewObject(cls, env->GetMethodID(cls, "<init>", "()V"));
    jmethodID size = env->GetMethodID(cls, "size", "()I");
    jmethodID get = env->GetMethodID(cls, "get", "(I)Lcom/tavo/pirl/dlna/PirlGenaEvent;");

    ASSERT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaStart(env, nullptr, nullptr, 2), 0);
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaNotifyGenaEvents(env, nullptr, observer),
              -1); // the start's post
    char name[] = "Volume";
    char value[] = "7";
    UpnpArgument variable{name, value};
    const UpnpGenaEvent events[] = {{&variable, 1, 0}, {nullptr, 0, 1}};
    for (const UpnpGenaEvent& event : events) {
        PirlBridge().genaListener.EventOccured("uuid:incomplete", event);
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaNotifyGenaEvents(env, nullptr, observer), 0);
        EXPECT_FALSE(env->ExceptionCheck());
        EXPECT_EQ(env->CallIntMethod(observer, size), i + 1);
        ASSERT_FALSE(env->ExceptionCheck());
        jobject got = env->CallObjectMethod(observer, get, i);
        ASSERT_FALSE(env->ExceptionCheck());
        EXPECT_EQ(got, nullptr);
    }
    EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaStop(nullptr, nullptr), 0);
    EXPECT_FALSE(env->ExceptionCheck());
}

} // namespace
