// A GENA subscription of the application control point to one service of one device. It is
// its own event observer, passes events and state changes to an application listener, and
// is driven by the subscription manager (subscribe, renew, device gone and back).
#ifndef CCL_GENA_SUBSCRIPTION_H
#define CCL_GENA_SUBSCRIPTION_H

#include <stdint.h>

#include <atomic>
#include <memory>

#include "CclGenaEventListener.h"
#include "UpnpGenaEventObserver.h"
#include "UpnpGenaSubscription.h"
#include "UpnpGenericCP.h"
#include "VaskMutex.h"
#include "VaskString.h"

class UpnpGenaControlPoint;
class UpnpGenaRequest;
class cclGenaTask;

// Lock order: the GENA control point's table mutex before this mutex (NOTIFY delivery), so
// nothing here calls the GENA control point with the mutex held.
class CclGenaSubscription : public UpnpGenaSubscription, public UpnpGenaEventObserver, public UpnpCpGenaClient
{
  public:
    enum CclGenaSubscriptionState {
        STATE_NOT_SUBSCRIBED = 0,
        STATE_SUBSCRIBED = 1,
        STATE_CANCELLED = 2, // final
        STATE_DEVICE_GONE = 3,
    };
    // What DeviceStateChanged is told (the device list's added and removed events).
    enum { DEVICE_BACK = 0, DEVICE_GONE = 1 };

    static constexpr int m_DEFAULT_MINIMUM_TIMEOUT = 10;
    static constexpr int m_DEFAULT_TIMEOUT_MARGIN = 1;
    static constexpr int m_MAX_RESUB_TIMEOUT = 86400; // one day

    CclGenaSubscription(const char* udn, UpnpGenaControlPoint* controlPoint);
    ~CclGenaSubscription() override; // detaches itself (Detach)

    bool IsMemoryAllocated() const { return !m_udn.IsNull(); }

    // Registers with the generic control point that owns the GENA control point, so that its
    // stop detaches this subscription. 0, or the registration's error.
    int AttachGenericCP(UpnpGenericCP& genericCP);
    // Out of the GENA control point's table and of the generic control point's clients; the
    // subscription no longer refers to either and its exchanges fail from here on.
    void Detach();
    void DetachGena() override;

    const char* GetUDN() const { return m_udn.CStr(); }
    int GetState();
    void SetState(int state); // ignored once cancelled
    void SetGenaEventListener(CclGenaEventListener* listener);
    void SetMinimumTimeout(int seconds);
    int GetMinimumTimeout();
    void SetTimeoutMargin(int seconds);
    int GetTimeoutMargin();
    // Seconds to the next renewal: max(granted, minimum) - margin, an infinite grant counting
    // as 0; clamped to 1 .. one day.
    int GetResubTimeout();
    static int ComputeResubTimeout(int granted, int minimum, int margin);

    void SetTimerTask(cclGenaTask* task) { m_timerTask.store(task); }
    cclGenaTask* GetTimerTask() const { return m_timerTask.load(); }

    // One subscribe (state 0) or renewal (state 1) exchange; *requeue tells whether the
    // listener asked for a fresh subscribe. 2000 in another state, 2002, else the exchange's.
    int Execute(bool* requeue);
    // Aborts the exchange in flight, if any.
    void Cancel();
    void Notify(const UpnpGenaEvent* event) override;
    // DEVICE_BACK: state 0, listener told 4, true (queue a subscribe). DEVICE_GONE: out of the
    // GENA control point's table, state 3, listener told 3, false. Nothing in state 2.
    bool DeviceStateChanged(int event);
    // The event URL for the next exchange (the device came back at another address). Applied
    // when the next Execute starts, so a request in flight keeps reading its own URL. 2002.
    int SetNextEventSubURL(const char* url);
    // The event URL the next exchange will use.
    VaskString GetCurrentEventSubURL();
    // The service this subscription is for, so that its current event URL can be found again
    // in a new tree of the device. Set by the builder before the subscription is shared.
    int SetServiceType(const char* serviceType, int version);
    const char* GetServiceType() const { return m_serviceType.CStr(); }
    int GetServiceVersion() const { return m_serviceVersion; }

  private:
    CclGenaSubscription(const CclGenaSubscription&) = delete;
    CclGenaSubscription& operator=(const CclGenaSubscription&) = delete;

    VaskMutex m_mutex; // guards everything below except the timer task
    VaskString m_udn;
    int32_t m_state;
    UpnpGenaRequest* m_request; // the exchange in flight, owned by Execute
    CclGenaEventListener* m_listener;
    UpnpGenaControlPoint* m_controlPoint;  // not owned; null once detached
    UpnpGenericCP* m_genericCP;            // not owned; null unless attached
    std::atomic<cclGenaTask*> m_timerTask; // not owned; written by the manager without our mutex
    int32_t m_minimumTimeout;
    int32_t m_timeoutMargin;
    VaskString m_nextEventSubURL; // null unless a new URL waits for the next Execute
    VaskString m_serviceType;     // fixed once shared
    int32_t m_serviceVersion;
};

#endif
