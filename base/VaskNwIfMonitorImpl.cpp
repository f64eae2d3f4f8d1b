// VaskNwIfMonitorImpl: the polling loop over the platform's interface queries.
#include "VaskNwIfMonitorImpl.h"

#include "PplNetIf.h"
#include "PplStatus.h"
#include "VaskNwIfEventImpl.h"
#include "VaskStatus.h"

// Polls the named interfaces from one thread and turns differences from the remembered state into
// events. Init starts the thread, Run alternates pollOnce with WaitAbort, and Stop sets the flag
// that both Run and WaitAbort read. mutex_ guards the flag, the interval and the entries; it is
// held through a poll, listener calls included, but released while sleeping. NwIfListUpdated is
// not overridden, so a listener added late hears nothing about interfaces already up.
VaskNwIfMonitorImpl::VaskNwIfMonitorImpl(unsigned int pollIntervalMs, VaskThreadFactory* factory)
    : abort_(false), pollIntervalMs_(pollIntervalMs), thread_(nullptr), factory_(factory), entries_(1)
{
}

VaskNwIfMonitorImpl::~VaskNwIfMonitorImpl()
{
    // The join must come before the lock below: the loop needs mutex_ to see the flag and finish,
    // so waiting for it with the mutex held would deadlock.
    if (thread_ != nullptr) {
        thread_->Stop(); // reaches this runnable's Stop
        thread_->Join(nullptr);
        delete thread_;
        thread_ = nullptr;
    }
    VaskMutexGuard lock(mutex_);
    entries_.clear();
}

void VaskNwIfMonitorImpl::SetPollInterval(unsigned int ms)
{
    VaskMutexGuard lock(mutex_);
    pollIntervalMs_ = ms;
}

int VaskNwIfMonitorImpl::Init()
{
    if (thread_ != nullptr) {
        return VASK_ERR_STATE; // one polling thread per monitor
    }
    VaskThread* thread = CreatePollThread(factory_, this);
    if (thread == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    {
        VaskMutexGuard lock(mutex_);
        // Reset before Start, so that a Stop arriving while the thread is starting is not
        // overwritten.
        abort_ = false;
    }
    int rc = thread->Start();
    if (rc != VASK_OK) {
        delete thread;
        return rc;
    }
    thread_ = thread;
    return VASK_OK;
}

void VaskNwIfMonitorImpl::Stop()
{
    VaskMutexGuard lock(mutex_);
    abort_ = true;
}

int VaskNwIfMonitorImpl::AddNwIf(char const* name)
{
    VaskMutexGuard lock(mutex_);
    vaskNwIfMonitorEntry entry(name);
    // Entries compare by name only. A new one begins as down, so an interface that already has an
    // address yields an up event at the next poll.
    if (entries_.contains(entry)) {
        return VASK_ERR_FAILURE;
    }
    // A null string made from a non-null text means that copying it failed. A null name itself is
    // accepted, but pollOnce skips it.
    if ((name != nullptr && entry.name.IsNull()) || entry.address.IsNull() || !entries_.add(entry)) {
        return VASK_ERR_NO_MEMORY;
    }
    return VASK_OK;
}

int VaskNwIfMonitorImpl::RemoveNwIf(char const* name)
{
    VaskMutexGuard lock(mutex_);
    int i = entries_.indexOf(vaskNwIfMonitorEntry(name));
    if (i < 0) {
        return VASK_ERR_FAILURE;
    }
    return entries_.removeAt(i) ? VASK_OK : VASK_ERR_NO_MEMORY;
}

int VaskNwIfMonitorImpl::GetNwIfInfo(char const* name, VaskNwIfInfo& info)
{
    return ReadNwIfInfo(name, info);
}

int VaskNwIfMonitorImpl::WaitAbort(unsigned int totalMs, unsigned int stepMs)
{
    // A step of 0 or above the total becomes one sleep of the full time.
    if (stepMs == 0 || stepMs > totalMs) {
        stepMs = totalMs;
    }
    unsigned int left = totalMs;
    // With 1200 and 500 the sleeps are 500, 500 and 200, each followed by a check of the flag. A
    // total of 0 sleeps not at all but still checks once.
    do {
        unsigned int step = left < stepMs ? left : stepMs;
        if (step > 0) {
            PplStatus rc = PplThreadSleep(step);
            if (rc != PPL_STATUS_OK) {
                return rc;
            }
            left -= step;
        }
        // Locked only after the sleep, so Stop and the entry calls are not held up meanwhile.
        VaskMutexGuard lock(mutex_);
        if (abort_) {
            return VASK_OK;
        }
    } while (left > 0);
    return VASK_ERR_TIMEOUT;
}

void VaskNwIfMonitorImpl::pollOnce()
{
    for (int i = 0; i < entries_.size(); ++i) {
        vaskNwIfMonitorEntry& entry = entries_.get(i);
        const char* name = entry.name.CStr();
        if (name == nullptr || name[0] == '\0') {
            continue;
        }
        VaskNwIfInfo info;
        ClearNwIfInfo(info, true);
        // A failing address query is what counts as down. Only the change from up to down is
        // reported, so an interface that stays down causes no further events.
        if (PplGetLocalIpAddress(name, info.ipAddress, sizeof info.ipAddress) != PPL_STATUS_OK) {
            if (entry.up) {
                entry.up = entry.active = false; // the last address is kept
                ClearNwIfInfo(info, false);
                VaskNwIfEventImpl event(VASK_NWIF_EVENT_DOWN, name, info);
                NotifyEvent(event);
            }
        } else if (!entry.up) {
            ReadNwIfMacAndNetmask(name, info);
            // The state is stored before the listeners run. The up event is sent even if the
            // address equals the one kept from before.
            entry.up = entry.active = true;
            entry.address = info.ipAddress;
            VaskNwIfEventImpl event(VASK_NWIF_EVENT_UP, name, info);
            NotifyEvent(event);
        } else if (entry.address != info.ipAddress) {
            entry.address = info.ipAddress;
            // MAC and netmask are not read on this path, so both texts are empty in this event.
            VaskNwIfEventImpl event(VASK_NWIF_EVENT_ADDRESS_CHANGED, name, info);
            NotifyEvent(event);
        }
    }
}

int VaskNwIfMonitorImpl::Run()
{
    unsigned int interval;
    {
        VaskMutexGuard lock(mutex_);
        if (abort_) {
            return 0;
        }
        interval = pollIntervalMs_;
    }
    for (;;) {
        {
            VaskMutexGuard lock(mutex_);
            pollOnce();
            // Read again each round, so a new interval applies from the next wait.
            interval = pollIntervalMs_;
        }
        // An interval of 0 would turn polling into a busy loop.
        if (WaitAbort(interval > 0 ? interval : 1, ABORT_STEP_MS) == VASK_OK) {
            break;
        }
    }
    return 0;
}
