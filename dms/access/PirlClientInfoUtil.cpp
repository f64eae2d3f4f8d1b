// ClientInfo records in both directions.
#include "PirlClientInfoUtil.h"

#include "PirlJniLog.h"
#include "PirlJniUtil.h"

namespace
{

// Moves a client record between C strings and its Java object, looking each field up by name on
// every call. CreateInstance writes the mode and then the texts through SetText; Parse reads them
// back in the same order through ReadText. Both stop at the first field that fails. A failed
// lookup leaves a Java exception pending, which is cleared before returning because most JNI calls
// are not allowed while one is pending.
const char kClientInfoClass[] = "com/tavo/pirl/dlna/ClientInfo";
const char kStringSig[] = "Ljava/lang/String;";

bool SetText(JNIEnv* env, jclass cls, jobject object, const char* name, const char* text)
{
    jfieldID field = env->GetFieldID(cls, name, kStringSig);
    if (field == nullptr) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: GetFieldID(%s)", name);
        return false;
    }
    PirlLocalRef<jstring> value(env, text != nullptr ? PirlJniUtil::NewJStringUTF8s(env, text) : nullptr);
    // Tells a failed conversion from a null text, which is no error and is stored as a null field.
    if (text != nullptr && !value) {
        PirlJniUtil::ClearException(env);
        return false;
    }
    env->SetObjectField(object, field, value.get());
    // SetObjectField returns nothing, so a pending exception is the only sign that it failed.
    return !PirlJniUtil::ClearException(env);
}

int ReadText(JNIEnv* env, jclass cls, jobject object, const char* name, char* buffer, unsigned int size)
{
    jfieldID field = env->GetFieldID(cls, name, kStringSig);
    if (field == nullptr) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: GetFieldID(%s)", name);
        return PIRL_ERR_FAILED;
    }
    // Fetched only to test for null; the copy below looks the field up again by name. A null field
    // is a failure, so an object that CreateInstance built with a null text cannot be read back by
    // Parse.
    PirlLocalRef<jobject> value(env, env->GetObjectField(object, field));
    if (!value) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: GetObjectField(%s)", name);
        return PIRL_ERR_FAILED;
    }
    int result = PirlJniUtil::GetStrFromJObjField(env, cls, object, name, buffer, size);
    if (result != PIRL_ERR_NONE) {
        PirlJniUtil::ClearException(env);
        // Leaves an empty string rather than whatever part of the text was copied before the
        // failure.
        buffer[0] = '\0';
        return PIRL_ERR_FAILED;
    }
    return PIRL_ERR_NONE;
}

} // namespace

jobject PirlClientInfoUtil::CreateInstance(JNIEnv* env, int mode, const char* mac, const char* ip,
                                           const char* friendlyName, const char* avClientInfo)
{
    jclass rawClass = nullptr;
    PirlLocalRef<jobject> object(env, PirlJniUtil::NewDefaultObject(env, kClientInfoClass, &rawClass));
    // Wrapped before the object is tested, so the class reference is covered on the failure path
    // as well.
    PirlLocalRef<jclass> cls(env, rawClass);
    if (!object) {
        return nullptr;
    }
    jfieldID modeField = env->GetFieldID(cls.get(), "mModeFlag", "I");
    if (modeField == nullptr) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: GetFieldID(mModeFlag)");
        return nullptr;
    }
    env->SetIntField(object.get(), modeField, mode);
    // The chain stops at the first text that cannot be set, and the half-filled object is dropped
    // instead of being returned.
    if (!SetText(env, cls.get(), object.get(), "mMacAddress", mac) ||
        !SetText(env, cls.get(), object.get(), "mIpAddress", ip) ||
        !SetText(env, cls.get(), object.get(), "mFriendlyName", friendlyName) ||
        !SetText(env, cls.get(), object.get(), "mAvClientInfo", avClientInfo)) {
        return nullptr;
    }
    // Hands the local reference over to the caller, who then has to release it.
    return object.release();
}

int PirlClientInfoUtil::Parse(JNIEnv* env, jobject client, int* mode, char* mac, char* ip, char* friendlyName,
                              char* avClientInfo)
{
    if (env == nullptr || client == nullptr || mode == nullptr || mac == nullptr || ip == nullptr ||
        friendlyName == nullptr || avClientInfo == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "parseClientInfo invalid arg");
        return PIRL_ERR_INVALID_ARG;
    }
    *mode = -1;
    // Set only after all pointers are known to be good and before anything can fail, so every
    // later return leaves terminated strings.
    mac[0] = ip[0] = friendlyName[0] = avClientInfo[0] = '\0';
    PirlLocalRef<jclass> cls(env, env->GetObjectClass(client));
    if (!cls) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: GetObjectClass()");
        return PIRL_ERR_FAILED;
    }
    jfieldID modeField = env->GetFieldID(cls.get(), "mModeFlag", "I");
    if (modeField == nullptr) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: GetFieldID(mModeFlag)");
        return PIRL_ERR_FAILED;
    }
    // Held in a local until all texts are read, so on failure *mode stays -1. The buffers read
    // before the failing one keep their text.
    int flag = env->GetIntField(client, modeField);
    int result = ReadText(env, cls.get(), client, "mMacAddress", mac, m_MAC_SIZE);
    if (result == PIRL_ERR_NONE) {
        result = ReadText(env, cls.get(), client, "mIpAddress", ip, m_IP_SIZE);
    }
    if (result == PIRL_ERR_NONE) {
        result = ReadText(env, cls.get(), client, "mFriendlyName", friendlyName, m_FRIENDLY_NAME_SIZE);
    }
    if (result == PIRL_ERR_NONE) {
        result = ReadText(env, cls.get(), client, "mAvClientInfo", avClientInfo, m_AV_CLIENT_INFO_SIZE);
    }
    if (result != PIRL_ERR_NONE) {
        return result;
    }
    *mode = flag;
    return PIRL_ERR_NONE;
}

int PirlClientInfoUtil::ConvertPirlAccessModeToVaskNacState(int mode)
{
    // Other modes are not kept: 100, which IsAccessModeAll accepts, becomes none here and would
    // come back as -1.
    switch (mode) {
    case 0:
        return VASK_NAC_STATE_ALLOWED;
    case 1:
        return VASK_NAC_STATE_PENDING;
    case 2:
        return VASK_NAC_STATE_DENIED;
    default:
        return VASK_NAC_STATE_NONE;
    }
}

int PirlClientInfoUtil::ConvertToVaskNacStateToPirlAccessMode(VaskNacState state)
{
    switch (state) {
    case VASK_NAC_STATE_ALLOWED:
        return 0;
    case VASK_NAC_STATE_DENIED:
        return 2;
    case VASK_NAC_STATE_PENDING:
        return 1;
    default:
        return -1;
    }
}

void PirlClientInfoUtil::RemoveSeparator(char* text, char separator)
{
    if (text == nullptr) {
        return;
    }
    // The write position never passes the read position, so only characters already read are
    // overwritten. With ':' as separator, "00:1A:2B" becomes "001A2B".
    char* out = text;
    for (const char* in = text; *in != '\0'; ++in) {
        if (*in != separator) {
            *out++ = *in;
        }
    }
    *out = '\0';
}
