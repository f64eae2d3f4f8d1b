// AVTransport service of a hosted renderer.
#include "UpnpAVTransport.h"

#include <cassert>
#include <cstring>
#include <new>

#include "UpnpAvLastChange.h"
#include "UpnpAvStatus.h"
#include "UpnpAvTaskInstance.h"
#include "upnpAvServiceRegistry.h"
#include "upnpAvtActions.h"
#include "upnpRendererService.h"

const char* const UpnpAVTransport::m_SERVICE_TYPE = "urn:schemas-upnp-org:service:AVTransport:1";
const char* const UpnpAVTransport::m_CONTROL_URL = "/upnp/control/AVTransport";
const char* const UpnpAVTransport::m_EVENT_SUB_URL = "/upnp/event/AVTransport";
const char* const UpnpAVTransport::m_EMPTY_EVENT =
    "<Event xmlns=\"urn:schemas-upnp-org:metadata-1-0/AVT/\"></Event>";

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

int UpnpAvtHandleActionRequest(const char* controlUrl, const char* actionName, int argc, Arguments* args)
{
    // Nothing is sent here: the SOAP server answers a request left unanswered with 501.
    UpnpService* service = registry().FindByControlUrl(controlUrl);
    if (service == nullptr) {
        return UPNP_AV_DEV_ERR_ACTION_FAILED;
    }
    return service->HandleActionRequest(controlUrl, actionName, argc, args);
}

void UpnpAvtHandleSubscriptionRequest(const char* eventUrl, const char* sid)
{
    UpnpService* service = registry().FindByEventSubUrl(eventUrl);
    if (service != nullptr) {
        service->HandleSubscriptionRequest(eventUrl, sid);
    }
}

UpnpAVTransport::UpnpAVTransport(const char* /*controlUrl*/, const char* /*eventUrl*/)
    : UpnpService(m_SERVICE_TYPE, m_CONTROL_URL, m_EVENT_SUB_URL, UpnpAvtHandleActionRequest,
                  UpnpAvtHandleSubscriptionRequest),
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
        make<upnpAvtSetAVTransportURI>,
        make<upnpAvtSetNextAVTransportURI>,
        make<upnpAvtGetMediaInfo>,
        make<upnpAvtGetTransportInfo>,
        make<upnpAvtGetPositionInfo>,
        make<upnpAvtGetDeviceCapabilities>,
        make<upnpAvtGetTransportSettings>,
        make<upnpAvtPlay>,
        make<upnpAvtStop>,
        make<upnpAvtPause>,
        make<upnpAvtSeek>,
        make<upnpAvtNext>,
        make<upnpAvtPrevious>,
        make<upnpAvtSetPlayMode>,
        make<upnpAvtGetCurrentTransportActions>,
        make<upnpAvtSetRecordQualityMode>,
        make<upnpAvtDlnaGetBytePositionInfo>,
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

UpnpAVTransport::~UpnpAVTransport()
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

bool UpnpAVTransport::IsMemoryAllocated() const
{
    return registry().Exists();
}

UpnpAvTaskInstance* UpnpAVTransport::GetAvTaskInstance()
{
    return m_pTaskInstance.get();
}

void UpnpAVTransport::HandleSubscriptionRequest(const char* eventPath, const char* sid)
{
    if (eventPath == nullptr || strcmp(eventPath, m_EVENT_SUB_URL) != 0 || !m_isReady || !m_pStateVariable ||
        !m_pTaskInstance || m_pTaskInstance->GetCount() == 0) {
        return;
    }
    upnpRendererInitialEvent(this, m_pTaskInstance.get(), UpnpAvLastChange::KIND_AVT, m_EMPTY_EVENT,
                             eventPath, sid);
}

int UpnpAVTransport::DoSetAVTransportURI(unsigned int, const char*, const char*)
{
    return UPNP_AVT_ERR_INVALID_INSTANCE;
}

int UpnpAVTransport::DoSetNextAVTransportURI(unsigned int, const char*, const char*)
{
    return UPNP_AV_DEV_ERR_NO_ACTION;
}

int UpnpAVTransport::DoGetMediaInfo(unsigned int, unsigned int*, char**, char**, char**, char**, char**,
                                    char**, char**, char**)
{
    return UPNP_AVT_ERR_INVALID_INSTANCE;
}

int UpnpAVTransport::DoGetTransportInfo(unsigned int, char**, char**, char**)
{
    return UPNP_AVT_ERR_INVALID_INSTANCE;
}

int UpnpAVTransport::DoGetPositionInfo(unsigned int, unsigned int*, char**, char**, char**, char**, char**,
                                       int*, int*)
{
    return UPNP_AVT_ERR_INVALID_INSTANCE;
}

int UpnpAVTransport::DoGetDeviceCapabilities(unsigned int, UpnpCsvString**, UpnpCsvString**, char**)
{
    return UPNP_AVT_ERR_INVALID_INSTANCE;
}

int UpnpAVTransport::DoGetTransportSettings(unsigned int, char**, char**)
{
    return UPNP_AVT_ERR_INVALID_INSTANCE;
}

int UpnpAVTransport::DoPlay(unsigned int, const char*)
{
    return UPNP_AVT_ERR_INVALID_INSTANCE;
}

int UpnpAVTransport::DoStop(unsigned int)
{
    return UPNP_AVT_ERR_INVALID_INSTANCE;
}

int UpnpAVTransport::DoPause(unsigned int)
{
    return UPNP_AV_DEV_ERR_NO_ACTION;
}

int UpnpAVTransport::DoRecord(unsigned int)
{
    return UPNP_AV_DEV_ERR_NO_ACTION;
}

int UpnpAVTransport::DoSeek(unsigned int, const char*, const char*)
{
    return UPNP_AVT_ERR_INVALID_INSTANCE;
}

int UpnpAVTransport::DoNext(unsigned int)
{
    return UPNP_AVT_ERR_INVALID_INSTANCE;
}

int UpnpAVTransport::DoPrevious(unsigned int)
{
    return UPNP_AVT_ERR_INVALID_INSTANCE;
}

int UpnpAVTransport::DoSetPlayMode(unsigned int, const char*)
{
    return UPNP_AV_DEV_ERR_NO_ACTION;
}

int UpnpAVTransport::DoSetRecordQualityMode(unsigned int, const char*)
{
    return UPNP_AV_DEV_ERR_NO_ACTION;
}

int UpnpAVTransport::DoGetCurrentTransportActions(unsigned int, UpnpCsvString**)
{
    return UPNP_AV_DEV_ERR_NO_ACTION;
}

int UpnpAVTransport::DoX_DLNA_GetBytePositionInfo(unsigned int, char**, char**, char**)
{
    return UPNP_AV_DEV_ERR_NO_ACTION;
}

int UpnpAVTransport::DoX_SetBGMURI(unsigned int, const char*, const char*, const char*)
{
    return UPNP_AV_DEV_ERR_NO_ACTION;
}
