// The upload natives of the Java content handler: each finds its native handler through the
// Java object's mNativeObjectPointer, which is 0 outside the handler's open..close.
#include "PirlContentHandlerJni.h"

#include <stdint.h>

#include <memory>

#include "OrvekStatus.h"
#include "PirlContentHandlerImpl.h"
#include "PirlJniLog.h"
#include "PirlJniUtil.h"

namespace
{

// Each upload native turns one Java call into one call on the native handler. They share a lookup
// that reads the handler's address from the Java object again on every call, so no pointer is kept
// between calls. Control runs from the lookup through any argument conversion to the handler, and
// the first step that fails ends the native. The handler's own status is not passed on: whatever
// non-zero value it gives, Java sees ORVEK_ERR_FAILURE.
PirlContentHandlerImpl* nativeHandler(JNIEnv* env, jobject self)
{
    // JNI does not allow GetObjectClass on null, so a null self becomes a null class and leaves by
    // the same failure path.
    PirlLocalRef<jclass> cls(env, self != nullptr ? env->GetObjectClass(self) : nullptr);
    if (!cls) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: GetObjectClass()");
        return nullptr;
    }
    // A failed GetFieldID leaves a NoSuchFieldError pending, which Java would throw once the
    // native returned; the callers report by status code instead.
    jfieldID field = env->GetFieldID(cls.get(), "mNativeObjectPointer", "J");
    if (field == nullptr) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: GetFieldID(mNativeObjectPointer)");
        return nullptr;
    }
    jlong value = env->GetLongField(self, field);
    if (value == 0) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: GetIntField(mNativeObjectPointer)");
        return nullptr;
    }
    // A jlong has 64 bits on every ABI; going through intptr_t first brings it to pointer width on
    // 32-bit devices.
    return reinterpret_cast<PirlContentHandlerImpl*>(intptr_t(value));
}

} // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_dms_streaming_PirlContentHandler_startUpload(JNIEnv* env,
                                                                                            jobject self,
                                                                                            jstring url)
{
    PirlContentHandlerImpl* handler = nativeHandler(env, self);
    if (handler == nullptr) {
        return ORVEK_ERR_FAILURE;
    }
    char* text = nullptr;
    // The null test comes first so that a null url is never converted; text then stays null and
    // the delete[] below does nothing.
    if (url == nullptr || PirlJniUtil::NewCString(env, url, &text) != PIRL_ERR_NONE || text == nullptr) {
        PirlJniUtil::ClearException(env);
        delete[] text;
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Invalid url");
        return ORVEK_ERR_FAILURE;
    }
    // Frees the converted text on both returns below, so the pointer given to StartUpload is good
    // only until this native ends.
    std::unique_ptr<char[]> owned(text);
    if (handler->StartUpload(owned.get()) != 0) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: StartUpload()");
        return ORVEK_ERR_FAILURE;
    }
    return 0;
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_dms_streaming_PirlContentHandler_uploadSucceeded(JNIEnv* env,
                                                                                                jobject self,
                                                                                                jlong size)
{
    PirlContentHandlerImpl* handler = nativeHandler(env, self);
    if (handler == nullptr) {
        return ORVEK_ERR_FAILURE;
    }
    if (handler->UploadSucceeded(long(size)) != 0) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: UploadSucceeded(long)");
        return ORVEK_ERR_FAILURE;
    }
    return 0;
}

JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_dms_streaming_PirlContentHandler_uploadFailed(JNIEnv* env,
                                                                                             jobject self)
{
    PirlContentHandlerImpl* handler = nativeHandler(env, self);
    if (handler == nullptr) {
        return ORVEK_ERR_FAILURE;
    }
    if (handler->UploadFailed() != 0) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: UploadFailed()");
        return ORVEK_ERR_FAILURE;
    }
    return 0;
}

} // extern "C"
