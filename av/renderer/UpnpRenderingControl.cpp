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

// Publishes rendering control as a hosted service and routes incoming requests to it. The two free
// functions are handed to the base class as callbacks and find the target service through the
// shared registry. The constructor sets up the variable and handlers, then the task table, and
// marks the service ready only when all of that succeeded. Tasks add themselves to the table
// later, and a new subscriber gets an initial event once at least one task exists.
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
    // Created on first use, which is at the latest when the first service is constructed. A static
    // service is therefore destroyed before the registry it refers to.
    static upnpAvServiceRegistry services;
    return services;
}

} // namespace

int UpnpRcsHandleActionRequest(const char* controlUrl, const char* actionName, int argc, Arguments* args)
{
    return upnpAvDispatchAction(registry(), controlUrl, actionName, argc, args);
}

void UpnpRcsHandleSubscriptionRequest(const char* eventUrl, const char* sid)
{
    upnpAvDispatchSubscription(registry(), eventUrl, sid);
}

UpnpRenderingControl::UpnpRenderingControl(const char* /*controlUrl*/, const char* /*eventUrl*/)
    : upnpAvHostedService(registry(), m_SERVICE_TYPE, m_CONTROL_URL, m_EVENT_SUB_URL,
                          UpnpRcsHandleActionRequest, UpnpRcsHandleSubscriptionRequest)
{
    const upnpAvStateVarInit rows[] = {
        {"LastChange", m_EMPTY_EVENT, 1, LASTCHANGE_RATE_MS, m_EMPTY_EVENT, 0}};
    // The count passed to setUp comes from the array size, so a handler added here is included
    // without another change.
    UpnpDevAction* handlers[] = {
        new (std::nothrow) upnpRcsListPresets(this), new (std::nothrow) upnpRcsSelectPreset(this),
        new (std::nothrow) upnpRcsGetMute(this),     new (std::nothrow) upnpRcsSetMute(this),
        new (std::nothrow) upnpRcsGetVolume(this),   new (std::nothrow) upnpRcsSetVolume(this),
    };
    // Returning before markReady leaves the service not ready and without a task table, so
    // HandleSubscriptionRequest sends nothing.
    if (setUp(rows, 1, handlers, sizeof handlers / sizeof handlers[0]) != UPNP_AV_OK) {
        return;
    }
    m_pTaskInstance.reset(new (std::nothrow) UpnpAvTaskInstance(TASK_CAPACITY));
    // A table whose own memory is missing is dropped, so GetAvTaskInstance returns null instead of
    // an unusable table and tasks can detect the failure.
    if (!m_pTaskInstance || !m_pTaskInstance->IsMemoryAllocated()) {
        m_pTaskInstance.reset();
        return;
    }
    markReady();
}

UpnpRenderingControl::~UpnpRenderingControl()
{
    // Tasks point into the table and the service: they go first.
    assert(!m_pTaskInstance || m_pTaskInstance->GetCount() == 0);
    // Called in this body because the task table and the LastChange lock are members here and
    // would already be gone when the base destructor runs.
    tearDown();
}

UpnpAvTaskInstance* UpnpRenderingControl::GetAvTaskInstance()
{
    return m_pTaskInstance.get();
}

void UpnpRenderingControl::HandleSubscriptionRequest(const char* eventPath, const char* sid)
{
    // The null test has to precede strcmp. With no task in the table there is no instance to
    // describe, so the subscriber gets no initial event from here.
    if (eventPath == nullptr || strcmp(eventPath, m_EVENT_SUB_URL) != 0 || !m_isReady || !m_pStateVariable ||
        !m_pTaskInstance || m_pTaskInstance->GetCount() == 0) {
        return;
    }
    upnpRendererInitialEvent(this, m_pTaskInstance.get(), UpnpAvLastChange::KIND_RCS, m_EMPTY_EVENT,
                             eventPath, sid);
}

// The id is not looked up: this class answers as if no instance existed, and a derived class
// overrides the method to reach its tasks.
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
