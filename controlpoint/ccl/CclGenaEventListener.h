// The application's receiver of one GENA subscription's events and state changes. Both
// calls run with the subscription's mutex held: they must not call back into it.
#ifndef CCL_GENA_EVENT_LISTENER_H
#define CCL_GENA_EVENT_LISTENER_H

#include "UpnpGenaEvent.h"

class CclGenaEventListener
{
  public:
    enum CclGenaSubscriptionEvent {
        SUBSCRIBED = 0,
        SUBSCRIBE_FAILED = 1,
        RENEW_FAILED = 2,
        DEVICE_REMOVED = 3,
        DEVICE_BACK = 4,
    };

    virtual ~CclGenaEventListener() {}
    // The event is valid during the call only.
    virtual void EventOccured(const char* udn, const UpnpGenaEvent& event) = 0;
    // True asks for the subscription to be queued again (used after a failed exchange).
    virtual bool StateChanged(const char* udn, CclGenaSubscriptionEvent code) = 0;
};

#endif
