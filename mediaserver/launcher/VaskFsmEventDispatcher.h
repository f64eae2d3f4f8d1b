// The generic event dispatcher: registered state machines, the event queue and the loop that
// hands each queued event to every machine, one event per wake-up. How the loop waits and is
// woken (Wait, Signal) is the derived dispatcher's.
#ifndef VASK_FSM_EVENT_DISPATCHER_H
#define VASK_FSM_EVENT_DISPATCHER_H

#include <atomic>

#include "VaskArrayListT.h"
#include "VaskFsm.h"
#include "VaskFsmEventQueue.h"
#include "VaskMutex.h"

// Lock order: the dispatcher's lock (held while a machine handles an event), the stop lock,
// the queue's mutex. A machine may queue events for itself while it is dispatched.
class VaskFsmEventDispatcher
{
  public:
    // The queue is not owned. Until Init the stop flag is set: no event is taken before the
    // machines are initialised.
    explicit VaskFsmEventDispatcher(VaskFsmEventQueue* queue);
    virtual ~VaskFsmEventDispatcher();

    // Runs every machine's Init in registration order (the first non-zero code is returned)
    // and clears the stop flag.
    virtual int Init();
    // The dispatch loop; returns only after StopDispatch: 0, or VASK_ERR_FAILURE at once when
    // the stop flag is already set. Events still queued at the stop are deleted undispatched.
    virtual int StartDispatch();
    // Sets the stop flag and wakes the loop. From then on Enqueue refuses every event.
    virtual int StopDispatch();
    virtual bool Wait() = 0;
    virtual void Signal() = 0;
    virtual int Lock();
    virtual int Unlock();

    // Not owned. VASK_ERR_FAILURE for null, a machine already registered, or a full list.
    int AddFsm(VaskFsm* fsm);
    // VASK_ERR_FAILURE for null or a machine not registered.
    int RemoveFsm(VaskFsm* fsm);
    // Queues the event and wakes the loop: 0, VASK_ERR_FAILURE once the stop flag is set, or
    // the queue's code. Any thread. On failure the caller still owns the event and deletes it.
    int Enqueue(const VaskFsmEvent& event);

    bool IsStopping() const { return m_stop.load(); }

    VaskFsmEventDispatcher(const VaskFsmEventDispatcher&) = delete;
    VaskFsmEventDispatcher& operator=(const VaskFsmEventDispatcher&) = delete;

  protected:
    // Deletes every queued event undispatched (under the dispatcher's lock).
    void drain();

  private:
    VaskMutex m_mutex;
    VaskFsmEventQueue* m_queue;
    VaskArrayListT<VaskFsm*> m_fsms; // under m_mutex
    std::atomic<bool> m_stop;
    // Orders setting the stop flag against storing an event, so that every event is either
    // stored before the final drain or refused. Not m_mutex, which a machine holds while it
    // queues events.
    VaskMutex m_stopMutex;
};

#endif
