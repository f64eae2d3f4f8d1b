// The queue interface between the senders of state-machine events and the dispatcher.
#ifndef VASK_FSM_EVENT_QUEUE_H
#define VASK_FSM_EVENT_QUEUE_H

#include "VaskFsmEvent.h"

class VaskFsmEventQueue
{
  public:
    virtual ~VaskFsmEventQueue() {}
    // Stores the event; on 0 the queue holds it until Dequeue hands it on. On failure the
    // caller keeps it.
    virtual int Enqueue(const VaskFsmEvent& event) = 0;
    // The next event (the caller then owns it), or null when the queue is empty.
    virtual VaskFsmEvent* Dequeue() = 0;
};

#endif
