// The media server's event queue: a stable priority ring of event pointers under a mutex,
// smaller priorities first and equal ones in arrival order.
#ifndef VASK_IMS_EVENT_QUEUE_H
#define VASK_IMS_EVENT_QUEUE_H

#include "VaskComparatorT.h"
#include "VaskFsmEventQueue.h"
#include "VaskMutex.h"
#include "VaskPriorityQueueT.h"

class VaskImsEventComparator : public VaskComparatorT<VaskFsmEvent*>
{
  public:
    // -1 when a's priority is smaller than b's, 0 when equal, 1 otherwise.
    int Compare(VaskFsmEvent* const& a, VaskFsmEvent* const& b) override;
};

class VaskImsEventQueue : public VaskFsmEventQueue
{
  public:
    // Room for max(1, capacity) events before the ring grows, by one slot per event beyond it
    // (it never shrinks). searchFromHead chooses where the insertion scan starts; from the tail
    // an event of equal priority costs one comparison.
    VaskImsEventQueue(int capacity, bool searchFromHead);
    // Frees the ring, not the events still in it.
    ~VaskImsEventQueue() override;

    // 0, or VASK_ERR_FAILURE when the ring cannot grow.
    int Enqueue(const VaskFsmEvent& event) override;
    VaskFsmEvent* Dequeue() override;

    int GetSize();
    int GetCapacity();

    VaskImsEventQueue(const VaskImsEventQueue&) = delete;
    VaskImsEventQueue& operator=(const VaskImsEventQueue&) = delete;

  private:
    VaskMutex m_mutex;
    VaskImsEventComparator m_comparator;
    VaskPriorityQueueT<VaskFsmEvent*> m_queue;
};

#endif
