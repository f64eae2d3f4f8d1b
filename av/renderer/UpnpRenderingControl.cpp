// RenderingControl service of a hosted renderer.
#include "UpnpRenderingControl.h"

#include <cassert>
#include <cstring>
#include <new>

#include "UpnpAvLastChange.h"
#include "UpnpAvStatus.h"
#include "UpnpAvTaskInstance.h"
#include "upnpAvServiceRegistry.h"
#include "upnpRcsActions.h"
#include "upnpRendererService.h"

const char* const UpnpRenderingControl::m_SERVICE_TYPE = "urn:schemas-upnp-org:service:RenderingControl:1";
const char* const UpnpRenderingControl::m_CONTROL_URL = "/upnp/control/RenderingControl";
const char* const UpnpRenderingControl::m_EVENT_SUB_URL = "/upnp/event/RenderingControl";
const char* const UpnpRenderingControl::m_EMPTY_EVENT =
    "<Event xmlns=\"urn:schemas-upnp-org:metadata-1-0/RCS/\"></Event>";

namespace
{

// The type's registry: it exists while a service of the type is registered.
upnpAvServiceRegistry& registry()
{
    static upnpAvServiceRegistry services;
    return services;
}

template <class T> UpnpDevAction* make(UpnpService* service)
{
    return new (std::nothrow) T(service);
}

} // namespace

int UpnpRcsHandleActionRequest(const char* controlUrl, const char* actionName, int argc, Arguments* args)
{
    // Nothing is sent here: the SOAP server answers a request left unanswered with 501.
    UpnpService* service = registry().FindByControlUrl(controlUrl);
    if (service == nullptr) {
        return UPNP_AV_DEV_ERR_ACTION_FAILED;
    }
    return service->HandleActionRequest(controlUrl, actionName, argc, args);
}

void UpnpRcsHandleSubscriptionRequest(const char* eventUrl, const char* sid)
{
    UpnpService* service = registry().FindByEventSubUrl(eventUrl);
    if (service != nullptr) {
        service->HandleSubscriptionRequest(eventUrl, sid);
    }
}

UpnpRenderingControl::UpnpRenderingControl(const char* /*controlUrl*/, const char* /*eventUrl*/)
    : UpnpService(m_SERVICE_TYPE, m_CONTROL_URL, m_EVENT_SUB_URL, UpnpRcsHandleActionRequest,
                  UpnpRcsHandleSubscriptionRequest),
      m_registered(false)
{
    const bool ready = m_isReady;
    m_isReady = false;
    m_actionCount = 0;
    if (registry().Register(this) != UPNP_AV_OK) {
        return;
    }
    m_registered = true;
    m_stateVariableCount = 1;
    if (!m_pStateVariable ||
        m_pStateVariable->AddStateVariable("LastChange", m_EMPTY_EVENT, true, LASTCHANGE_RATE_MS,
                                           m_EMPTY_EVENT, false) != UPNP_AV_OK) {
        return;
    }
    UpnpDevAction* (*const makers[])(UpnpService*) = {
        make<upnpRcsListPresets>, make<upnpRcsSelectPreset>, make<upnpRcsGetMute>,
        make<upnpRcsSetMute>,     make<upnpRcsGetVolume>,    make<upnpRcsSetVolume>,
    };
    bool complete = true;
    for (auto maker : makers) {
        UpnpDevAction* action = maker(this);
        complete = complete && action != nullptr;
        m_actions[m_actionCount++] = action;
    }
    if (!complete) {
        for (int i = 0; i < m_actionCount; i++) {
            delete m_actions[i];
        }
        m_actionCount = 0;
        return;
    }
    m_pTaskInstance.reset(new (std::nothrow) UpnpAvTaskInstance(TASK_CAPACITY));
    if (!m_pTaskInstance || !m_pTaskInstance->IsMemoryAllocated()) {
        m_pTaskInstance.reset();
        return;
    }
    m_isReady = ready;
}

UpnpRenderingControl::~UpnpRenderingControl()
{
    if (m_registered) {
        registry().Unregister(this);
    }
    for (int i = 0; i < m_actionCount; i++) {
        delete m_actions[i];
    }
    m_actionCount = 0;
    // Tasks point into the table and the service: they go first.
    assert(!m_pTaskInstance || m_pTaskInstance->GetCount() == 0);
    // Waits for a moderated LastChange event still due while this is the object it notifies.
    m_pStateVariable.reset();
}

bool UpnpRenderingControl::IsMemoryAllocated() const
{
    return registry().Exists();
}

UpnpAvTaskInstance* UpnpRenderingControl::GetAvTaskInstance()
{
    return m_pTaskInstance.get();
}

void UpnpRenderingControl::HandleSubscriptionRequest(const char* eventPath, const char* sid)
{
    if (eventPath == nullptr || strcmp(eventPath, m_EVENT_SUB_URL) != 0 || !m_isReady || !m_pStateVariable ||
        !m_pTaskInstance || m_pTaskInstance->GetCount() == 0) {
        return;
    }
    upnpRendererInitialEvent(this, m_pTaskInstance.get(), UpnpAvLastChange::KIND_RCS, m_EMPTY_EVENT,
                             eventPath, sid);
}

int UpnpRenderingControl::DoListPresets(unsigned int, UpnpCsvString**)
{
    return UPNP_RCS_ERR_INVALID_INSTANCE;
}

int UpnpRenderingControl::DoSelectPreset(unsigned int, const char*)
{
    return UPNP_RCS_ERR_INVALID_INSTANCE;
}

int UpnpRenderingControl::DoGetMute(unsigned int, const char*, bool*)
{
    return UPNP_AV_DEV_ERR_NO_ACTION;
}

int UpnpRenderingControl::DoSetMute(unsigned int, const char*, bool)
{
    return UPNP_AV_DEV_ERR_NO_ACTION;
}

int UpnpRenderingControl::DoGetVolume(unsigned int, const char*, unsigned int*)
{
    return UPNP_AV_DEV_ERR_NO_ACTION;
}

int UpnpRenderingControl::DoSetVolume(unsigned int, const char*, unsigned int)
{
    return UPNP_AV_DEV_ERR_NO_ACTION;
}

int UpnpRenderingControl::DoGetVolumeDB(unsigned int, const char*, int*)
{
    return UPNP_AV_DEV_ERR_NO_ACTION;
}

int UpnpRenderingControl::DoSetVolumeDB(unsigned int, const char*, int)
{
    return UPNP_AV_DEV_ERR_NO_ACTION;
}
