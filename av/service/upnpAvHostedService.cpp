// Set-up and tear-down of a hosted AV service.
#include "upnpAvHostedService.h"

#include "UpnpAvStatus.h"
#include "UpnpDevAction.h"

// Keeps a hosted service unready while it is being built: the base's own verdict is saved in
// m_baseReady, and m_isReady stays false until markReady puts it back. setUp registers the service
// and fills it, and tearDown empties it again. Because tearDown clears what it has released, the
// destructor's call finds nothing left to do after a derived class has already made one.
upnpAvHostedService::upnpAvHostedService(upnpAvServiceRegistry& registry, const char* serviceType,
                                         const char* controlUrl, const char* eventSubUrl,
                                         UpnpServiceActionCallback actionCallback,
                                         UpnpServiceSubscriptionCallback subscriptionCallback)
    : UpnpService(serviceType, controlUrl, eventSubUrl, actionCallback, subscriptionCallback),
      m_registry(registry), m_registered(false), m_baseReady(m_isReady)
{
    m_isReady = false;
    m_actionCount = 0;
}

upnpAvHostedService::~upnpAvHostedService()
{
    tearDown();
}

bool upnpAvHostedService::IsMemoryAllocated() const
{
    return m_registry.Exists();
}

int upnpAvHostedService::setUp(const upnpAvStateVarInit* rows, int rowCount, UpnpDevAction** handlers,
                               int handlerCount)
{
    int rc = upnpAvSetUpService(m_registry, this, rows, rowCount, handlers, handlerCount, &m_registered);
    if (rc != UPNP_AV_OK) {
        return rc;
    }
    m_stateVariableCount = rowCount;
    // Ownership of the handlers passes to the service only here. After a failure they are already
    // deleted and the count is unchanged, so tearDown cannot delete them twice.
    for (int i = 0; i < handlerCount; ++i) {
        m_actions[m_actionCount++] = handlers[i];
    }
    return UPNP_AV_OK;
}

void upnpAvHostedService::tearDown()
{
    if (m_registered) {
        m_registry.Unregister(this);
        m_registered = false;
    }
    m_pStateVariable.reset();
    for (int32_t i = 0; i < m_actionCount; ++i) {
        delete m_actions[i];
        m_actions[i] = nullptr;
    }
    m_actionCount = 0;
}
