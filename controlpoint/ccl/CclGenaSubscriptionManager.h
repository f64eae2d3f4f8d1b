// Keeps the application's GENA subscriptions going: subscribes on the GENA executor, renews
// on the control point's timer (on the timer's thread) shortly before a grant runs out, and
// follows the device list, dropping a subscription when its device goes and making it again
// when the device comes back. The subscriptions stay their owner's.
#ifndef CCL_GENA_SUBSCRIPTION_MANAGER_H
#define CCL_GENA_SUBSCRIPTION_MANAGER_H

#include <stdint.h>

#include <memory>

#include "CclDeviceListListener.h"
#include "CclGenaSubscription.h"
#include "CclGenaThreadPoolExecutor.h"
#include "PplThread.h"
#include "PplTime.h"
#include "VaskArrayListT.h"
#include "VaskMutex.h"
#include "VaskTimer.h"

class CclControlPoint;
class CclDevice;
class CclDeviceList;
class cclGenaTask;

// Lock order: the control point's device-list mutex, the list's listener mutex, this mutex,
// then a subscription's mutex or the GENA executor's. The mutex is never held during an
// exchange nor while the timer's Cancel waits for a running renewal.
class CclGenaSubscriptionManager : public CclDeviceListListener
{
  public:
    // Registers with the control point's device list (the caller must not hold its mutex).
    CclGenaSubscriptionManager(CclControlPoint& controlPoint, VaskTimer& timer,
                               CclGenaThreadPoolExecutor& executor, int n);
    // The same over the list itself, for tests and for owners that assemble the parts.
    CclGenaSubscriptionManager(CclDeviceList& list, VaskTimer& timer, CclGenaThreadPoolExecutor& executor,
                               int n);
    // Unregisters, then removes every subscription still listed (as RemoveGenaSubscription).
    ~CclGenaSubscriptionManager() override;

    bool IsMemoryAllocated() const { return m_entries != nullptr && m_registered; }

    // 0; 2000 for null, a subscription already listed, no memory, or a first subscribe task
    // that the GENA queue refused (the subscription is then not listed).
    int AddGenaSubscription(CclGenaSubscription* sub);
    // Cancels the exchange in flight and waits for it, cancels the renewal, takes the
    // subscription out and detaches it from the GENA control point; no UNSUBSCRIBE is sent.
    // When it returns, no timer entry, queued task or GENA control point refers to the
    // subscription and the caller may delete it, before or after the control point. Null
    // does nothing.
    void RemoveGenaSubscription(CclGenaSubscription* sub);
    // One subscribe or renewal step of a listed subscription: 0 or 2002.
    int Execute(CclGenaSubscription* sub);
    // The step a task asks for by id; a renewal runs only while it is the recorded one.
    int ExecuteTask(uint64_t id, bool renewal);

    void DeviceListUpdated(CclDeviceListEvent event, CclDevice const& device) override;

    // The timer handlers of renewal tasks. The task objects belong to the manager (one per
    // subscription, rescheduled after each exchange), so neither handler deletes them.
    static void TimerTaskHandler(void* task, PplTime const& time);
    static void TimerTaskCancelHandler(void* task, PplTime const& time);

  private:
    CclGenaSubscriptionManager(const CclGenaSubscriptionManager&) = delete;
    CclGenaSubscriptionManager& operator=(const CclGenaSubscriptionManager&) = delete;

    struct Entry;
    Entry* findBySub(const CclGenaSubscription* sub) const; // with m_mutex held
    Entry* findById(uint64_t id) const;                     // with m_mutex held
    int queueSubscribe(Entry* entry);                       // with m_mutex held
    int runStep(Entry* entry);   // entered with m_mutex held, returns with it released
    void waitIdle(Entry* entry); // with m_mutex held; waits until no step or device event uses it
    void listUpdated(CclDeviceListEvent event, CclDevice const& device);

    VaskMutex m_mutex; // guards the entries, their flags and the id counter
    std::unique_ptr<VaskArrayListT<Entry*>> m_entries;
    CclDeviceList& m_list;
    VaskTimer& m_timer;
    CclGenaThreadPoolExecutor& m_executor;
    PplCond m_idle; // broadcast when a step or a device event lets go of an entry
    uint64_t m_nextId;
    bool m_registered;
};

#endif
