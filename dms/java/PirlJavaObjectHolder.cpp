// The registered Java objects' holder.
#include "PirlJavaObjectHolder.h"

#include "PirlError.h"
#include "PirlJniUtil.h"

// Guards a single global reference with a mutex: Set fills the slot only when it is empty, Clear
// empties it, and NewLocalRef hands out references made under the lock.
int PirlJavaObjectHolder::Set(JNIEnv* env, jobject obj)
{
    if (env == nullptr || obj == nullptr) {
        return PIRL_ERR_INVALID_ARG;
    }
    VaskMutexGuard lock(m_mutex);
    if (m_ref != nullptr) {
        return PIRL_ERR_INVALID_STATE;
    }
    m_ref = env->NewGlobalRef(obj);
    if (m_ref == nullptr) {
        PirlJniUtil::ClearException(env);
        return PIRL_ERR_NOMEM;
    }
    return PIRL_ERR_NONE;
}

int PirlJavaObjectHolder::Clear(JNIEnv* env)
{
    jobject ref;
    {
        VaskMutexGuard lock(m_mutex);
        if (m_ref == nullptr || env == nullptr) {
            return PIRL_ERR_INVALID_STATE;
        }
        // Emptying the slot under the lock means that of two concurrent calls only one gets the
        // reference to delete; the deletion itself needs no lock.
        ref = m_ref;
        m_ref = nullptr;
    }
    env->DeleteGlobalRef(ref);
    return PIRL_ERR_NONE;
}

bool PirlJavaObjectHolder::IsSet()
{
    VaskMutexGuard lock(m_mutex);
    return m_ref != nullptr;
}

jobject PirlJavaObjectHolder::NewLocalRef(JNIEnv* env)
{
    VaskMutexGuard lock(m_mutex);
    if (m_ref == nullptr || env == nullptr) {
        return nullptr;
    }
    jobject local = env->NewLocalRef(m_ref);
    PirlJniUtil::ClearException(env);
    return local;
}
