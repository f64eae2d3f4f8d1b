// The upload natives until the control point's object actions are bridged: each records
// "not implemented" as the device's last error and reports failure (null or nothing).
#include "DlnaUploadJni.h"

#include <memory>

#include "DlnaJniLastError.h"
#include "PirlError.h"
#include "PirlJniUtil.h"

namespace
{

void RecordNotImplemented(JNIEnv* env, jstring udn)
{
    char* text = nullptr;
    if (PirlJniUtil::NewCString(env, udn, &text) != PIRL_ERR_NONE) {
        DlnaJni_SetError(PIRL_ERR_NOTIMPL, "not implemented", nullptr);
        return;
    }
    std::unique_ptr<char[]> owned(text);
    DlnaJni_SetError(PIRL_ERR_NOTIMPL, "not implemented", owned.get());
}

} // namespace

jobject JNICALL DlnaUploadJni_native_createObject(JNIEnv* env, jclass, jstring udn, jstring, jstring)
{
    RecordNotImplemented(env, udn);
    return nullptr;
}

void JNICALL DlnaUploadJni_native_updateObject(JNIEnv* env, jclass, jstring udn, jstring, jobject, jobject)
{
    RecordNotImplemented(env, udn);
}

void JNICALL DlnaUploadJni_native_destroyObject(JNIEnv* env, jclass, jstring udn, jstring)
{
    RecordNotImplemented(env, udn);
}
