// The media server's CDS action factory.
#include "CdsActionFactoryImpl.h"

#include <new>

#include "CdsBrowseImpl.h"
#include "CdsCreateObjectImpl.h"
#include "CdsSearchImpl.h"
#include "MsDBManagerImpl.h"
#include "PirlCdsCreateObjectImpl.h"
#include "PirlJniLog.h"
#include "PirlJniUtil.h"

using pirldms::CdsCreateObjectImpl;
using pirldms::MsDBManagerImpl;
using pirldms::PirlCdsActionFactoryCallback;
using pirldms::PirlCdsCreateObjectImpl;

// Like the other creators here it allocates without throwing, so null means that memory ran out.
VaskImsCdsBrowse* CdsActionFactoryImpl::Create_Browse(VaskImsCdsActionFactory* owner, MsDBManager* db)
{
    return new (std::nothrow) CdsBrowseImpl(owner, db);
}

VaskImsCdsSearch* CdsActionFactoryImpl::Create_Search(VaskImsCdsActionFactory* owner, MsDBManager* db)
{
    return new (std::nothrow) CdsSearchImpl(owner, db);
}

// Gives one of three results: null when the action is not supported, the Java-backed action when a
// handler exists, or the native one.
VaskImsCdsCreateObject* CdsActionFactoryImpl::Create_CreateObject(VaskImsCdsActionFactory* owner,
                                                                  MsDBManager* db)
{
    // The cast gives null both for a null database and for one of another type, so one test covers
    // both.
    MsDBManagerImpl* database = dynamic_cast<MsDBManagerImpl*>(db);
    if (database == nullptr || !database->IsSupportedAction("CreateObject")) {
        return nullptr;
    }
    // The reference is global because it must outlive the thread attachment it was made under. The
    // action built from it takes it over.
    jobject handler = CreateCdsCreateObjectJava();
    if (handler != nullptr) {
        VaskImsCdsCreateObject* action = new (std::nothrow) PirlCdsCreateObjectImpl(handler, owner, db);
        if (action != nullptr) {
            return action;
        }
        // Nothing owns the reference then: release it on a thread of this call's attachment.
        int attached = 0;
        // The environment is fetched anew because CreateCdsCreateObjectJava may have detached this
        // thread already, and a JNIEnv is valid only while its thread is attached.
        JNIEnv* env = PirlJniUtil::GetJNIEnv(&attached);
        if (env != nullptr) {
            env->DeleteGlobalRef(handler);
            if (attached != 0) {
                PirlJniUtil::DetachVM();
            }
        }
    }
    // Reached without a Java handler and also when the Java-backed action could not be allocated.
    return new (std::nothrow) CdsCreateObjectImpl(owner, db);
}

namespace
{

// Kept apart from its caller so that the local references are dropped when it returns, before the
// caller detaches the thread. Their owners could not use the environment after that.
jobject createWith(JNIEnv* env)
{
    PirlLocalRef<jobject> factory(env, PirlCdsActionFactoryCallback::getCallback(env));
    if (!factory) {
        PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "jCdsActionFactory is null.");
        return nullptr;
    }
    PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "Call GetObjectClass.");
    PirlLocalRef<jclass> cls(env, env->GetObjectClass(factory.get()));
    if (!cls) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "jClass is null.");
        return nullptr;
    }
    PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "Call GetMethodID.");
    // Name and signature must match the Java method exactly: no arguments, and a
    // PirlCdsCreateObject returned. Otherwise the lookup gives null and leaves an exception
    // pending.
    jmethodID create = env->GetMethodID(cls.get(), "createCdsCreateObject",
                                        "()Lcom/tavo/pirl/dlna/dms/system/PirlCdsCreateObject;");
    if (create == nullptr) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "jMethodID is null.");
        return nullptr;
    }
    PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "Call createCdsCreateObject.");
    PirlLocalRef<jobject> handler(env, env->CallObjectMethod(factory.get(), create));
    // ClearException stands first so that it runs in every case; testing the handler first would
    // skip it for a throwing factory, which returns null.
    if (PirlJniUtil::ClearException(env) || !handler) {
        return nullptr; // a throwing or empty factory: the native CreateObject
    }
    // The local reference ends with this function, so the handler is handed on as a global one,
    // which the receiver must delete.
    jobject global = env->NewGlobalRef(handler.get());
    if (global == nullptr) {
        PirlJniUtil::ClearException(env);
    }
    return global;
}

} // namespace

jobject CdsActionFactoryImpl::CreateCdsCreateObjectJava()
{
    PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "CreateCdsCreateObjectJava.");
    JavaVM* vm = PirlJniUtil::GetVM();
    if (vm == nullptr) {
        PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "pJVM is null.");
        return nullptr;
    }
    int attached = 0;
    JNIEnv* env = PirlJniUtil::GetJNIEnv(vm, &attached);
    if (env == nullptr) {
        PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "pEnv is null.");
        return nullptr;
    }
    jobject handler = createWith(env);
    // Only an attachment made by this call is undone; a thread that was attached before still
    // needs its environment.
    if (attached != 0) {
        PirlJniUtil::DetachVM();
    }
    PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "CreateCdsCreateObjectJava exit.");
    return handler;
}
