// The Java side of CreateObject. Each call attaches the calling thread when it is not attached
// yet (and detaches only then), clears any exception the Java method left, and deletes its
// local references.
#include "PirlCdsCreateObjectImpl.h"

#include <string.h>

#include <memory>

#include "MdbDataCdsObjectImpl.h"
#include "MdbDataRegistObjectImpl.h"
#include "MdbDataRegistResourceImpl.h"
#include "PirlJniLog.h"
#include "PirlJniUtil.h"
#include "VaskImsStatus.h"
#include "VaskStatus.h"

namespace pirldms
{

namespace
{

// The thread's environment for the length of one call.
class JavaCall
{
  public:
    // With a null vm, or when no environment can be had, env() stays null, so users must test
    // env() before any JNI call, including Method(). The object must live in the same scope as the
    // JNI work it serves, because its end may detach the thread.
    explicit JavaCall(JavaVM* vm) : m_vm(vm)
    {
        if (vm != nullptr) {
            PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "Call AttachCurrentThread.");
            m_env = PirlJniUtil::GetJNIEnv(vm, &m_attached);
        }
        if (m_env == nullptr) {
            PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "pEnv is null.");
        }
    }
    ~JavaCall()
    {
        // The exception is cleared before the detach, since the environment pointer is no longer
        // valid once the thread is detached.
        if (m_env != nullptr) {
            PirlJniUtil::ClearException(m_env);
        }
        if (m_attached != 0) {
            m_vm->DetachCurrentThread();
        }
    }
    JNIEnv* env() const { return m_env; }
    // The method of the handler's class, or null.
    jmethodID Method(jobject handler, char const* name, char const* signature)
    {
        PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "Call GetObjectClass.");
        jclass cls = m_env->GetObjectClass(handler);
        if (cls == nullptr) {
            PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "jClass is null.");
            PirlJniUtil::ClearException(m_env);
            return nullptr;
        }
        PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "Call GetMethodID.");
        // The lookup goes by exact name and signature. A miss gives null and leaves a
        // NoSuchMethodError pending, which has to be cleared before further JNI calls are made.
        jmethodID method = m_env->GetMethodID(cls, name, signature);
        // The method ID is not a reference and stays valid while the class is loaded. The handler
        // object keeps its class loaded, so the class reference can go at once.
        m_env->DeleteLocalRef(cls);
        if (method == nullptr) {
            PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "jMethodID is null.");
            PirlJniUtil::ClearException(m_env);
        }
        return method;
    }
    // A copy would carry the same m_attached flag and detach the thread a second time.
    JavaCall(const JavaCall&) = delete;
    JavaCall& operator=(const JavaCall&) = delete;

  private:
    JavaVM* m_vm;
    JNIEnv* m_env = nullptr;
    int m_attached = 0;
};

char const* Field(unsigned char const* field)
{
    return reinterpret_cast<char const*>(field);
}

} // namespace

// The handler passed in may be a local reference that ends with the caller's native frame, so a
// global one is made. A null handler, a missing VM or environment, or a failed NewGlobalRef all
// leave m_handler null, which the other methods read as "no handler". A non-null m_handler
// therefore implies a non-null m_vm.
PirlCdsCreateObjectImpl::PirlCdsCreateObjectImpl(jobject handler, VaskImsCdsActionFactory* factory,
                                                 MsDBManager* db)
    : CdsCreateObjectImpl(factory, db), m_vm(nullptr), m_handler(nullptr)
{
    PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "Call GetVM.");
    m_vm = PirlJniUtil::GetVM();
    if (handler == nullptr || m_vm == nullptr) {
        return;
    }
    JavaCall call(m_vm);
    if (call.env() != nullptr) {
        m_handler = call.env()->NewGlobalRef(handler);
    }
}

PirlCdsCreateObjectImpl::~PirlCdsCreateObjectImpl()
{
    if (m_handler == nullptr) {
        return;
    }
    // A global reference may be deleted from any attached thread, so destruction need not happen
    // on the thread that ran the constructor.
    JavaCall call(m_vm);
    if (call.env() != nullptr) {
        call.env()->DeleteGlobalRef(m_handler);
    }
}

bool PirlCdsCreateObjectImpl::IsAcceptedPath(char const* path, size_t size)
{
    // The length must stay below size so that the terminating zero fits too: with size 8,
    // "/a/b.mp" (7 bytes) passes and a path of 8 bytes does not. GetUploadingPath relies on this
    // for its unbounded copy.
    if (path == nullptr || path[0] != '/' || strlen(path) >= size) {
        return false;
    }
    for (char const* p = path; *p != '\0'; ++p) {
        // Without the cast, a signed char would make bytes from 0x80 up negative, and the test for
        // control characters would refuse UTF-8 names.
        unsigned char c = static_cast<unsigned char>(*p);
        // In a URI, '?' starts the query, '#' the fragment and '%' an escape, so a path holding
        // one of them would not mean the same as a URI and as a file name.
        if (c < 0x20 || c == 0x7f || c == '?' || c == '#' || c == '%' || c == '\\') {
            return false;
        }
    }
    // Segments: none empty, none "." or "..".
    char const* segment = path + 1;
    // Each round measures the text up to the next slash or the end. "/v/../x" passes "v" and fails
    // at "..", while "/v/..x" is accepted because its last segment has three characters. "/",
    // "/v/" and "/v//x" each yield an empty segment and are refused.
    for (;;) {
        char const* end = strchr(segment, '/');
        size_t n = end != nullptr ? static_cast<size_t>(end - segment) : strlen(segment);
        if (n == 0 || (n == 1 && segment[0] == '.') || (n == 2 && segment[0] == '.' && segment[1] == '.')) {
            return false;
        }
        if (end == nullptr) {
            return true;
        }
        segment = end + 1;
    }
}

// The class argument is ignored, so Java is asked the same question for every kind of object. The
// status starts as a failure and becomes VASK_OK only after the path has been copied; on any other
// result the caller's buffer is left untouched.
int PirlCdsCreateObjectImpl::GetUploadingPath(char const*, int size, char* path)
{
    int status = VASK_ERR_CREATE;
    if (m_handler == nullptr) {
        status = VASK_ERR_NOT_SUPPORTED;
    } else if (path != nullptr && size > 0) {
        JavaCall call(m_vm);
        JNIEnv* env = call.env();
        jmethodID method =
            env != nullptr ? call.Method(m_handler, "getUploadingPath", "()Ljava/lang/String;") : nullptr;
        if (method != nullptr) {
            PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "Call CallObjectMethod.");
            jstring result = static_cast<jstring>(env->CallObjectMethod(m_handler, method));
            // This check must come straight after the call, before the string is converted,
            // because most JNI functions may not be called with an exception pending.
            if (PirlJniUtil::ClearException(env)) {
                result = nullptr; // a pending exception leaves no usable result
            }
            char* text = nullptr;
            if (result != nullptr && PirlJniUtil::NewCString(env, result, &text) == 0 && text != nullptr) {
                if (IsAcceptedPath(text, static_cast<size_t>(size))) {
                    strcpy(path, text);
                    status = VASK_OK;
                }
            }
            // The conversion can itself leave an exception, and text may still be null here, which
            // delete[] accepts.
            PirlJniUtil::ClearException(env);
            delete[] text;
            if (result != nullptr) {
                env->DeleteLocalRef(result);
            }
        }
    }
    PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "status = %d", status);
    return status;
}

// Passes one key and value to the handler and returns Java's own int unchanged, so a result other
// than VASK_OK may come from Java as well as from this method. A null key or value is refused here
// and never reaches Java.
int PirlCdsCreateObjectImpl::SetMetadataJava(char const* key, char const* value)
{
    if (m_handler == nullptr) {
        return VASK_ERR_NOT_SUPPORTED;
    }
    if (m_vm == nullptr || key == nullptr || value == nullptr) {
        return VASK_ERR_CREATE;
    }
    JavaCall call(m_vm);
    JNIEnv* env = call.env();
    if (env == nullptr) {
        return VASK_ERR_CREATE;
    }
    PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "convert pKey.");
    jstring jKey = PirlJniUtil::NewJStringUTF8s(env, key);
    PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "convert pValue.");
    // The value is converted only if the key was, since a failed conversion may have left an
    // exception pending.
    jstring jValue = jKey != nullptr ? PirlJniUtil::NewJStringUTF8s(env, value) : nullptr;
    int result = VASK_ERR_CREATE;
    if (jKey == nullptr || jValue == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "no memory\n");
        PirlJniUtil::ClearException(env);
        result = VASK_ERR_NO_MEMORY;
    } else {
        jmethodID method = call.Method(m_handler, "setMetadata", "(Ljava/lang/String;Ljava/lang/String;)I");
        if (method != nullptr) {
            PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "Call CallIntMethod.");
            jint r = env->CallIntMethod(m_handler, method, jKey, jValue);
            // When the Java method threw, r has no meaning and is replaced by the error code. If
            // the method was not found, result keeps its initial VASK_ERR_CREATE.
            result = PirlJniUtil::ClearException(env) ? VASK_ERR_CREATE : static_cast<int>(r);
        }
    }
    // On a thread that was already attached, local references would last until its native frame
    // returns. SetOptionalProperties makes 32 of these calls when both records are present, so up
    // to 64 strings would pile up.
    if (jKey != nullptr) {
        env->DeleteLocalRef(jKey);
    }
    if (jValue != nullptr) {
        env->DeleteLocalRef(jValue);
    }
    return result;
}

// Every failure counts as a refusal: no handler, no environment, no such method, or an exception
// in Java.
bool PirlCdsCreateObjectImpl::isSupprotedJava()
{
    if (m_handler == nullptr || m_vm == nullptr) {
        return false;
    }
    JavaCall call(m_vm);
    JNIEnv* env = call.env();
    // The spelling of the name is part of the contract with the Java class; changing it on one
    // side alone makes every object be refused.
    jmethodID method = env != nullptr ? call.Method(m_handler, "isSupproted", "()Z") : nullptr;
    if (method == nullptr) {
        return false;
    }
    jboolean r = env->CallBooleanMethod(m_handler, method);
    if (PirlJniUtil::ClearException(env)) {
        return false;
    }
    return r != JNI_FALSE;
}

// The base class runs first and its error ends the call, so Java sees no metadata of an object
// that the native side has refused. After that, Java's verdict alone decides the result.
int PirlCdsCreateObjectImpl::SetOptionalProperties(char const* containerId, UpnpCdsObject const* object,
                                                   MdbDataRegistObject* registObject,
                                                   MdbDataRegistResource* registResource)
{
    int rc = CdsCreateObjectImpl::SetOptionalProperties(containerId, object, registObject, registResource);
    if (rc != VASK_OK) {
        return rc;
    }
    struct Pair {
        char const* key;
        unsigned char const* value;
    };
    // The cast gives null for a null pointer or another implementation of the record, and that
    // record's values are then left out without an error.
    MdbDataRegistObjectImpl const* o = dynamic_cast<MdbDataRegistObjectImpl const*>(registObject);
    if (o != nullptr) {
        const Pair pairs[] = {{"cds_objectID", o->m_objectId},
                              {"dc_title", o->m_title},
                              {"upnp_class", o->m_upnpClass},
                              {"restricted", o->m_restricted},
                              {"parentID", o->m_parentId},
                              {"registID", o->m_importPath},
                              {"dc_date", o->m_date},
                              {"av_dateTime", o->m_dateTime},
                              {"dc_creator", o->m_creator},
                              {"dc_description", o->m_description},
                              {"upnp_genre", o->m_genre},
                              {"upnp_album", o->m_album},
                              {"upnp_artist", o->m_artist},
                              {"upnp_channelName", o->m_channelName},
                              {"upnp_channelNr", o->m_channelNr},
                              {"upnp_scheduledStartTime", o->m_scheduledStartTime},
                              {"upnp_scheduledEndTime", o->m_scheduledEndTime},
                              {"upnp_originalTrackNumber", o->m_originalTrackNumber},
                              {"av_mediaClass", o->m_mediaClass},
                              {"av_containerClass", o->m_containerClass},
                              {"arib_objectType", o->m_objectType}};
        // The results are dropped on purpose of the flow: one value that fails to arrive does not
        // stop the rest, and only isSupprotedJava decides. Each call opens its own JavaCall, so a
        // thread not yet attached is attached and detached for every value.
        for (Pair const& p : pairs) {
            (void)SetMetadataJava(p.key, Field(p.value));
        }
    }
    MdbDataRegistResourceImpl const* r = dynamic_cast<MdbDataRegistResourceImpl const*>(registResource);
    if (r != nullptr) {
        const Pair pairs[] = {{"contentID", r->m_value},
                              {"protocolInfo", r->m_protocolInfo},
                              {"importUri", r->m_importPath},
                              {"size", r->m_size},
                              {"duration", r->m_duration},
                              {"bitrate", r->m_bitrate},
                              {"nrAudioChannels", r->m_nrAudioChannels},
                              {"bitsPerSample", r->m_bitsPerSample},
                              {"sampleFrequency", r->m_sampleFrequency},
                              {"resolution", r->m_resolution},
                              {"ifoFileURI", r->m_ifoFileURI}};
        for (Pair const& p : pairs) {
            (void)SetMetadataJava(p.key, Field(p.value));
        }
    }
    // Without a handler this gives IMS_CDS_ERR_BAD_METADATA, as isSupprotedJava is then false.
    return isSupprotedJava() ? static_cast<int>(VASK_OK) : static_cast<int>(IMS_CDS_ERR_BAD_METADATA);
}

// Guards sjPirlCdsActionFactory; all three methods hold it from the test of the pointer to its
// last use.
VaskMutex PirlCdsActionFactoryCallback::m_mutex;
jobject PirlCdsActionFactoryCallback::sjPirlCdsActionFactory = nullptr;

int PirlCdsActionFactoryCallback::addCallback(JNIEnv* env, jobject factory)
{
    VaskMutexGuard lock(m_mutex);
    // A second registration does not replace the first: removeCallback has to come before another
    // factory can be set.
    if (sjPirlCdsActionFactory != nullptr) {
        return 10;
    }
    jobject global = env != nullptr && factory != nullptr ? env->NewGlobalRef(factory) : nullptr;
    if (global == nullptr) {
        return 5;
    }
    sjPirlCdsActionFactory = global;
    return 0;
}

int PirlCdsActionFactoryCallback::removeCallback(JNIEnv* env)
{
    VaskMutexGuard lock(m_mutex);
    if (sjPirlCdsActionFactory == nullptr || env == nullptr) {
        return 10;
    }
    env->DeleteGlobalRef(sjPirlCdsActionFactory);
    sjPirlCdsActionFactory = nullptr;
    return 0;
}

jobject PirlCdsActionFactoryCallback::getCallback(JNIEnv* env)
{
    VaskMutexGuard lock(m_mutex);
    if (sjPirlCdsActionFactory == nullptr || env == nullptr) {
        return nullptr;
    }
    // The local reference is made under the lock, so removeCallback on another thread cannot
    // delete the global one between the test and this call. The result stays usable after a later
    // removal.
    return env->NewLocalRef(sjPirlCdsActionFactory);
}

} // namespace pirldms
