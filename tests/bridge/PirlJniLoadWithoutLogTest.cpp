// Loading into an app without the Log class: the library loads with its log switch off.
#include <gtest/gtest.h>

#include "PirlJniLoad.h"
#include "PirlTestJvm.h"

TEST(PirlJniLoadWithoutLogTest, LoadsWithTheSwitchOff)
{
    JavaVM* vm = PirlTestJvm::Vm(PIRL_TEST_JAVA_NOLOG_CLASSPATH);
    ASSERT_NE(vm, nullptr);
    EXPECT_EQ(JNI_OnLoad(vm, nullptr), JNI_VERSION_1_2);
    EXPECT_EQ(gLogEnabled, 0);
    JNIEnv* env = PirlTestJvm::Env(PIRL_TEST_JAVA_NOLOG_CLASSPATH);
    EXPECT_FALSE(env->ExceptionCheck());
}
