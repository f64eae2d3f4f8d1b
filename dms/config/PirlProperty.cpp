// The property source's call.
#include "PirlProperty.h"

#include "PirlJavaObjectHolder.h"
#include "PirlJniLog.h"
#include "PirlJniUtil.h"

namespace
{

// Looks up text properties by calling the `get` method of one registered Java object. A single
// process-wide holder, built on first use, keeps that object: addCallback and removeCallback set
// and clear it, and each lookup takes a local reference from it. The public get obtains a JNIEnv
// for the current thread, runs the file-local Get with it and detaches the thread only if it was
// attached for this call. A missing object, a Java exception, a null result or a failed conversion
// ends as null.
PirlJavaObjectHolder& s_PropertyCallback()
{
    static PirlJavaObjectHolder holder;
    return holder;
}

char* Get(JNIEnv* env, const char* key)
{
    // Bounds the local references made below, which would otherwise pile up on a thread that stays
    // attached and calls this often.
    PirlLocalFrame frame(env, 8);
    if (!frame.ok()) {
        return nullptr;
    }
    // The local reference keeps the object alive during the call even if removeCallback runs
    // meanwhile. Null here also covers a removal after the caller tested IsSet.
    jobject target = s_PropertyCallback().NewLocalRef(env);
    if (target == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "<PirlProperty> Target class is not set\n");
        return nullptr;
    }
    jclass cls = env->GetObjectClass(target);
    if (cls == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "<PirlProperty> Unknwon Error: class not found\n");
        return nullptr;
    }
    jmethodID method = env->GetMethodID(cls, "get", "(Ljava/lang/String;)Ljava/lang/String;");
    // A class without a matching String get(String) leaves a Java exception pending, which must be
    // cleared before further JNI calls.
    if (method == nullptr) {
        PirlJniUtil::ClearException(env);
        return nullptr;
    }
    jstring jkey = PirlJniUtil::NewJStringUTF8s(env, key);
    if (jkey == nullptr) {
        PirlJniUtil::ClearException(env);
        return nullptr;
    }
    jstring value = static_cast<jstring>(env->CallObjectMethod(target, method, jkey));
    // ClearException stands first so that it runs after each call; value is looked at only when
    // nothing was thrown.
    if (PirlJniUtil::ClearException(env) || value == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "<PirlProperty> Unknwon Error: %s returned null\n", "get");
        return nullptr;
    }
    char* text = nullptr;
    if (PirlJniUtil::NewCString(env, value, &text) != PIRL_ERR_NONE) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "<PirlProperty> Unknwon Error: failed to create cstring");
        return nullptr;
    }
    return text;
}

} // namespace

int PirlProperty::addCallback(JNIEnv* env, jobject obj)
{
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "PirlProperty::addCallback");
    return s_PropertyCallback().Set(env, obj);
}

int PirlProperty::removeCallback(JNIEnv* env)
{
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "PirlProperty::removeCallback");
    return s_PropertyCallback().Clear(env);
}

char* PirlProperty::get(const char* key)
{
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "PirlProperty::get: %s \n", key != nullptr ? key : "(null)");
    if (!s_PropertyCallback().IsSet()) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "<PirlProperty> Target class is not set\n");
        return nullptr;
    }
    JavaVM* vm = PirlJniUtil::GetVM();
    if (vm == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "<PirlProperty> Unknwon Error: couldn't get JavaVM\n");
        return nullptr;
    }
    int attached = 0;
    JNIEnv* env = PirlJniUtil::GetJNIEnv(vm, &attached);
    if (env == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "<PirlProperty> Unknwon Error: couldn't get JNIEnv\n");
        return nullptr;
    }
    char* text = Get(env, key);
    // text is a plain C string by now and needs no env. A thread that was attached before this
    // call stays attached, since its own code may still be using JNI.
    if (attached) {
        PirlJniUtil::DetachVM();
    }
    return text;
}
