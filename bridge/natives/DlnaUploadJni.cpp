// The upload natives up to the point where they need the running control point: the
// arguments are read as the full natives read them, and since no control point runs yet each
// says so in the log and records "internal error" globally (null or nothing for Java).
#include "DlnaUploadJni.h"

#include <initializer_list>
#include <memory>

#include "DlnaJniLastError.h"
#include "PirlError.h"
#include "PirlJniLog.h"
#include "PirlJniUtil.h"

namespace
{

// Copies the UDN and checks the further texts; false (the outcome recorded) when one fails.
bool ReadArguments(JNIEnv* env, jstring udn, std::initializer_list<jstring> texts)
{
    char* copy = nullptr;
    if (PirlJniUtil::NewCString(env, udn, &copy) != PIRL_ERR_NONE) {
        DlnaJni_SetError(-1, DLNA_JNI_MSG_NO_MEMORY, nullptr);
        return false;
    }
    std::unique_ptr<char[]> owned(copy);
    for (jstring text : texts) {
        char* read = nullptr;
        if (PirlJniUtil::NewCString(env, text, &read) != PIRL_ERR_NONE) {
            DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
            return false;
        }
        delete[] read;
    }
    return true;
}

void NotRunning(const char* what)
{
    PIRL_JNI_LOG(ANDROID_LOG_ERROR, "%s: not running.", what);
    DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
}

} // namespace

jobject JNICALL DlnaUploadJni_native_createObject(JNIEnv* env, jclass, jstring udn, jstring containerId,
                                                  jstring elements)
{
    if (ReadArguments(env, udn, {containerId, elements})) {
        NotRunning("native_createObject");
    }
    return nullptr;
}

void JNICALL DlnaUploadJni_native_updateObject(JNIEnv* env, jclass, jstring udn, jstring objectId, jobject,
                                               jobject)
{
    if (ReadArguments(env, udn, {objectId})) {
        NotRunning("native_updateObject");
    }
}

void JNICALL DlnaUploadJni_native_destroyObject(JNIEnv* env, jclass, jstring udn, jstring objectId)
{
    if (ReadArguments(env, udn, {objectId})) {
        NotRunning("native_destroyObject");
    }
}
