// Task table of a renderer service.
#include "UpnpAvTaskInstance.h"

#include <cstring>
#include <new>

#include "UpnpAvStatus.h"
#include "VaskLock.h"

// Keeps the tasks of one service in a fixed-size array, packed at the front in registration order,
// with each operation holding the table's lock. Tasks are added at the end, removed by instance
// ID, and looked up or visited by a linear walk. The table never deletes a task, so a task must be
// removed before it dies. Failed allocation turns the capacity to zero, and additions are then
// refused.
UpnpAvTaskInstance::UpnpAvTaskInstance(unsigned int capacity)
    : m_capacity(capacity), m_count(0), m_entries(new (std::nothrow) Entry[capacity == 0 ? 1 : capacity]())
{
    if (m_entries == nullptr) {
        m_capacity = 0;
    }
}

UpnpAvTaskInstance::~UpnpAvTaskInstance()
{
    VaskLock lock(&m_lock);
    delete[] m_entries;
    m_entries = nullptr;
    m_count = 0;
}

int UpnpAvTaskInstance::AddTaskInstance(UpnpServiceTask* task, unsigned int instanceID)
{
    VaskLock lock(&m_lock);
    if (m_entries == nullptr || m_count >= m_capacity) {
        return UPNP_AV_ERR_FAILED;
    }
    m_entries[m_count].task = task;
    m_entries[m_count].instanceID = instanceID;
    m_count++;
    return UPNP_AV_OK;
}

int UpnpAvTaskInstance::RemoveTaskInstance(unsigned int instanceID)
{
    VaskLock lock(&m_lock);
    for (uint32_t i = 0; m_entries != nullptr && i < m_count; i++) {
        if (m_entries[i].instanceID == instanceID) {
            // Closes the gap so that entries 0 to m_count - 1 stay filled. With three entries and
            // i = 0, two move down and slot 2 is cleared.
            memmove(&m_entries[i], &m_entries[i + 1], (m_count - i - 1) * sizeof m_entries[0]);
            m_count--;
            m_entries[m_count] = Entry{nullptr, 0};
            return UPNP_AV_OK;
        }
    }
    return UPNP_AV_ERR_FAILED;
}

unsigned int UpnpAvTaskInstance::GetCount()
{
    VaskLock lock(&m_lock);
    return m_count;
}

UpnpServiceTask* UpnpAvTaskInstance::GetInstance(unsigned int i)
{
    VaskLock lock(&m_lock);
    // The lock ends with the return, so the caller must see to it that the task stays alive;
    // VisitTasks holds the lock throughout.
    return i < m_count ? m_entries[i].task : nullptr;
}

UpnpServiceTask* UpnpAvTaskInstance::GetInstanceFromInstanceID(unsigned int instanceID)
{
    VaskLock lock(&m_lock);
    for (uint32_t i = 0; i < m_count; i++) {
        if (m_entries[i].instanceID == instanceID) {
            return m_entries[i].task;
        }
    }
    return nullptr;
}

int UpnpAvTaskInstance::VisitTasks(int (*visit)(UpnpServiceTask* task, void* context), void* context)
{
    VaskLock lock(&m_lock);
    for (uint32_t i = 0; i < m_count; i++) {
        // A non-zero result leaves the remaining tasks unvisited.
        int rc = visit(m_entries[i].task, context);
        if (rc != UPNP_AV_OK) {
            return rc;
        }
    }
    return UPNP_AV_OK;
}
