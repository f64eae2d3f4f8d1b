// The streaming server's connection slots. A ninth concurrent request still streams; it
// only goes unrecorded.
#include "OrvekConnectionList.h"

#include <new>

#include "OrvekStatus.h"
#include "VaskUtil.h"

// Keeps eight slots that pair a worker thread with the content path it serves, guarded by one
// lock. SetContentUrl finds or claims the calling thread's slot through CheckList and stores a
// copy of the path there; DeleteNode releases it by the same thread identity. CleanConnectionList
// empties the table and lowers the shutdown flag. The list's own methods call the observer's
// Update while they hold the lock.
int OrvekConnectionObserver::Update(OrvekConnectionList*)
{
    return 0;
}

OrvekConnectionList::OrvekConnectionList(PplThread owner)
    : m_observer(nullptr), m_lock(new (std::nothrow) orvekSemaphore), m_shutdown(false), m_owner(owner)
{
    for (Slot& slot : m_slots) {
        // Free slots carry the owner's identity as a filler; the used flag decides whether a slot
        // counts.
        slot.thread = m_owner;
        slot.used = false;
        slot.path = nullptr;
    }
}

OrvekConnectionList::~OrvekConnectionList()
{
    for (Slot& slot : m_slots) {
        freeSlot(slot);
    }
    delete m_lock;
}

void OrvekConnectionList::freeSlot(Slot& slot)
{
    delete[] slot.path;
    slot.path = nullptr;
    slot.used = false;
    slot.thread = m_owner;
}

int OrvekConnectionList::CheckList(PplThread t)
{
    // The whole table is searched for t before a free slot is claimed. Otherwise a thread in slot
    // 3 would get a second one as soon as slot 0 became free.
    for (int i = 0; i < m_MAX_CONNECTIONS; ++i) {
        if (m_slots[i].used && PplThreadEqual(m_slots[i].thread, t)) {
            return i;
        }
    }
    for (int i = 0; i < m_MAX_CONNECTIONS; ++i) {
        if (!m_slots[i].used) {
            m_slots[i].used = true;
            m_slots[i].thread = t;
            Notify();
            return i;
        }
    }
    return ORVEK_ERR_FAILURE;
}

int OrvekConnectionList::SetContentUrl(const char* path)
{
    if (!IsMemoryAllocated()) {
        return ORVEK_ERR_FAILURE;
    }
    orvekSemaphoreGuard guard(m_lock);
    int index = CheckList(PplThreadSelf());
    if (index < 0 || index >= m_MAX_CONNECTIONS) {
        return ORVEK_ERR_FAILURE;
    }
    char* copy = path != nullptr ? vaskUtilStrDup(path) : nullptr;
    if (path != nullptr && copy == nullptr) {
        // The slot is released whether it was just claimed or held an earlier path, so it cannot
        // go on showing an outdated one.
        freeSlot(m_slots[index]);
        return ORVEK_ERR_FAILURE;
    }
    delete[] m_slots[index].path;
    m_slots[index].path = copy;
    return ORVEK_OK;
}

int OrvekConnectionList::DeleteNode()
{
    if (!IsMemoryAllocated()) {
        return ORVEK_OK;
    }
    orvekSemaphoreGuard guard(m_lock);
    PplThread self = PplThreadSelf();
    for (Slot& slot : m_slots) {
        if (slot.used && PplThreadEqual(slot.thread, self)) {
            freeSlot(slot);
        }
    }
    if (!m_shutdown.load()) {
        Notify();
    }
    return ORVEK_OK;
}

int OrvekConnectionList::CleanConnectionList()
{
    if (!IsMemoryAllocated()) {
        return ORVEK_OK;
    }
    orvekSemaphoreGuard guard(m_lock);
    for (Slot& slot : m_slots) {
        freeSlot(slot);
    }
    // Streams poll this flag, so the workers must have ended by now; one still running would carry
    // on.
    m_shutdown.store(false);
    Notify();
    return ORVEK_OK;
}

int OrvekConnectionList::GetNumOfConnections()
{
    if (!IsMemoryAllocated()) {
        return 0;
    }
    orvekSemaphoreGuard guard(m_lock);
    int count = 0;
    for (const Slot& slot : m_slots) {
        count += slot.used ? 1 : 0;
    }
    return count;
}

int OrvekConnectionList::AddObserver(OrvekConnectionObserver* observer)
{
    m_observer = observer;
    return ORVEK_OK;
}

int OrvekConnectionList::DeleteObserver(OrvekConnectionObserver* observer)
{
    // Null is refused separately, since it would equal m_observer when none is set.
    if (observer == nullptr || observer != m_observer) {
        return ORVEK_ERR_FAILURE;
    }
    m_observer = nullptr;
    return ORVEK_OK;
}

int OrvekConnectionList::Notify()
{
    if (m_observer != nullptr) {
        m_observer->Update(this);
    }
    return ORVEK_OK;
}
