// The task table of one renderer service: the tasks (one per InstanceID) in the order they
// registered, through which the service finds a request's task and builds its initial event.
#ifndef UPNP_AV_TASK_INSTANCE_H
#define UPNP_AV_TASK_INSTANCE_H

#include <cstdint>

#include "VaskLockID.h"

class UpnpServiceTask;

// Every operation runs under the table's lock. The tasks are not owned.
class UpnpAvTaskInstance
{
  public:
    explicit UpnpAvTaskInstance(unsigned int capacity);
    virtual ~UpnpAvTaskInstance();

    // Appends (instance IDs are not checked for duplicates); 2000 when full or without array.
    virtual int AddTaskInstance(UpnpServiceTask* task, unsigned int instanceID);
    // Removes the first entry of that ID, keeping the order of the rest; 2000 when none.
    virtual int RemoveTaskInstance(unsigned int instanceID);
    virtual unsigned int GetCount();
    virtual UpnpServiceTask* GetInstance(unsigned int i);                        // null at or past the count
    virtual UpnpServiceTask* GetInstanceFromInstanceID(unsigned int instanceID); // first of that ID

    // Calls visit for every task in table order with the table's lock held, so that no task
    // leaves the table meanwhile (lock order: the table, then a task's lock); the first
    // non-zero result ends the walk and is returned.
    int VisitTasks(int (*visit)(UpnpServiceTask* task, void* context), void* context);

    bool IsMemoryAllocated() const { return m_entries != nullptr; }

  private:
    struct Entry {
        UpnpServiceTask* task;
        uint32_t instanceID;
    };

    uint32_t m_capacity;
    uint32_t m_count;
    VaskLockID m_lock;
    Entry* m_entries; // owned

    UpnpAvTaskInstance(const UpnpAvTaskInstance&) = delete;
    UpnpAvTaskInstance& operator=(const UpnpAvTaskInstance&) = delete;
};

#endif
