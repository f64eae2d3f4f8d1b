// VaskImsEventQueue: the locked priority ring of the media server's events.
#include "VaskImsEventQueue.h"

#include "VaskStatus.h"

int VaskImsEventComparator::Compare(VaskFsmEvent* const& a, VaskFsmEvent* const& b)
{
    if (a->m_priority < b->m_priority) {
        return -1;
    }
    return a->m_priority == b->m_priority ? 0 : 1;
}

VaskImsEventQueue::VaskImsEventQueue(int capacity, bool searchFromHead)
    : m_mutex(), m_comparator(), m_queue(capacity < 1 ? 1 : capacity, &m_comparator, searchFromHead)
{
}

VaskImsEventQueue::~VaskImsEventQueue() {}

int VaskImsEventQueue::Enqueue(const VaskFsmEvent& event)
{
    // The queue takes the event over; it stays unchanged until the dispatcher deletes it.
    VaskFsmEvent* stored = const_cast<VaskFsmEvent*>(&event);
    VaskMutexGuard lock(m_mutex);
    return m_queue.offer(stored) ? VASK_OK : VASK_ERR_FAILURE;
}

VaskFsmEvent* VaskImsEventQueue::Dequeue()
{
    VaskMutexGuard lock(m_mutex);
    VaskFsmEvent* event = nullptr;
    return m_queue.poll(&event) ? event : nullptr;
}

int VaskImsEventQueue::GetSize()
{
    VaskMutexGuard lock(m_mutex);
    return m_queue.size();
}

int VaskImsEventQueue::GetCapacity()
{
    VaskMutexGuard lock(m_mutex);
    return m_queue.capacity();
}
