// The media server's event dispatcher: the generic dispatch loop on a thread of its own,
// woken by a semaphore posted once per queued event.
#ifndef VASK_IMS_EVENT_DISPATCHER_H
#define VASK_IMS_EVENT_DISPATCHER_H

#include "PplThread.h"
#include "VaskFsmEventDispatcher.h"
#include "VaskThread.h"
#include "VaskThreadRunnable.h"

class VaskImsEventDispatcher : public VaskFsmEventDispatcher, public VaskThreadRunnable
{
  public:
    // The queue is not owned; the thread gets stackSize bytes and priority.
    VaskImsEventDispatcher(VaskFsmEventQueue* queue, int stackSize, int priority);
    // Stops and joins a thread that still runs, then destroys the semaphore.
    ~VaskImsEventDispatcher() override;

    // Creates the semaphore (VASK_ERR_NO_MEMORY, VASK_ERR_FAILURE) and the thread object
    // (VASK_ERR_NO_MEMORY), then runs the machines' Init; on failure both are destroyed again.
    int Init() override;
    // Starts the dispatch thread: VASK_ERR_FAILURE before Init, else the thread's start code
    // (on failure the thread object and the semaphore are destroyed).
    int StartDispatch() override;
    // Sets the stop flag, wakes the thread and joins it. Not from the dispatch thread.
    int StopDispatch() override;
    bool Wait() override;
    void Signal() override;

    // The thread's body: the generic dispatch loop.
    int Run() override;
    // Joins and deletes the thread when there is one; when it never started and the stop flag
    // is set, deletes the events queued meanwhile.
    void Stop() override;

  private:
    void destroySemaphore();

    PplSem* m_sem;        // owned; created by Init
    VaskThread* m_thread; // owned
    int m_stackSize;
    int m_priority;
};

#endif
