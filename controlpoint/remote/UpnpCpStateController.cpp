// UpnpCpStateController: forwards to the state manager instance.
#include "UpnpCpStateController.h"

#include "UpnpCpStatus.h"
#include "upnpCpStateManager.h"

// Passes network interface calls on to the shared state manager. Init must come first, since it
// fetches the manager pointer that each forwarding call tests; before that they return
// UPNP_ERR_NOT_INITIALISED, afterwards the manager's own result. The manager is not deleted here.
UpnpCpStateController::UpnpCpStateController()
    : m_manager(nullptr), m_initialised(false), m_path(VaskString::NONE)
{
}

UpnpCpStateController::~UpnpCpStateController()
{
    if (m_initialised) {
        Finish();
    }
}

int UpnpCpStateController::Init(const char* path)
{
    // Init returns 0 even if this yields null; IsInstanceValid tells the two cases apart, and the
    // forwarding calls then keep refusing.
    m_manager = upnpCpStateManager::GetInstance();
    m_path = path;
    m_initialised = true;
    return 0;
}

int UpnpCpStateController::Finish()
{
    return m_initialised ? 0 : UPNP_CP_ERR_RUNNING;
}

int UpnpCpStateController::AddNwIf(const char* name)
{
    return m_manager != nullptr ? m_manager->AddNwIf(name) : UPNP_ERR_NOT_INITIALISED;
}

int UpnpCpStateController::RemoveAllNwIf()
{
    return m_manager != nullptr ? m_manager->RemoveAllNwIf() : UPNP_ERR_NOT_INITIALISED;
}

int UpnpCpStateController::Enable(const char* name)
{
    return m_manager != nullptr ? m_manager->Enable(name) : UPNP_ERR_NOT_INITIALISED;
}

int UpnpCpStateController::Disable(const char* name)
{
    return m_manager != nullptr ? m_manager->Disable(name) : UPNP_ERR_NOT_INITIALISED;
}

int UpnpCpStateController::EnableAll()
{
    return m_manager != nullptr ? m_manager->EnableAll() : UPNP_ERR_NOT_INITIALISED;
}

int UpnpCpStateController::DisableAll()
{
    return m_manager != nullptr ? m_manager->DisableAll() : UPNP_ERR_NOT_INITIALISED;
}
