// Builders of the small Java result objects shared by the control-point natives.
#include "DlnaJniResultBuilder.h"

#include "PirlJniLog.h"
#include "PirlJniUtil.h"

namespace
{

// Builds Java result objects through JNI by finding a class, running a constructor and filling in
// values by constructor arguments, setters or fields. Where a lookup or constructor fails here,
// the pending Java exception is cleared before going on, because few JNI calls are allowed while
// one is pending. BrowseResult and ProtocolInfo objects stay in a PirlLocalRef until their last
// value is set, and only then does release() pass them to the caller, so a half-filled one is not
// returned. Nothing is cached between calls.
const char* const kBrowseResultClass = "com/tavo/pirl/dlna/BrowseResult";
const char* const kCreateObjectResultClass = "com/tavo/pirl/dlna/CreateObjectResult";
const char* const kProtocolInfoClass = "com/tavo/pirl/dlna/ProtocolInfo";

// A new String[] of the texts; null (nothing pending) on failure.
bool SetTextArrayField(JNIEnv* env, jclass cls, jobject obj, const char* name, int count,
                       const char* const* texts)
{
    // The field must be declared as String[] in the Java class; a field of the same name with
    // another type is not found either.
    jfieldID fid = env->GetFieldID(cls, name, "[Ljava/lang/String;");
    if (fid == nullptr) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: GetFieldID(%s)", name);
        return false;
    }
    PirlLocalRef<jobjectArray> array(env,
                                     PirlNewStringArray(env, count, [texts](int i) { return texts[i]; }));
    if (!array) {
        return false;
    }
    env->SetObjectField(obj, fid, array.get());
    // The store counts as done only if it left no exception, which is cleared in the same step.
    return !PirlJniUtil::ClearException(env);
}

} // namespace

jobject NewCreateObjectResult(JNIEnv* env, jstring objectId, jstring result)
{
    if (env == nullptr) {
        return nullptr;
    }
    PirlLocalRef<jclass> cls(env, env->FindClass(kCreateObjectResultClass));
    jobject object = nullptr;
    if (!cls) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "NewCreateObjectResult - clazz is null.");
    } else {
        // The signature names two String parameters and no result, so it must change together with
        // the Java constructor. Either argument may be null, since the references are passed on
        // unread.
        jmethodID ctor = env->GetMethodID(cls.get(), "<init>", "(Ljava/lang/String;Ljava/lang/String;)V");
        if (ctor == nullptr) {
            PirlJniUtil::ClearException(env);
            PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "NewCreateObjectResult - constructorId is null.");
        } else {
            object = env->NewObject(cls.get(), ctor, objectId, result);
            // The exception is cleared first, whatever NewObject returned, so that the calls after
            // it are allowed.
            if (PirlJniUtil::ClearException(env) || object == nullptr) {
                if (object != nullptr) {
                    env->DeleteLocalRef(object);
                    object = nullptr;
                }
                PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "NewCreateObjectResult - Construction failed.");
            }
        }
    }
    if (object == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "Got Error in NewCreateObjectResult");
    }
    return object;
}

jobject dlnaNewBrowseResult(JNIEnv* env, int result, int numberReturned, int totalMatches, int updateId)
{
    if (env == nullptr) {
        return nullptr;
    }
    PirlLocalRef<jclass> cls(env, env->FindClass(kBrowseResultClass));
    if (!cls) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Unknwon Error: BrowseResult class is not found");
        return nullptr;
    }
    jmethodID ctor = env->GetMethodID(cls.get(), "<init>", "()V");
    if (ctor == nullptr) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Unknwon Error: Constructor of BrowseResult class is not found");
        return nullptr;
    }
    PirlLocalRef<jobject> object(env, env->NewObject(cls.get(), ctor));
    if (PirlJniUtil::ClearException(env) || !object) {
        return nullptr;
    }
    // Pairs each setter name with its argument, so a new int value needs just one more row here
    // and a parameter to feed it.
    const struct {
        const char* setter;
        int value;
    } values[] = {{"setResult", result},
                  {"setNumberReturned", numberReturned},
                  {"setTotalMatches", totalMatches},
                  {"setUpdateID", updateId}};
    for (const auto& v : values) {
        // The first setter that fails ends the work: if setTotalMatches fails, setUpdateID is not
        // called and the caller gets null.
        if (PirlJniUtil::SetInt2JObj(env, cls.get(), object.get(), v.setter, v.value) != PIRL_ERR_NONE) {
            return nullptr;
        }
    }
    return object.release();
}

jobject dlnaCreateProtocolInfo(JNIEnv* env, int sourceCount, const char* const* sources, int sinkCount,
                               const char* const* sinks)
{
    // Checked before any Java object is made. A null list is accepted with a count of 0, because
    // its texts are then never indexed.
    if (env == nullptr || sourceCount < 0 || sinkCount < 0 || (sources == nullptr && sourceCount > 0) ||
        (sinks == nullptr && sinkCount > 0)) {
        return nullptr;
    }
    jclass rawClass = nullptr;
    PirlLocalRef<jobject> object(env, PirlJniUtil::NewDefaultObject(env, kProtocolInfoClass, &rawClass));
    // Wrapped before the object is tested, so a class reference handed back without an object is
    // still owned; rawClass starts as null in case none is set.
    PirlLocalRef<jclass> objectClass(env, rawClass);
    if (!object) {
        return nullptr;
    }
    // The sources go first, and a failure there skips the sinks. With two sources and no sinks,
    // mSource gets two elements and mSink an array of length 0, not null.
    if (!SetTextArrayField(env, objectClass.get(), object.get(), "mSource", sourceCount, sources) ||
        !SetTextArrayField(env, objectClass.get(), object.get(), "mSink", sinkCount, sinks)) {
        return nullptr;
    }
    return object.release();
}
