// One virtual instance (InstanceID) of a renderer service: its own state-variable table,
// which of its variables belong to LastChange, and the copy-in, copy-out access to them.
#ifndef UPNP_SERVICE_TASK_H
#define UPNP_SERVICE_TASK_H

#include <cstdint>
#include <memory>

#include "UpnpAvStateVariable.h"
#include "VaskLockID.h"

class UpnpService;

// Every operation on the table takes the task's lock (lock order: the task, then the
// service's merge lock, then the service's table).
class UpnpServiceTask
{
  public:
    enum {
        MAX_VARIABLES = 29,
        MAX_VALUE_LENGTH = 8192, // characters of a value set
    };

    // The service is not owned and must outlive the task.
    UpnpServiceTask(UpnpService* service, unsigned int instanceID);
    virtual ~UpnpServiceTask();

    // Stores the value and, for a LastChange variable, merges it into the service's
    // document. An equal value changes nothing. 7004 above 8192 characters; 2002 when the
    // current value cannot be read; else the first failure of the store or the merge.
    virtual int SetStateVariable(int i, const char* value);
    virtual char* GetStateVariable(int i); // a new copy (array delete), null when none
    // Stores without a merge; 7004 above 8192 characters.
    virtual int InitStateVariable(int i, const char* value);
    virtual int GetStateVariableCount();
    virtual char* GetStateVariableName(int i); // a new copy, null out of range
    virtual bool GetStateVariableIsLastChange(int i);
    virtual unsigned int GetInstanceID() const;
    // 7701 when full; 402 for a null starting value; 7004 for 8192 characters or more.
    virtual int AddStateVariable(const char* name, const char* startingValue, bool evented, int maxRate,
                                 bool inLastChange);
    virtual int GetMaxVariables() const;

    bool IsMemoryAllocated() const { return m_flags != nullptr; }

  protected:
    // A new copy of variable i in *out: 0, or 2002 with *out null.
    int readVariable(int i, char** out);

    std::unique_ptr<UpnpAvStateVariable> m_pStateVariable;
    uint32_t m_instanceID;
    UpnpService* m_service;
    int32_t m_count;
    std::unique_ptr<uint8_t[]> m_flags; // LastChange flag per variable
    VaskLockID m_lock;
    uint32_t m_max;

  private:
    UpnpServiceTask(const UpnpServiceTask&) = delete;
    UpnpServiceTask& operator=(const UpnpServiceTask&) = delete;
};

#endif
