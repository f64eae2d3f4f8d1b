// The frame every hosted AV service shares over the device framework's service: its entry
// in the type's registry, the set-up of its state variables and action handlers, and the
// tear-down order that keeps callbacks away from a service being destroyed.
#ifndef UPNP_AV_HOSTED_SERVICE_H
#define UPNP_AV_HOSTED_SERVICE_H

#include "UpnpService.h"
#include "upnpAvServiceRegistry.h"

class upnpAvHostedService : public UpnpService
{
  public:
    bool IsMemoryAllocated() const; // the type's registry exists

  protected:
    // The service is not ready until markReady, whatever the base made of it.
    upnpAvHostedService(upnpAvServiceRegistry& registry, const char* serviceType, const char* controlUrl,
                        const char* eventSubUrl, UpnpServiceActionCallback actionCallback,
                        UpnpServiceSubscriptionCallback subscriptionCallback);
    ~upnpAvHostedService() override;

    // Registers the service, adds the rows in order and takes the handlers as its actions.
    // The first failure is returned; a missing handler deletes them all (2002).
    int setUp(const upnpAvStateVarInit* rows, int rowCount, UpnpDevAction** handlers, int handlerCount);
    // Ready as the base made it.
    void markReady() { m_isReady = m_baseReady; }
    // Leaves the registry first, so no callback finds the service any more; then the table,
    // whose destructor waits for a moderated event still due on the shared timer, which calls
    // back into the service; then the actions. A derived destructor calls it first, while the
    // service is whole. It runs once.
    void tearDown();

  private:
    upnpAvServiceRegistry& m_registry;
    bool m_registered; // a service refused for a duplicate URL must not remove the one it met
    bool m_baseReady;
};

#endif
