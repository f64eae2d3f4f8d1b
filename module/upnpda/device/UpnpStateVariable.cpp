// State-variable table of a hosted service and its moderated eventing on the shared timer.
#include "UpnpStateVariable.h"

#include <string.h>

#include <new>

#include "PplThread.h"
#include "UpnpDeviceShared.h"
#include "UpnpLog.h"
#include "UpnpMmUtil.h"
#include "UpnpService.h"
#include "UpnpStatus.h"
#include "VaskLock.h"
#include "VaskStatus.h"

struct upnpStateVariableRecord {
    char name[UpnpStateVariable::MAX_NAME_LENGTH + 1];
    char* value; // owned (array), null when the variable has no value
    bool evented;
    int32_t maxEventRate; // ms; 0 sends every change at once
    bool moderated;       // a moderated event for this variable is under way
    char initValue[UpnpStateVariable::MAX_INIT_VALUE_LENGTH + 1];
    uint32_t valueSize; // characters including the terminator
    // Timer tasks queued for this variable. A mark without a task (the timer's stop cancelled
    // it) is stale and must not hold back the next change.
    std::atomic<int32_t> tasks{0};
};

namespace
{

bool storeValue(upnpStateVariableRecord* r, const char* value)
{
    size_t n = strlen(value);
    char* copy = new (std::nothrow) char[n + 1];
    if (copy != nullptr) {
        memcpy(copy, value, n + 1); // before the old value goes: value may point into it
    }
    delete[] r->value;
    r->value = copy;
    r->valueSize = copy != nullptr ? static_cast<uint32_t>(n + 1) : 0;
    return copy != nullptr;
}

// Whole milliseconds of a - b, rounded down.
int64_t diffMs(const PplTime& a, const PplTime& b)
{
    return (a.sec - b.sec) * 1000 + (a.usec - b.usec) / 1000;
}

} // namespace

UpnpStateVariable::UpnpStateVariable(const UpnpService* service)
    : m_service(service), m_count(0), m_max(MAX_VARIABLES), m_pending(0), m_latestScheduled{0, 0}
{
}

UpnpStateVariable::~UpnpStateVariable()
{
    while (m_pending.load() > 0) {
        PplThreadSleep(10);
    }
    if (m_variables) {
        for (unsigned int i = 0; i < m_variables->GetCount(); i++) {
            upnpStateVariableRecord* r = static_cast<upnpStateVariableRecord*>(m_variables->Get(i));
            if (r != nullptr) {
                delete[] r->value;
                delete r;
            }
        }
    }
}

upnpStateVariableRecord* UpnpStateVariable::record(int i) const
{
    if (i < 0 || i >= m_count || !m_variables) {
        return nullptr;
    }
    return static_cast<upnpStateVariableRecord*>(m_variables->Get(static_cast<unsigned int>(i)));
}

int UpnpStateVariable::AddStateVariable(const char* name, const char* value, bool evented, int maxEventRateMs,
                                        const char* initValue, bool /*flag*/)
{
    if (m_count >= GetMaxVariables()) {
        return UPNP_ERR_DEV_VARIABLES_FULL;
    }
    VaskLock lock(&m_lock);
    if (value == nullptr) {
        return UPNP_ERR_DEV_INVALID_ARGS;
    }
    if (initValue == nullptr) {
        initValue = "";
    }
    if (name == nullptr || strlen(value) > MAX_VALUE_LENGTH || strlen(name) > MAX_NAME_LENGTH ||
        strlen(initValue) > MAX_INIT_VALUE_LENGTH) {
        return UPNP_ERR_TRUNCATED;
    }
    if (!m_variables) {
        m_variables.reset(new (std::nothrow) UpnpArray(4));
        if (!m_variables || !m_variables->IsValid()) {
            m_variables.reset();
            return VASK_ERR_NO_MEMORY;
        }
    }
    std::unique_ptr<upnpStateVariableRecord> r(new (std::nothrow) upnpStateVariableRecord());
    if (!r) {
        return VASK_ERR_NO_MEMORY;
    }
    strcpy(r->name, name);
    strcpy(r->initValue, initValue);
    r->evented = evented;
    r->maxEventRate = maxEventRateMs;
    r->moderated = false;
    r->value = nullptr;
    if (!storeValue(r.get(), value)) {
        return VASK_ERR_NO_MEMORY;
    }
    if (m_variables->Push(r.get()) != 0) {
        delete[] r->value;
        return VASK_ERR_NO_MEMORY;
    }
    r.release();
    m_count++;
    return 0;
}

int UpnpStateVariable::InitValue(int i, const char* value)
{
    VaskLock lock(&m_lock);
    return initValue(i, value);
}

int UpnpStateVariable::GetCount()
{
    return m_count;
}

int UpnpStateVariable::GetMaxVariables() const
{
    return m_max;
}

char* UpnpStateVariable::GetName(int i)
{
    upnpStateVariableRecord* r = record(i);
    return r != nullptr ? UpnpMmUtilCreateCopyString(r->name) : nullptr;
}

char* UpnpStateVariable::GetValue(int i)
{
    VaskLock lock(&m_lock);
    return getValue(i);
}

bool UpnpStateVariable::IsEvented(int i)
{
    upnpStateVariableRecord* r = record(i);
    return r != nullptr && r->evented;
}

int UpnpStateVariable::GetMaxEventRate(int i)
{
    upnpStateVariableRecord* r = record(i);
    return r != nullptr ? r->maxEventRate : 0;
}

char* UpnpStateVariable::getValue(int i)
{
    upnpStateVariableRecord* r = record(i);
    return r != nullptr && r->value != nullptr ? UpnpMmUtilCreateCopyString(r->value) : nullptr;
}

char* UpnpStateVariable::getInitValue(int i)
{
    upnpStateVariableRecord* r = record(i);
    return r != nullptr ? UpnpMmUtilCreateCopyString(r->initValue) : nullptr;
}

int UpnpStateVariable::initValue(int i, const char* value)
{
    if (value == nullptr) {
        return UPNP_ERR_DEV_INVALID_ARGS;
    }
    if (strlen(value) > MAX_VALUE_LENGTH) {
        return UPNP_ERR_TRUNCATED;
    }
    upnpStateVariableRecord* r = record(i);
    if (r == nullptr || !storeValue(r, value)) {
        return VASK_ERR_NO_MEMORY;
    }
    return 0;
}

int UpnpStateVariable::SetValue(int i, const char* value)
{
    VaskLock lock(&m_lock);
    return setValue(i, value);
}

int UpnpStateVariable::setValue(int i, const char* value)
{
    std::unique_ptr<char[]> current(getValue(i));
    if (!current) {
        return VASK_ERR_NO_MEMORY;
    }
    if (value == nullptr) {
        return UPNP_ERR_DEV_INVALID_ARGS;
    }
    if (strcmp(current.get(), value) == 0) {
        return 0;
    }
    if (strlen(value) > MAX_VALUE_LENGTH) {
        return UPNP_ERR_TRUNCATED;
    }
    upnpStateVariableRecord* r = record(i);
    if (r == nullptr || !storeValue(r, value)) {
        return VASK_ERR_NO_MEMORY;
    }
    if (!r->evented) {
        return 0;
    }
    if (r->maxEventRate == 0) {
        return m_service != nullptr ? m_service->NotifyVariable(r->name, r->value) : 0;
    }
    if (r->moderated && r->tasks.load() > 0) {
        return 0; // the pending task sends the latest value
    }
    r->moderated = true;
    if (g_ptimer == nullptr || moderatedEventNotify(*g_ptimer, r->maxEventRate, i) != 0) {
        // Nothing will send it later: send now, which also clears the mark.
        eventNotify_NoLock(i);
    }
    return 0;
}

int UpnpStateVariable::moderatedEventNotify(VaskTimer& timer, int maxEventRateMs, int i)
{
    upnpStateVariableRecord* r = record(i);
    if (r == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    std::unique_ptr<upnpEventInfo> info(new (std::nothrow) upnpEventInfo{this, i, r});
    if (!info) {
        return VASK_ERR_NO_MEMORY;
    }
    const int64_t delay = static_cast<int64_t>(maxEventRateMs) + MODERATION_EXTRA_MS;
    bool quiet = false;
    bool scheduled = false;
    {
        VaskLock lock(&m_moderationLock);
        PplTime now{0, 0};
        PplGetTickTime(&now);
        quiet = m_pending.load() == 0;
        int64_t wait = delay;
        if (!quiet) {
            const int64_t sinceLatest = diffMs(now, m_latestScheduled);
            // After the latest task: delay past it. A latest time further ahead than one
            // delay (the clock stepped back) or a wait not above 0 falls back to the plain
            // delay, so the variable is never left marked with nothing scheduled.
            if (sinceLatest + delay >= 0) {
                wait = delay - sinceLatest;
                if (wait <= 0) {
                    wait = delay;
                }
            }
        }
        if (wait > INT32_MAX) {
            wait = INT32_MAX;
        }
        m_pending.fetch_add(1);
        r->tasks.fetch_add(1);
        int rc = timer.Schedule(onTask, info.get(), static_cast<int>(wait), onCancel, -1);
        if (rc == VASK_ERR_CLOCK_BACKWARDS) {
            // The timer has recorded the new reading and takes the task now.
            rc = timer.Schedule(onTask, info.get(), static_cast<int>(wait), onCancel, -1);
        }
        if (rc == 0) {
            scheduled = true;
            info.release();
            PplTime latest = now;
            PplTimeAddMSec(&latest, static_cast<unsigned int>(wait));
            m_latestScheduled = latest;
        } else {
            r->tasks.fetch_sub(1);
            m_pending.fetch_sub(1);
        }
    }
    if (quiet || !scheduled) {
        eventNotify_NoLock(i);
    }
    return 0;
}

int UpnpStateVariable::eventNotify(int i)
{
    VaskLock lock(&m_lock);
    return eventNotify_NoLock(i);
}

int UpnpStateVariable::eventNotify_NoLock(int i)
{
    upnpStateVariableRecord* r = record(i);
    if (r == nullptr) {
        return 0;
    }
    if (r->value == nullptr || strcmp(r->value, r->initValue) == 0) {
        r->moderated = false;
        return 0;
    }
    if (m_service != nullptr) {
        m_service->NotifyVariable(r->name, r->value);
    }
    if (r->initValue[0] != '\0') {
        if (r->maxEventRate == 0) {
            // setValue would send the initial value at once.
            initValue(i, r->initValue);
        } else {
            // The mark is still set, so this schedules nothing.
            setValue(i, r->initValue);
        }
    }
    r->moderated = false;
    return 0;
}

void UpnpStateVariable::onTask(void* arg, PplTime const& /*time*/)
{
    upnpEventInfo* info = static_cast<upnpEventInfo*>(arg);
    UpnpStateVariable* table = info->table;
    table->eventNotify(info->index);
    info->record->tasks.fetch_sub(1);
    delete info;
    // Last: the table's destructor may complete as soon as the count drops.
    table->m_pending.fetch_sub(1);
}

void UpnpStateVariable::onCancel(void* arg, PplTime const& /*time*/)
{
    upnpEventInfo* info = static_cast<upnpEventInfo*>(arg);
    UpnpStateVariable* table = info->table;
    info->record->tasks.fetch_sub(1);
    delete info;
    table->m_pending.fetch_sub(1);
}
