// The state-variable table of one hosted service: current values, eventing flags, maximum
// event rates and initial values. Changes of evented variables become GENA events through
// the owning service, at once (rate 0) or moderated on the shared device timer.
#ifndef UPNP_STATE_VARIABLE_H
#define UPNP_STATE_VARIABLE_H

#include <stdint.h>

#include <atomic>
#include <memory>

#include "PplTime.h"
#include "UpnpArray.h"
#include "VaskLockID.h"
#include "VaskTimer.h"

class UpnpService;
class UpnpStateVariable;
struct upnpStateVariableRecord;

// The argument of one moderated timer task; deleted by the task's handler or cancel handler.
struct upnpEventInfo {
    UpnpStateVariable* table;
    int32_t index;
    upnpStateVariableRecord* record; // its task count, readable without the table lock
};

// Lock order: the table lock before the moderation lock. The lower-case operations run with
// the table lock held (derived tables override them and rely on that); the capitalised ones
// take it. The owning service's NotifyVariable runs with the table lock held.
class UpnpStateVariable
{
  public:
    enum {
        MAX_VARIABLES = 29,
        MAX_NAME_LENGTH = 63,
        MAX_VALUE_LENGTH = 8191,
        MAX_INIT_VALUE_LENGTH = 127,
        MODERATION_EXTRA_MS = 200, // added to a variable's maximum event rate
    };

    explicit UpnpStateVariable(const UpnpService* service); // not owned, may be null
    // Waits until no moderated task of the table is pending (they run, or the shared timer's
    // stop cancels them).
    virtual ~UpnpStateVariable();

    // Appends a variable; indexes follow the order of addition. 7701 when full; 402 for a
    // null value; 7004 for a value of 8192 characters or more, a name of 64 or more or an
    // initial value (null counts as empty) of 128 or more; 2002. The flag is not kept.
    virtual int AddStateVariable(const char* name, const char* value, bool evented, int maxEventRateMs,
                                 const char* initValue, bool flag);
    virtual int InitValue(int i, const char* value);
    virtual int GetCount();
    // New copies (array delete), null out of range or without memory. GetName, IsEvented and
    // GetMaxEventRate read fields fixed after loading and take no lock.
    virtual char* GetName(int i);
    virtual char* GetValue(int i);
    virtual bool IsEvented(int i);      // false out of range
    virtual int GetMaxEventRate(int i); // 0 out of range
    // An unchanged value does nothing; 7004 for 8192 characters or more; 2002 out of range
    // or without memory. An evented variable is sent at once (rate 0) or moderated.
    virtual int SetValue(int i, const char* value);
    virtual int setValue(int i, const char* value);
    virtual int GetMaxVariables() const;
    virtual char* getValue(int i);
    virtual char* getInitValue(int i);
    // Stores without an event: 402 null, 7004 too long, 2002 out of range or without memory
    // (the variable then has no value).
    virtual int initValue(int i, const char* value);
    // The first change after a quiet period is sent at once; the task scheduled for it sends
    // the variable again at the end of the moderation period (rate + 200 ms).
    virtual int moderatedEventNotify(VaskTimer& timer, int maxEventRateMs, int i);
    virtual int eventNotify(int i);
    // Never sends the initial value; resets the variable to it after each event and clears
    // the moderation mark on every path.
    virtual int eventNotify_NoLock(int i);

    // Timer tasks pending for this table (for tests and the destructor).
    int GetPendingEvents() const { return m_pending.load(); }

  protected:
    upnpStateVariableRecord* record(int i) const; // null out of range

    const UpnpService* m_service;
    int32_t m_count;
    int32_t m_max;
    VaskLockID m_lock;           // the table lock: guards the values
    VaskLockID m_moderationLock; // guards m_latestScheduled
    // Atomic so that the cancel handler, which runs under the timer's mutex, takes no lock.
    std::atomic<int32_t> m_pending;
    PplTime m_latestScheduled;
    std::unique_ptr<UpnpArray> m_variables; // of upnpStateVariableRecord*, owned

  private:
    static void onTask(void* arg, PplTime const& time);
    static void onCancel(void* arg, PplTime const& time);

    UpnpStateVariable(const UpnpStateVariable&) = delete;
    UpnpStateVariable& operator=(const UpnpStateVariable&) = delete;
};

#endif
