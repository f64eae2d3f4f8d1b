// Builds the access records that the pumps hand to Java.
#include "PirlNacUtil.h"

#include "PirlJniLog.h"
#include "PirlJniUtil.h"

// Makes the Java object with its default constructor and then fills it field by field. The fields
// are found by name, so a rename in the Java class has to be repeated here.
jobject PirlNacUtil::CreateAccessCheckInfoInstance(JNIEnv* env, const char* mac, const char* ip, int port,
                                                   const char* method, const char* uri, const char* localIp,
                                                   int localPort, bool fromLocal, const char* avClientInfo,
                                                   const char* physicalUnitInfo, const char* soapAction)
{
    jclass own = nullptr;
    PirlLocalRef<jobject> object(
        env, PirlJniUtil::NewDefaultObject(env, "com/tavo/pirl/dlna/PirlNacAccessCheckInfo", &own));
    // The class reference gets its owner before the object is tested, so it is released on the
    // early return as well.
    PirlLocalRef<jclass> cls(env, own);
    if (!object) {
        return nullptr;
    }
    jclass c = cls.get();
    jobject o = object.get();
    // The chain stops at the first setter that fails and leaves the later fields unset; with a
    // null uri, for instance, mLocalIpAddress and all after it are not tried. The method, the URI
    // and the three header texts use the UTF-8 setter, as a client can put any bytes there.
    bool ok =
        PirlJniUtil::SetCString2JObjField(env, c, o, "mClientMacAddress", mac) == PIRL_ERR_NONE &&
        PirlJniUtil::SetCString2JObjField(env, c, o, "mClientIpAddress", ip) == PIRL_ERR_NONE &&
        PirlJniUtil::SetInt2JObjField(env, c, o, "mClientPort", port) == PIRL_ERR_NONE &&
        PirlJniUtil::SetCString2JObjFieldUTF8s(env, c, o, "mMethod", method) == PIRL_ERR_NONE &&
        PirlJniUtil::SetCString2JObjFieldUTF8s(env, c, o, "mURI", uri) == PIRL_ERR_NONE &&
        PirlJniUtil::SetCString2JObjField(env, c, o, "mLocalIpAddress", localIp) == PIRL_ERR_NONE &&
        PirlJniUtil::SetInt2JObjField(env, c, o, "mLocalPort", localPort) == PIRL_ERR_NONE &&
        PirlJniUtil::SetBool2JObjField(env, c, o, "mAccessFromLocal", fromLocal ? 1 : 0) == PIRL_ERR_NONE &&
        PirlJniUtil::SetCString2JObjFieldUTF8s(env, c, o, "mAvClientInfo", avClientInfo) == PIRL_ERR_NONE &&
        PirlJniUtil::SetCString2JObjFieldUTF8s(env, c, o, "mPhysicalUnitInfo", physicalUnitInfo) ==
            PIRL_ERR_NONE &&
        PirlJniUtil::SetCString2JObjFieldUTF8s(env, c, o, "mSoapAction", soapAction) == PIRL_ERR_NONE;
    // A failed setter can leave an exception pending, and most JNI calls are not allowed until it
    // is cleared. This must come before the return, whatever the outcome.
    PirlJniUtil::ClearException(env);
    // On success release() takes the reference away from its wrapper, so it outlives this method
    // and passes to the caller. On failure the wrapper keeps it and drops the half-filled object.
    return ok ? object.release() : nullptr;
}

// Works like the check record above, but here the MAC and the client address also go through the
// UTF-8 setter.
jobject PirlNacUtil::CreateAccessNotifyInfoInstance(JNIEnv* env, int layer, int status,
                                                    const char* avClientInfo, const char* physicalUnitInfo,
                                                    const char* mac, const char* ip)
{
    jclass own = nullptr;
    PirlLocalRef<jobject> object(
        env, PirlJniUtil::NewDefaultObject(env, "com/tavo/pirl/dlna/PirlNacAccessNotifyInfo", &own));
    // Wrapped before the test for the same reason as above: no path may leave the class reference
    // behind.
    PirlLocalRef<jclass> cls(env, own);
    if (!object) {
        return nullptr;
    }
    jclass c = cls.get();
    jobject o = object.get();
    // One failed field fails the whole record, so Java gets either a complete notification or
    // none.
    bool ok =
        PirlJniUtil::SetInt2JObjField(env, c, o, "mLayer", layer) == PIRL_ERR_NONE &&
        PirlJniUtil::SetInt2JObjField(env, c, o, "mStatus", status) == PIRL_ERR_NONE &&
        PirlJniUtil::SetCString2JObjFieldUTF8s(env, c, o, "mAvClientInfo", avClientInfo) == PIRL_ERR_NONE &&
        PirlJniUtil::SetCString2JObjFieldUTF8s(env, c, o, "mPhysicalUnitInfo", physicalUnitInfo) ==
            PIRL_ERR_NONE &&
        PirlJniUtil::SetCString2JObjFieldUTF8s(env, c, o, "mClientMacAddress", mac) == PIRL_ERR_NONE &&
        PirlJniUtil::SetCString2JObjFieldUTF8s(env, c, o, "mClientIpAddress", ip) == PIRL_ERR_NONE;
    PirlJniUtil::ClearException(env);
    return ok ? object.release() : nullptr;
}
