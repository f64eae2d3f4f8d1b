// Deep copies of GENA events and their queue, guarded by one leaf mutex.
#include "PirlGenaEventQueue.h"

#include <new>

#include "PplString.h"
#include "VaskLockRank.h"

// Copies an event with its names and values into memory of its own, so that a queued event no
// longer depends on the one passed in. EnqueueGenaEvent makes its copies before it takes the
// mutex, wraps them in a PirlGenaEvent and appends that; GetQueue hands the oldest one to its
// caller, who then has to delete it. A partial copy and a whole one are freed by the same
// function, which works because count follows the entries filled so far.
UpnpGenaEvent* duplicateUpnpGenaEvent(const UpnpGenaEvent& event)
{
    std::unique_ptr<UpnpGenaEvent> copy(new (std::nothrow) UpnpGenaEvent{nullptr, 0, event.seq});
    if (!copy) {
        return nullptr;
    }
    // A count without an array also ends here, and the copy then keeps the count of 0 it was made
    // with.
    if (event.count == 0 || event.variables == nullptr) {
        return copy.release();
    }
    copy->variables = new (std::nothrow) UpnpArgument[event.count]();
    if (copy->variables == nullptr) {
        return nullptr;
    }
    for (uint32_t i = 0; i < event.count; ++i) {
        const UpnpArgument& from = event.variables[i];
        UpnpArgument& to = copy->variables[i];
        to.name = PplStrDup(from.name != nullptr ? from.name : "");
        to.value = PplStrDup(from.value != nullptr ? from.value : "");
        copy->count = i + 1; // what the cleanup below must free
        // If the value of the third argument fails, count is already 3, so its name is freed as
        // well; delete[] on the null value does nothing.
        if (to.name == nullptr || to.value == nullptr) {
            deleteUpnpGenaEvent(copy.release());
            return nullptr;
        }
    }
    return copy.release();
}

void deleteUpnpGenaEvent(UpnpGenaEvent* event)
{
    if (event == nullptr) {
        return;
    }
    if (event->variables != nullptr) {
        for (uint32_t i = 0; i < event->count; ++i) {
            delete[] event->variables[i].name;
            delete[] event->variables[i].value;
        }
        delete[] event->variables;
    }
    delete event;
}

PirlGenaEvent::~PirlGenaEvent()
{
    delete[] m_udn;
    deleteUpnpGenaEvent(m_event);
}

// When the array queue cannot be allocated, m_events stays null: enqueuing then gives -1, GetQueue
// null and Size 0.
PirlGenaEventQueue::PirlGenaEventQueue(int initialSlots)
    : m_mutex(VASK_LOCK_RANK_BRIDGE_GENA_QUEUE, "gena-queue"),
      m_events(new (std::nothrow) VaskArrayQueueT<PirlGenaEvent*>(initialSlots < 1 ? 1 : initialSlots))
{
}

PirlGenaEventQueue::~PirlGenaEventQueue()
{
    PirlGenaEvent* event = nullptr;
    while ((event = GetQueue()) != nullptr) {
        delete event;
    }
}

int PirlGenaEventQueue::EnqueueGenaEvent(const char* udn, const UpnpGenaEvent& event)
{
    std::unique_ptr<char[]> udnCopy(PplStrDup(udn != nullptr ? udn : ""));
    UpnpGenaEvent* copy = duplicateUpnpGenaEvent(event);
    if (!udnCopy || copy == nullptr) {
        deleteUpnpGenaEvent(copy);
        return -1;
    }
    std::unique_ptr<PirlGenaEvent> queued(new (std::nothrow) PirlGenaEvent(udnCopy.get(), copy));
    if (!queued) {
        deleteUpnpGenaEvent(copy);
        return -1;
    }
    // From here the queued object owns both copies. If the queue refuses it, its destructor frees
    // them, after the guard, declared later, has released the mutex.
    udnCopy.release();
    VaskMutexGuard guard(m_mutex);
    // Size test and offer share one hold of the mutex, so two listener threads cannot both take
    // the last place: with 4096 events waiting, the next is refused.
    if (!m_events || m_events->size() >= m_MAX_EVENTS || !m_events->offer(queued.get())) {
        return -1;
    }
    queued.release();
    return 0;
}

PirlGenaEvent* PirlGenaEventQueue::GetQueue()
{
    VaskMutexGuard guard(m_mutex);
    PirlGenaEvent* event = nullptr;
    if (!m_events || !m_events->poll(&event)) {
        return nullptr;
    }
    return event;
}

int PirlGenaEventQueue::Size()
{
    VaskMutexGuard guard(m_mutex);
    return m_events ? m_events->size() : 0;
}
