// Loading into an app whose Log.DEBUG is false: the log switch stays off, nothing pending.
#include <gtest/gtest.h>

#include "PirlJniLoad.h"
#include "PirlTestJvm.h"

TEST(PirlJniLoadLogOffTest, LoadsWithTheSwitchOff)
{
    JavaVM* vm = PirlTestJvm::Vm(PIRL_TEST_JAVA_LOGOFF_CLASSPATH);
    ASSERT_NE(vm, nullptr);
    EXPECT_EQ(JNI_OnLoad(vm, nullptr), JNI_VERSION_1_2);
    EXPECT_EQ(gLogEnabled, 0);
    JNIEnv* env = PirlTestJvm::Env(PIRL_TEST_JAVA_LOGOFF_CLASSPATH);
    EXPECT_FALSE(env->ExceptionCheck());
}
