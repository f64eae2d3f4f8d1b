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

// Hosts the AVTransport service: construction binds fixed URLs, one evented LastChange row and the
// action handlers, then creates the task table and finally marks the service ready. Actions and
// subscriptions arrive through two free functions that pass them on by URL through a registry
// shared by services of this type. A subscription is answered from the task table, while the Do
// operations here are fallbacks with fixed codes for a derived renderer to override. Tasks have to
// leave the table before the service is destroyed.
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
    // Built on the first call, at the latest when the constructor passes it to the base. It is
    // thus complete before any service is, so a service with static storage is destroyed ahead of
    // it.
    static upnpAvServiceRegistry services;
    return services;
}

} // namespace

int UpnpAvtHandleActionRequest(const char* controlUrl, const char* actionName, int argc, Arguments* args)
{
    return upnpAvDispatchAction(registry(), controlUrl, actionName, argc, args);
}

void UpnpAvtHandleSubscriptionRequest(const char* eventUrl, const char* sid)
{
    upnpAvDispatchSubscription(registry(), eventUrl, sid);
}

UpnpAVTransport::UpnpAVTransport(const char* /*controlUrl*/, const char* /*eventUrl*/)
    : upnpAvHostedService(registry(), m_SERVICE_TYPE, m_CONTROL_URL, m_EVENT_SUB_URL,
                          UpnpAvtHandleActionRequest, UpnpAvtHandleSubscriptionRequest)
{
    // LastChange must stay row 0: UpnpAvStateVariable::SetLastChange reads and writes the
    // service's table at that index.
    const upnpAvStateVarInit rows[] = {
        {"LastChange", m_EMPTY_EVENT, 1, LASTCHANGE_RATE_MS, m_EMPTY_EVENT, 0}};
    // DoRecord and DoX_SetBGMURI have no handler in this list, so overriding them does not by
    // itself make them reachable as actions. An entry is null when its allocation fails.
    UpnpDevAction* handlers[] = {
        new (std::nothrow) upnpAvtSetAVTransportURI(this),
        new (std::nothrow) upnpAvtSetNextAVTransportURI(this),
        new (std::nothrow) upnpAvtGetMediaInfo(this),
        new (std::nothrow) upnpAvtGetTransportInfo(this),
        new (std::nothrow) upnpAvtGetPositionInfo(this),
        new (std::nothrow) upnpAvtGetDeviceCapabilities(this),
        new (std::nothrow) upnpAvtGetTransportSettings(this),
        new (std::nothrow) upnpAvtPlay(this),
        new (std::nothrow) upnpAvtStop(this),
        new (std::nothrow) upnpAvtPause(this),
        new (std::nothrow) upnpAvtSeek(this),
        new (std::nothrow) upnpAvtNext(this),
        new (std::nothrow) upnpAvtPrevious(this),
        new (std::nothrow) upnpAvtSetPlayMode(this),
        new (std::nothrow) upnpAvtGetCurrentTransportActions(this),
        new (std::nothrow) upnpAvtSetRecordQualityMode(this),
        new (std::nothrow) upnpAvtDlnaGetBytePositionInfo(this),
    };
    // The constructor reports no error: returning early leaves an object that exists but was not
    // marked ready. The handler count follows the array, so adding an entry needs no other change
    // here.
    if (setUp(rows, 1, handlers, sizeof handlers / sizeof handlers[0]) != UPNP_AV_OK) {
        return;
    }
    // The table object and its entry array are separate allocations. If either fails the pointer
    // is reset, so a non-null table has its array.
    m_pTaskInstance.reset(new (std::nothrow) UpnpAvTaskInstance(TASK_CAPACITY));
    if (!m_pTaskInstance || !m_pTaskInstance->IsMemoryAllocated()) {
        m_pTaskInstance.reset();
        return;
    }
    markReady();
}

UpnpAVTransport::~UpnpAVTransport()
{
    // Tasks point into the table and the service: they go first.
    assert(!m_pTaskInstance || m_pTaskInstance->GetCount() == 0);
    // Called in this body because the task table and the merge lock are still alive here; they are
    // destroyed before the base destructor runs.
    tearDown();
}

UpnpAvTaskInstance* UpnpAVTransport::GetAvTaskInstance()
{
    // Null when the constructor stopped before the table was made. The service keeps ownership.
    return m_pTaskInstance.get();
}

void UpnpAVTransport::HandleSubscriptionRequest(const char* eventPath, const char* sid)
{
    // With no task registered there is no instance to list, so the subscriber gets no initial
    // event from here.
    if (eventPath == nullptr || strcmp(eventPath, m_EVENT_SUB_URL) != 0 || !m_isReady || !m_pStateVariable ||
        !m_pTaskInstance || m_pTaskInstance->GetCount() == 0) {
        return;
    }
    upnpRendererInitialEvent(this, m_pTaskInstance.get(), UpnpAvLastChange::KIND_AVT, m_EMPTY_EVENT,
                             eventPath, sid);
}

int UpnpAVTransport::DoSetAVTransportURI(unsigned int, const char*, const char*)
{
    // The fallbacks follow one split: 718 for actions a renderer has to offer, as no instance
    // exists at this level, and 401 for those AVTransport:1 leaves optional or that are vendor
    // extensions. A derived class that leaves one out thus reports it as unsupported.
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
