// Receiver of the events of a GENA subscription. Notify runs on a worker of the control
// point's callback server; the event and its texts are valid during the call only.
#ifndef UPNP_GENA_EVENT_OBSERVER_H
#define UPNP_GENA_EVENT_OBSERVER_H

#include "UpnpGenaEvent.h"

class UpnpGenaEventObserver
{
  public:
    virtual ~UpnpGenaEventObserver() {}
    virtual void Notify(const UpnpGenaEvent* event) = 0;
};

#endif
