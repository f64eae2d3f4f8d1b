// Action facade.
#include "UpnpAction.h"

#include <new>

#include "UpnpStatus.h"

UpnpAction::UpnpAction(const UpnpScpdAction* scpd)
    : m_scpd(scpd ? new (std::nothrow) UpnpScpdAction(*scpd) : nullptr)
{
    // A copy can exist and still have failed inside. It is dropped here, so m_scpd is either null
    // or whole and IsMemoryAllocated() needs to test only the pointer.
    if (m_scpd && !m_scpd->IsMemoryAllocated()) {
        delete m_scpd;
        m_scpd = nullptr;
    }
}

UpnpAction::~UpnpAction()
{
    delete m_scpd;
}

int UpnpAction::Send()
{
    // Preset so that a getImpl which returns null without writing an error still makes the call
    // fail, not return an accidental 0.
    int error = UPNP_ERR_INVALID;
    upnpActionImpl* impl = getImpl(&error);
    return impl ? impl->Send() : error;
}

int UpnpAction::GetConstValue(const char* name, const char** value)
{
    int error = UPNP_ERR_INVALID;
    upnpActionImpl* impl = getImpl(&error);
    return impl ? impl->GetConstValue(name, value) : error;
}

int UpnpAction::GetValue(const char* name, char** value)
{
    int error = UPNP_ERR_INVALID;
    upnpActionImpl* impl = getImpl(&error);
    return impl ? impl->GetValue(name, value) : error;
}

int UpnpAction::SetValue(const char* name, const char* value)
{
    int error = UPNP_ERR_INVALID;
    upnpActionImpl* impl = getImpl(&error);
    return impl ? impl->SetValue(name, value) : error;
}

int UpnpAction::SetResponseHeaderFilter(VaskNameFilter* filter)
{
    int error = UPNP_ERR_INVALID;
    upnpActionImpl* impl = getImpl(&error);
    return impl ? impl->SetResponseHeaderFilter(filter) : error;
}

const char* UpnpAction::GetResponseHeader(const char* name)
{
    int error = UPNP_ERR_INVALID;
    upnpActionImpl* impl = getImpl(&error);
    // The error is dropped because the return type has no room for it: a caller cannot tell a
    // missing implementation from a null the implementation gave back.
    return impl ? impl->GetResponseHeader(name) : nullptr;
}
