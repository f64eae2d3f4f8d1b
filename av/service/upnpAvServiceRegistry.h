// The process-wide registry of one hosted AV service type: the action and subscription
// callbacks find their service in it by URL. It exists while at least one service of the
// type is registered: the first registration creates it, the last removal deletes it.
#ifndef UPNP_AV_SERVICE_REGISTRY_H
#define UPNP_AV_SERVICE_REGISTRY_H

#include <cstdint>
#include <memory>

#include "UpnpArgument.h"
#include "UpnpServiceRegistry.h"
#include "VaskLockID.h"

class UpnpService;
class UpnpStateVariable;

// One row of a hosted AV service's state-variable table.
struct upnpAvStateVarInit {
    const char* name;
    const char* value;
    uint32_t evented;
    uint32_t maxEventRateMs; // 0: not moderated
    const char* initValue;   // what the table gives from getInitValue
    uint32_t flag;           // not used
};

class UpnpDevAction;
class upnpAvServiceRegistry;

// The set-up steps a hosted AV service runs after its base: register it (*registered tells
// whether it was), add the rows of its table in order, and check the handlers it made. A
// missing handler deletes them all (2002). The first failure stops and is returned.
int upnpAvSetUpService(upnpAvServiceRegistry& registry, UpnpService* service, const upnpAvStateVarInit* rows,
                       int rowCount, UpnpDevAction** handlers, int handlerCount, bool* registered);

// What a type's action and subscription callbacks do: find the service by URL and hand the
// request on. A request for no service gets 2000 and nothing is sent here: the SOAP server
// answers a request left unanswered with 501.
int upnpAvDispatchAction(upnpAvServiceRegistry& registry, const char* controlUrl, const char* actionName,
                         int argc, Arguments* args);
void upnpAvDispatchSubscription(upnpAvServiceRegistry& registry, const char* eventUrl, const char* sid);

// Every operation runs under the registry's own lock. A service found here is used after
// the lock is released: the device is finished before its services are destroyed.
class upnpAvServiceRegistry
{
  public:
    upnpAvServiceRegistry() {}

    // 0; 7004 when four are held; 7000 for a URL already registered; 2002.
    int Register(const UpnpService* service);
    // Removes the service; the registry goes with the last one.
    void Unregister(const UpnpService* service);
    UpnpService* FindByControlUrl(const char* url);  // null when none or no registry
    UpnpService* FindByEventSubUrl(const char* url); // null when none or no registry
    bool Exists();

  private:
    upnpAvServiceRegistry(const upnpAvServiceRegistry&) = delete;
    upnpAvServiceRegistry& operator=(const upnpAvServiceRegistry&) = delete;

    VaskLockID m_lock;
    std::unique_ptr<UpnpServiceRegistry> m_registry;
};

#endif
