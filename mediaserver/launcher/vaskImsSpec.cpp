// vaskImsSpec: creation and deletion of the specification proxy.
#include "vaskImsSpec.h"

#include <new>

#include "VaskMutex.h"

// Holds one proxy for the process: the first GetInstance call that brings a specification creates
// it, and later calls return it whatever they pass. The pointer is read and changed under one
// lock.
vaskImsSpec* vaskImsSpec::m_pInstance = nullptr;

namespace
{

VaskMutex& instanceLock()
{
    static VaskMutex lock;
    return lock;
}

} // namespace

vaskImsSpec* vaskImsSpec::GetInstance(VaskImsDeviceSpec* spec)
{
    VaskMutexGuard lock(instanceLock());
    if (m_pInstance == nullptr && spec != nullptr) {
        m_pInstance = new (std::nothrow) vaskImsSpec(spec);
    }
    return m_pInstance;
}

void vaskImsSpec::DeleteInstance()
{
    vaskImsSpec* instance;
    {
        VaskMutexGuard lock(instanceLock());
        instance = m_pInstance;
        m_pInstance = nullptr;
    }
    // Deleted after the lock is released, because the destructor takes the same lock.
    delete instance;
}

vaskImsSpec::~vaskImsSpec()
{
    VaskMutexGuard lock(instanceLock());
    if (m_pInstance == this) {
        m_pInstance = nullptr;
    }
}
