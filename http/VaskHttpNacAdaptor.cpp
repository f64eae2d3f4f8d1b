// Forwards access checks to a replaceable inner access control.
#include "VaskHttpNacAdaptor.h"

#include "VaskStatus.h"

// A check holds the mutex for the whole inner call, so SetHttpNac waits for a running check to
// finish, and concurrent checks run one after another.
VaskHttpNacAdaptor::VaskHttpNacAdaptor() : m_nac(nullptr) {}

VaskHttpNacAdaptor::~VaskHttpNacAdaptor() {}

void VaskHttpNacAdaptor::SetHttpNac(VaskHttpNac* nac)
{
    VaskMutexGuard guard(m_mutex);
    m_nac = nac;
}

int VaskHttpNacAdaptor::CheckAccess(VaskHttpAccessInfo& info)
{
    VaskMutexGuard guard(m_mutex);
    if (m_nac == nullptr) {
        return VASK_ACCESS_ALLOWED;
    }
    return m_nac->CheckAccess(info);
}
