// What the AVTransport and RenderingControl services share: the per-type registry through
// which their C callbacks find a service, and the initial LastChange event of a subscriber.
#ifndef UPNP_RENDERER_SERVICE_H
#define UPNP_RENDERER_SERVICE_H

#include "UpnpArgument.h"
#include "VaskLockID.h"

class UpnpAvTaskInstance;
class UpnpService;
class UpnpServiceRegistry;

// A service type's registry: created with the first service registered, deleted with the
// last one unregistered, always under the lock.
struct upnpRendererRegistry {
    UpnpServiceRegistry** registry; // the type's global
    VaskLockID* lock;
};

// 0, 2002 without memory, or the registry's 7000 / 7004.
int upnpRendererRegister(const upnpRendererRegistry& r, UpnpService* service);
void upnpRendererUnregister(const upnpRendererRegistry& r, UpnpService* service);
bool upnpRendererRegistryExists(const upnpRendererRegistry& r);
// 501 when no service of the type has the control URL (nothing is sent), else the
// service's answer.
int upnpRendererAction(const upnpRendererRegistry& r, const char* controlUrl, const char* actionName,
                       int argc, Arguments* args);
void upnpRendererSubscription(const upnpRendererRegistry& r, const char* eventUrl, const char* sid);

// Sends the subscriber one LastChange listing every LastChange variable of every task, in
// table order. A document that cannot be built or does not fit is logged, never sent cut.
void upnpRendererInitialEvent(const UpnpService* service, UpnpAvTaskInstance* tasks, unsigned int kind,
                              const char* emptyEvent, const char* eventPath, const char* sid);

#endif
