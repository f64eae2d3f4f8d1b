// What the AVTransport and RenderingControl services share: the initial LastChange event
// of a new subscriber.
#ifndef UPNP_RENDERER_SERVICE_H
#define UPNP_RENDERER_SERVICE_H

class UpnpAvTaskInstance;
class UpnpService;

// Sends the subscriber one LastChange listing every LastChange variable of every task, in
// table order. A document that cannot be built or does not fit is logged, never sent cut.
void upnpRendererInitialEvent(const UpnpService* service, UpnpAvTaskInstance* tasks, unsigned int kind,
                              const char* emptyEvent, const char* eventPath, const char* sid);

#endif
