// The media handler's calls. Every Java call and failed lookup is followed by clearing the
// exception, and counts as no objects; the local references of a query live in one frame.
#include "PirlDmsCallback.h"

#include <stdio.h>

#include <memory>

#include "PirlJavaObjectHolder.h"
#include "PirlJniLog.h"
#include "PirlJniUtil.h"
#include "PirlObjectTemplates.h"

namespace
{

// One holder for the whole process, created at the first call. The language runs that creation
// once even if several threads arrive together.
PirlJavaObjectHolder& Handler()
{
    static PirlJavaObjectHolder holder;
    return holder;
}

// Tmpl converts the Java array, T is the record it yields and kind is the word that selects the
// Java names. Both counts are zeroed first so that a failure leaves defined values. *total can
// still be non-zero with a null result, when a step after reading the total fails.
template <typename Tmpl, typename T>
T* pirl_dms_query_media(PirlQueryParam* param, unsigned long* count, unsigned long* total, const char* kind)
{
    *count = 0;
    *total = 0;
    int attached = 0;
    JNIEnv* env = pirl_dms_getEnv(&attached);
    if (env == nullptr) {
        return nullptr;
    }
    T* result = nullptr;
    {
        PirlLocalFrame frame(env, 32);
        if (!frame.ok()) {
            PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "<PirlDmsCallback>no memory\n");
        } else {
            // A reference of its own keeps the handler object alive during the call, even if
            // another thread replaces or removes it. It is tested again below because the handler
            // may have gone since CheckParam saw it.
            jobject handler = Handler().NewLocalRef(env);
            jintArray path = env->NewIntArray(7);
            if (path == nullptr) {
                PirlJniUtil::ClearException(env);
                PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "<PirlDmsCallback>no memory\n");
            } else if (handler == nullptr) {
                PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "<PirlDmsCallback>invalid state.\n");
            } else {
                // Copies all seven path numbers, in the order in which GetInfoListTemplate laid
                // them out.
                env->SetIntArrayRegion(path, 0, 7, reinterpret_cast<const jint*>(param->mPath));
                jclass cls = env->GetObjectClass(handler);
                if (cls == nullptr) {
                    PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "<PirlDmsCallback>Unknwon Error: "
                                                     "Lcom/tavo/pirl/dlna/PirlMediaHandler is not found\n");
                } else {
                    jobjectArray objects = pirl_dms_get_objects_priv(
                        env, cls, handler, path, param->mStartIndex, param->mRequestCount, total, kind);
                    if (objects != nullptr) {
                        Tmpl converter;
                        long n = 0;
                        // The converted array is native memory and outlives the local frame; the
                        // caller frees it with delete[].
                        result = converter.NewObjArray(env, objects, &n);
                        *count = result != nullptr ? static_cast<unsigned long>(n) : 0;
                    }
                }
            }
        }
    }
    // Comes after the block above, because popping the local frame still needs env, which is
    // invalid once the thread is detached. A thread that was attached before the query stays
    // attached.
    if (attached) {
        detach_vm();
    }
    return result;
}

// On failure *count and *total are not written, so callers start them at 0, as GetInfoListTemplate
// does. The media has to fit the function: pirl_dms_video_cb with mPath[1] = 2 fails here and
// returns null.
bool CheckParam(PirlQueryParam* param, int media, unsigned long* count, unsigned long* total)
{
    if (param == nullptr || param->mPath[1] != media) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "<PirlDmsCallback>invalid arg.\n");
        return false;
    }
    if (!Handler().IsSet()) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "<PirlDmsCallback>invalid state.\n");
        return false;
    }
    if (count == nullptr || total == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "<PirlDmsCallback>Invalid arg\n");
        return false;
    }
    return true;
}

} // namespace

int pirl_add_dms_cb_handler(JNIEnv* env, jobject handler)
{
    return Handler().Set(env, handler);
}

// A query that has already taken its local reference goes on with the old handler.
int pirl_remove_dms_cb_handler(JNIEnv* env)
{
    return Handler().Clear(env);
}

PirlVideoObject* pirl_dms_video_cb(PirlQueryParam* param, unsigned long* count, unsigned long* total)
{
    if (!CheckParam(param, 1, count, total)) {
        return nullptr;
    }
    // The string and the template arguments must name the same media: the string picks the Java
    // method and array type, and the converter then reads the objects of that array.
    return pirl_dms_query_media<PirlVideoObjectTemplate, PirlVideoObject>(param, count, total, "Video");
}

PirlMusicObject* pirl_dms_music_cb(PirlQueryParam* param, unsigned long* count, unsigned long* total)
{
    if (!CheckParam(param, 2, count, total)) {
        return nullptr;
    }
    return pirl_dms_query_media<PirlMusicObjectTemplate, PirlMusicObject>(param, count, total, "Music");
}

PirlPhotoObject* pirl_dms_photo_cb(PirlQueryParam* param, unsigned long* count, unsigned long* total)
{
    if (!CheckParam(param, 3, count, total)) {
        return nullptr;
    }
    return pirl_dms_query_media<PirlPhotoObjectTemplate, PirlPhotoObject>(param, count, total, "Photo");
}

// The caller sets *attached to 0 first and, when it is non-zero afterwards, calls detach_vm once
// it has finished with env.
JNIEnv* pirl_dms_getEnv(int* attached)
{
    JavaVM* vm = PirlJniUtil::GetVM();
    if (vm == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "<PirlDmsCallback>Unknwon Error: couldn't get JavaVM\n");
        return nullptr;
    }
    JNIEnv* env = PirlJniUtil::GetJNIEnv(vm, attached);
    if (env == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "<PirlDmsCallback>Unknwon Error: couldn't get JNIEnv\n");
    }
    return env;
}

// Acts on the calling thread, so it belongs on the thread for which pirl_dms_getEnv reported an
// attachment.
void detach_vm()
{
    if (PirlJniUtil::GetVM() == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "<PirlDmsCallback>Unknwon Error: couldn't get JavaVM\n");
        return;
    }
    PirlJniUtil::DetachVM();
}

jobjectArray pirl_dms_get_objects_priv(JNIEnv* env, jclass handlerClass, jobject handler, jintArray path,
                                       jint start, jint count, unsigned long* total, const char* kind)
{
    char name[128];
    char sig[128];
    char arrayType[128];
    // With kind "Video" the method is getPirlVideoObjectsPriv, which takes the path, start and
    // count and returns a PirlVideoBrowseResult holding an array of PirlVideoObject.
    snprintf(name, sizeof(name), "getPirl%sObjectsPriv", kind);
    snprintf(sig, sizeof(sig), "([III)Lcom/tavo/pirl/dlna/Pirl%sBrowseResult;", kind);
    snprintf(arrayType, sizeof(arrayType), "[Lcom/tavo/pirl/dlna/Pirl%sObject;", kind);
    jmethodID method = env->GetMethodID(handlerClass, name, sig);
    if (method == nullptr) {
        // A failed lookup leaves a Java exception pending, and most JNI calls are not allowed
        // until it is cleared.
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR,
                      "<PirlDmsCallback>Unknwon Error: PirlMediaHandler.%s() is not found\n", name);
        return nullptr;
    }
    PirlLocalRef<jobject> result(env, env->CallObjectMethod(handler, method, path, start, count));
    // ClearException stands first so that it runs even when the result is null.
    if (PirlJniUtil::ClearException(env) || !result) {
        return nullptr;
    }
    PirlLocalRef<jclass> cls(env, env->GetObjectClass(result.get()));
    if (!cls) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "<PirlDmsCallback>Unknwon Error: GetObjectClass() failed\n");
        return nullptr;
    }
    jfieldID totalId = env->GetFieldID(cls.get(), "mTotalMatches", "I");
    if (totalId == nullptr) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR,
                      "<PirlDmsCallback>Unknwon Error: GetFieldID(mTotalMatches) failed\n");
        return nullptr;
    }
    // A negative number from Java becomes 0; converted directly, -1 would turn into the largest
    // unsigned long.
    jint matches = env->GetIntField(result.get(), totalId);
    *total = matches > 0 ? static_cast<unsigned long>(matches) : 0;
    jfieldID objectsId = env->GetFieldID(cls.get(), "mPirlObjects", arrayType);
    if (objectsId == nullptr) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "<PirlDmsCallback>Unknwon Error: GetFieldID(m%sObject) failed\n",
                      kind);
        return nullptr;
    }
    // A plain reference, unlike result and cls, because it is returned; the local frame of
    // pirl_dms_query_media releases it. A null field is logged and passed on as null.
    jobject objects = env->GetObjectField(result.get(), objectsId);
    if (objects == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "<PirlDmsCallback>Unknwon Error: GetObjectField(m%sObjectArray)",
                      kind);
    }
    return static_cast<jobjectArray>(objects);
}
