// The load hook: remembers the VM, reads the Java log switch and binds the natives of
// DlnaUploadJni. Every other native is found by the VM through its exported JNI name.
#include "PirlJniLoad.h"

#include "DlnaUploadJni.h"
#include "PirlJniCompat.h"
#include "PirlJniLog.h"
#include "PirlJniUtil.h"

// JNI_OnLoad stores the VM here first, then runs ReadLogSwitch and last the registration. A failed
// log lookup is swallowed and leaves logging off, while a failed registration makes JNI_OnLoad
// return -1, which the VM treats as a failed library load. Other natives read both globals later
// without a lock, relying on their being set only during the load.
JavaVM* gVM = nullptr;
int gLogEnabled = 0;

namespace
{

const char* const UPLOAD_CLASS = "com/tavo/pirl/dlna/DlnaUploadJni";

void ReadLogSwitch(JNIEnv* env)
{
    PirlLocalRef<jclass> cls(env, env->FindClass("com/tavo/pirl/dlna/Log"));
    if (!cls) {
        PirlJniUtil::ClearException(env); // an app without the class logs nothing
        return;
    }
    // Only a static field of the primitive type boolean matches; an instance field or a
    // java.lang.Boolean raises NoSuchFieldError, which is cleared, and the switch stays 0.
    jfieldID debug = env->GetStaticFieldID(cls.get(), "DEBUG", "Z");
    if (debug == nullptr) {
        PirlJniUtil::ClearException(env);
        return;
    }
    if (env->GetStaticBooleanField(cls.get(), debug) != JNI_FALSE) {
        gLogEnabled = 1;
    }
}

} // namespace

int register_com_tavo_dlna_pirl_DlnaUploadJni(JNIEnv* env)
{
    // The VM pairs a native by name and exact signature, so a changed parameter or return type on
    // the Java side must be changed here as well, or RegisterNatives fails and the library does
    // not load.
    static const JNINativeMethod methods[] = {
        {PirlJniText("native_createObject"),
         PirlJniText("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)"
                     "Lcom/tavo/pirl/dlna/CreateObjectResult;"),
         reinterpret_cast<void*>(DlnaUploadJni_native_createObject)},
        {PirlJniText("native_updateObject"),
         PirlJniText("(Ljava/lang/String;Ljava/lang/String;Lcom/tavo/pirl/dlna/UpdateTagValue;"
                     "Lcom/tavo/pirl/dlna/UpdateTagValue;)V"),
         reinterpret_cast<void*>(DlnaUploadJni_native_updateObject)},
        {PirlJniText("native_destroyObject"), PirlJniText("(Ljava/lang/String;Ljava/lang/String;)V"),
         reinterpret_cast<void*>(DlnaUploadJni_native_destroyObject)},
    };
    PIRL_JNI_LOG(ANDROID_LOG_INFO, "Registering DlnaUploadJni...");
    PirlLocalRef<jclass> cls(env, env->FindClass(UPLOAD_CLASS));
    if (!cls) {
        // The failed lookup leaves a Java exception pending; it is cleared so that the failure
        // reaches JNI_OnLoad only as -1.
        PirlJniUtil::ClearException(env);
        PIRL_JNI_LOG(ANDROID_LOG_ERROR, "Can't find class %s\n", UPLOAD_CLASS);
        return -1;
    }
    if (env->RegisterNatives(cls.get(), methods, sizeof(methods) / sizeof(methods[0])) != 0) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_LOG(ANDROID_LOG_ERROR, "Failed registering methods for %s\n", UPLOAD_CLASS);
        return -1;
    }
    return 0;
}

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/)
{
    JNIEnv* env = nullptr;
    if (vm == nullptr || vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_2) != JNI_OK) {
        return -1;
    }
    gVM = vm;
    ReadLogSwitch(env);
    if (register_com_tavo_dlna_pirl_DlnaUploadJni(env) < 0) {
        return -1;
    }
    return JNI_VERSION_1_2;
}
