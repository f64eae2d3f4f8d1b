// The search mediator's call. The criteria and sort texts come from the network: they reach
// Java through the sound UTF-8 decoder and are never read as anything but data here.
#include "PirlDmsSearchCallback.h"

#include <new>

#include "PirlDmsCallback.h"
#include "PirlJavaObjectHolder.h"
#include "PirlJniLog.h"
#include "PirlJniUtil.h"
#include "PirlObjectTemplates.h"

namespace
{

// Carries one search to a registered Java object and brings its answer back as native arrays.
// AddCallback and RemoveCallback fill and empty a single process-wide holder that Search reads, so
// a registration must come before a search can succeed. Search checks its arguments, gets an
// environment for the calling thread and calls execute with Java copies of the path and texts. It
// then reads the total and the video, music and photo fields in turn through ReadKind, stopping at
// the first failure. The state shared between calls is in the holder; the singleton has no fields
// of its own.
PirlJavaObjectHolder& Mediator()
{
    static PirlJavaObjectHolder holder;
    return holder;
}

// Converts one kind's array field and clamps its count field to 0 .. the converted length.
template <typename Tmpl, typename T>
int ReadKind(JNIEnv* env, jclass cls, jobject result, const char* arrayName, const char* arraySig,
             const char* countName, const char* arrayError, const char* countError, T** out, long* num)
{
    // A failed lookup leaves a Java exception pending, which must be cleared before the next JNI
    // call is made.
    jfieldID arrayId = env->GetFieldID(cls, arrayName, arraySig);
    if (arrayId == nullptr) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "%s", arrayError);
        return PIRL_ERR_FAILED;
    }
    // Stays 0 when the Java field is null or its conversion fails, which forces the count below to
    // 0. A null field also leaves *out untouched, so the caller must set its pointer to null
    // beforehand.
    long length = 0;
    PirlLocalRef<jobjectArray> array(env, static_cast<jobjectArray>(env->GetObjectField(result, arrayId)));
    if (array) {
        Tmpl converter;
        jobjectArray a = array.get();
        *out = converter.NewObjArray(env, a, &length);
        if (*out == nullptr) {
            length = 0;
        }
    }
    // *out may own an array by now, so an error returned from here on can still leave the caller
    // something to delete[].
    jfieldID countId = env->GetFieldID(cls, countName, "I");
    if (countId == nullptr) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "%s", countError);
        return PIRL_ERR_FAILED;
    }
    // Java's count is not taken on trust, since callers index the array with it: with 3 converted
    // objects, 5 becomes 3, -1 becomes 0 and 2 stays 2.
    long n = env->GetIntField(result, countId);
    *num = n < 0 ? 0 : (n > length ? length : n);
    return PIRL_ERR_NONE;
}

} // namespace

PirlDmsSearchCallback* PirlDmsSearchCallback::GetInstance()
{
    // Allocated once, on the first call; if that allocation fails, the null is kept and returned
    // to later callers too.
    static PirlDmsSearchCallback* instance = new (std::nothrow) PirlDmsSearchCallback();
    return instance;
}

int PirlDmsSearchCallback::AddCallback(JNIEnv* env, jobject mediator)
{
    if (mediator == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Invalid State: jobject is NULL");
        return PIRL_ERR_INVALID_STATE;
    }
    int ret = Mediator().Set(env, mediator);
    if (ret == PIRL_ERR_NOMEM) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "No Memory: NewGlobalRef failed");
    }
    // A null mediator was turned away above, so the holder's invalid-argument code can only mean a
    // null env here; it is folded into the invalid-state code.
    return ret == PIRL_ERR_INVALID_ARG ? PIRL_ERR_INVALID_STATE : ret;
}

int PirlDmsSearchCallback::RemoveCallback(JNIEnv* env)
{
    // A search already running holds its own local reference, so removal neither waits for it nor
    // disturbs it.
    int ret = Mediator().Clear(env);
    if (ret != PIRL_ERR_NONE) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Invalid State: s_jCallback is NULL");
    }
    return ret;
}

int PirlDmsSearchCallback::Search(int const* path, char const* criteria, char const* sort, unsigned int start,
                                  unsigned int count, unsigned long* total, PirlVideoObject** videos,
                                  PirlMusicObject** musics, PirlPhotoObject** photos, long* numVideos,
                                  long* numMusics, long* numPhotos)
{
    // This check and the next return before any output is written, so the caller's total and
    // counts keep their old values on both paths.
    if (criteria == nullptr || criteria[0] == '\0') {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Invalid Argument: pSearchCriteria is NULL or ''");
        return PIRL_ERR_INVALID_ARG;
    }
    if (path == nullptr || total == nullptr || videos == nullptr || musics == nullptr || photos == nullptr ||
        numVideos == nullptr || numMusics == nullptr || numPhotos == nullptr) {
        return PIRL_ERR_INVALID_ARG;
    }
    *total = 0;
    *numVideos = *numMusics = *numPhotos = 0;
    // Saves attaching the thread when there is nobody to call. It settles nothing for later,
    // because the mediator may be removed right after, so the reference taken below is tested
    // again.
    if (!Mediator().IsSet()) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Invalid State: s_jCallback is NULL");
        return PIRL_ERR_INVALID_STATE;
    }
    int attached = 0;
    JNIEnv* env = PirlJniUtil::GetJNIEnv(&attached);
    if (env == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Unknown Error: couldn't get JNIEnv");
        return PIRL_ERR_FAILED;
    }
    int ret = PIRL_ERR_NONE;
    {
        // The enclosing block makes the frame end before the thread is detached below, while env
        // is still valid.
        PirlLocalFrame frame(env, 32);
        jobject mediator = frame.ok() ? Mediator().NewLocalRef(env) : nullptr;
        jintArray jpath = frame.ok() ? env->NewIntArray(7) : nullptr;
        jstring jcriteria = frame.ok() ? PirlJniUtil::NewJStringUTF8s(env, criteria) : nullptr;
        jstring jsort = frame.ok() ? PirlJniUtil::NewJStringUTF8s(env, sort) : nullptr;
        PirlJniUtil::ClearException(env);
        // Memory is judged before the mediator: if an argument could not be made and the mediator
        // is gone too, the result is 5, not 10.
        if (!frame.ok() || jpath == nullptr || jcriteria == nullptr || jsort == nullptr) {
            ret = PIRL_ERR_NOMEM;
        } else if (mediator == nullptr) {
            // Removed since the check above.
            PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Invalid State: s_jCallback is NULL");
            ret = PIRL_ERR_INVALID_STATE;
        } else {
            // Exactly 7 elements are copied, so path must point to at least 7 ints.
            env->SetIntArrayRegion(jpath, 0, 7, reinterpret_cast<const jint*>(path));
            jclass cls = env->GetObjectClass(mediator);
            // The method is looked up on the object's own class. FindClass would not do on a
            // natively attached thread, where it does not see the app's classes.
            jmethodID execute =
                cls != nullptr
                    ? env->GetMethodID(cls, "execute",
                                       "([ILjava/lang/String;IILjava/lang/String;)Lcom/tavo/pirl/dlna/"
                                       "PirlCdsSearchResult;")
                    : nullptr;
            jobject result = nullptr;
            if (cls == nullptr) {
                PIRL_JNI_DLOG(ANDROID_LOG_WARN,
                              "Unknown Error: Lcom/tavo/pirl/dlna/PirlSearchMediator is not found");
                ret = PIRL_ERR_FAILED;
            } else if (execute == nullptr) {
                PirlJniUtil::ClearException(env);
                PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Unknown Error: Failed to get the methodID of execute");
                ret = PIRL_ERR_FAILED;
            } else {
                result = env->CallObjectMethod(mediator, execute, jpath, jcriteria, static_cast<jint>(start),
                                               static_cast<jint>(count), jsort);
                // ClearException stands first so that a thrown exception is cleared whatever the
                // result holds; a null result without an exception counts as a failure as well.
                if (PirlJniUtil::ClearException(env) || result == nullptr) {
                    PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Search.execute: Failed");
                    result = nullptr;
                    ret = PIRL_ERR_FAILED;
                }
            }
            if (result != nullptr) {
                jclass rcls = env->GetObjectClass(result);
                jfieldID totalId = rcls != nullptr ? env->GetFieldID(rcls, "mTotalMatches", "I") : nullptr;
                if (rcls == nullptr) {
                    PIRL_JNI_DLOG(ANDROID_LOG_ERROR,
                                  "<PirlDmsSearchCallback>Unknwon Error: GetObjectClass() failed\n");
                    ret = PIRL_ERR_FAILED;
                } else if (totalId == nullptr) {
                    PirlJniUtil::ClearException(env);
                    PIRL_JNI_DLOG(ANDROID_LOG_ERROR,
                                  "<PirlDmsSearchCallback>Unknwon Error: GetFieldID(mTotalMatches) failed\n");
                    ret = PIRL_ERR_FAILED;
                } else {
                    // The total is independent of the page size: 40 matches may come with 10
                    // objects. A negative value becomes 0, as the cast alone would turn -1 into a
                    // huge unsigned number.
                    jint matches = env->GetIntField(result, totalId);
                    *total = matches > 0 ? static_cast<unsigned long>(matches) : 0;
                    ret = ReadKind<PirlVideoObjectTemplate>(
                        env, rcls, result, "mVideoObjects", "[Lcom/tavo/pirl/dlna/PirlVideoObject;",
                        "mNumVideos",
                        "<PirlDmsSearchCallback>Unknwon Error: GetFieldID(mVideoObject) failed\n",
                        "<PirlDmsSearchCallback>Unknwon Error: GetFieldID(mNumVideos) failed\n", videos,
                        numVideos);
                    // After a failure the remaining kinds are skipped and their counts stay 0, but
                    // arrays converted earlier remain the caller's to free.
                    if (ret == PIRL_ERR_NONE) {
                        ret = ReadKind<PirlMusicObjectTemplate>(
                            env, rcls, result, "mMusicObjects", "[Lcom/tavo/pirl/dlna/PirlMusicObject;",
                            "mNumMusics",
                            "<PirlDmsSearchCallback>Unknwon Error: GetFieldID(mMusicObject) failed\n",
                            "<PirlDmsSearchCallback>Unknwon Error: GetFieldID(mNumMusics) failed\n", musics,
                            numMusics);
                    }
                    if (ret == PIRL_ERR_NONE) {
                        ret = ReadKind<PirlPhotoObjectTemplate>(
                            env, rcls, result, "mPhotoObjects", "[Lcom/tavo/pirl/dlna/PirlPhotoObject;",
                            "mNumPhotos",
                            "<PirlDmsSearchCallback>Unknwon Error: GetFieldID(mPhotoObject) failed\n",
                            "<PirlDmsSearchCallback>Unknwon Error: GetFieldID(mNumPhotos) failed\n", photos,
                            numPhotos);
                    }
                }
            }
        }
    }
    // Detaches only a thread that this call attached; one that was already attached stays so for
    // its owner.
    if (attached && PirlJniUtil::DetachVM() != 0) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Detach failed.");
    }
    return ret;
}
