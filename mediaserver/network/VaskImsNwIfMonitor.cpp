// VaskImsNwIfMonitor: the polling loop, the monitored names and the pending up reports.
#include "VaskImsNwIfMonitor.h"

#include <string.h>

#include <memory>
#include <new>

#include "PplConsole.h"
#include "PplNetIf.h"
#include "PplStatus.h"
#include "VaskCsvString.h"
#include "VaskStatus.h"

// Compares a fresh read of each monitored interface with the state kept in its entry and turns the
// differences into reports. Init starts a thread on Run, which calls RunPass once per interval
// until Stop sets m_abort. Down and address reports go out during the scan; up reports collect in
// m_pending and go out after it. NwIfListUpdated adds to the same list, so a new listener hears of
// interfaces that were already up. Both lists are shared with the callers' threads under mutex_.
VaskImsNwIfMonitor::VaskImsNwIfMonitor(unsigned int pollIntervalMs, VaskThreadFactory* factory)
    : m_abort(false), m_pollIntervalMs(pollIntervalMs), m_thread(nullptr), m_threadFactory(factory),
      m_entries(1), m_pending(1), m_upCount(0)
{
}

VaskImsNwIfMonitor::~VaskImsNwIfMonitor()
{
    if (m_thread != nullptr) {
        Stop();
        // Joined without holding mutex_: the loop needs that mutex to see m_abort, so holding it
        // here would deadlock.
        m_thread->Join();
        delete m_thread;
        m_thread = nullptr;
    }
    VaskMutexGuard lock(mutex_);
    clearPending();
    m_entries.clear();
}

void VaskImsNwIfMonitor::clearPending()
{
    for (int i = 0; i < m_pending.size(); ++i) {
        delete m_pending.get(i);
    }
    m_pending.clear();
}

int VaskImsNwIfMonitor::Init()
{
    if (m_thread != nullptr) {
        return VASK_ERR_STATE;
    }
    std::unique_ptr<VaskThread> thread(CreatePollThread(m_threadFactory, this));
    if (!thread) {
        return VASK_ERR_NO_MEMORY;
    }
    {
        VaskMutexGuard lock(mutex_);
        // Cleared before the start, or a Stop called earlier would end the new loop before its
        // first pass.
        m_abort = false;
    }
    int rc = thread->Start();
    if (rc != VASK_OK) {
        return rc;
    }
    // Kept only once it has started, so a non-null m_thread means there is a thread to join, and
    // Init can be tried again after a failed start.
    m_thread = thread.release();
    return VASK_OK;
}

void VaskImsNwIfMonitor::Stop()
{
    VaskMutexGuard lock(mutex_);
    m_abort = true;
}

int VaskImsNwIfMonitor::AddNwIf(const char* names)
{
    if (names == nullptr) {
        return VASK_ERR_FAILURE;
    }
    VaskMutexGuard lock(mutex_);
    VaskCsvString list(names);
    if (list.GetStatus() != VASK_OK) {
        return VASK_ERR_FAILURE;
    }
    bool added = false;
    for (int i = 0; i < list.GetCount(); ++i) {
        const char* name = list.GetElement(i);
        if (name == nullptr || name[0] == '\0') {
            continue; // an empty element names no interface
        }
        // Example: "eth0,,eth0,eth1" adds eth0 and eth1; the empty element and the repeat are
        // skipped. The check sees names added earlier in this same call as well.
        vaskNwIfMonitorEntry entry(name);
        if (m_entries.contains(entry)) {
            continue;
        }
        // A null string in the new entry means its text could not be allocated. Names added before
        // the failure stay monitored.
        if (entry.name.IsNull() || entry.address.IsNull() || !m_entries.add(entry)) {
            return VASK_ERR_NO_MEMORY;
        }
        added = true;
    }
    return added ? VASK_OK : VASK_ERR_FAILURE;
}

int VaskImsNwIfMonitor::RemoveNwIf(const char* name)
{
    VaskMutexGuard lock(mutex_);
    int index = m_entries.indexOf(vaskNwIfMonitorEntry(name));
    if (index < 0) {
        return VASK_ERR_FAILURE;
    }
    vaskNwIfMonitorEntry& entry = m_entries.get(index);
    // The down report goes out before the entry is removed, so listeners do not keep an interface
    // that is no longer polled.
    if (entry.up) {
        VaskNwIfInfo info;
        ClearNwIfInfo(info, false);
        VaskNwIfEventImpl down(VASK_NWIF_EVENT_DOWN, name, info);
        NotifyEvent(down);
    }
    // An up report still pending for the interface must not outlive its entry.
    for (int i = m_pending.size() - 1; i >= 0; --i) {
        const char* pendingName = m_pending.get(i)->GetNwIfName();
        if (pendingName != nullptr && strcmp(pendingName, name) == 0) {
            delete m_pending.get(i);
            m_pending.removeAt(i);
        }
    }
    return m_entries.removeAt(index) ? VASK_OK : VASK_ERR_NO_MEMORY;
}

int VaskImsNwIfMonitor::GetNwIfInfo(const char* name, VaskNwIfInfo& info)
{
    return ReadNwIfInfo(name, info);
}

// Takes no lock itself, so the caller must already hold mutex_, which guards both lists.
void VaskImsNwIfMonitor::NwIfListUpdated(VaskNwIfListEvent event, VaskNwIfListener& /*listener*/)
{
    if (event != VASK_NWIF_LISTENER_ADDED) {
        return;
    }
    for (int i = 0; i < m_entries.size(); ++i) {
        vaskNwIfMonitorEntry& entry = m_entries.get(i);
        const char* name = entry.name.CStr();
        if (!entry.up || name == nullptr || entry.address.Length() == 0) {
            continue;
        }
        VaskNwIfInfo info;
        ClearNwIfInfo(info, true);
        // Uses the address stored by the last poll, so later address changes are measured against
        // the same value the listener was given.
        PplSnPrintf(info.ipAddress, sizeof info.ipAddress, "%s", entry.address.CStr());
        ReadNwIfMacAndNetmask(name, info);
        VaskNwIfEventImpl* report = new (std::nothrow) VaskNwIfEventImpl(VASK_NWIF_EVENT_UP, name, info);
        if (report != nullptr && !m_pending.add(report)) {
            delete report;
        }
    }
}

void VaskImsNwIfMonitor::pollEntries()
{
    for (int i = 0; i < m_entries.size(); ++i) {
        vaskNwIfMonitorEntry& entry = m_entries.get(i);
        const char* name = entry.name.CStr();
        if (name == nullptr || name[0] == '\0') {
            continue;
        }
        VaskNwIfInfo info;
        ClearNwIfInfo(info, true);
        // A failed address read counts as the interface being down. It is reported only on the
        // change from up to down, so an interface that stays down causes no further reports.
        if (PplGetLocalIpAddress(name, info.ipAddress, sizeof info.ipAddress) != PPL_STATUS_OK) {
            if (entry.up) {
                entry.up = entry.active = false;
                ClearNwIfInfo(info, false);
                VaskNwIfEventImpl down(VASK_NWIF_EVENT_DOWN, name, info);
                NotifyEvent(down);
            }
        } else if (entry.up) {
            // Only the address is read again here; the MAC address and netmask are read when the
            // interface comes up.
            if (entry.address != info.ipAddress) {
                entry.address = info.ipAddress;
                VaskNwIfEventImpl change(VASK_NWIF_EVENT_ADDRESS_CHANGED, name, info);
                NotifyEvent(change);
            }
        } else {
            ReadNwIfMacAndNetmask(name, info);
            entry.up = entry.active = true;
            entry.address = info.ipAddress;
            VaskNwIfEventImpl* report = new (std::nothrow) VaskNwIfEventImpl(VASK_NWIF_EVENT_UP, name, info);
            if (report == nullptr || !m_pending.add(report)) {
                // Without its report the interface must be seen coming up again next pass.
                delete report;
                entry.up = entry.active = false;
            }
        }
    }
}

void VaskImsNwIfMonitor::deliverPending()
{
    if (m_pending.isEmpty()) {
        return;
    }
    // Stored before the first report goes out, because the listener reads the count inside
    // NwIfChanged to know how many reports belong to the batch.
    m_upCount.store(m_pending.size());
    for (int i = 0; i < m_pending.size(); ++i) {
        NotifyEvent(*m_pending.get(i));
    }
    clearPending();
}

void VaskImsNwIfMonitor::RunPass()
{
    // Held for the whole pass, listener calls included, so entries and pending reports cannot
    // change between the scan and the delivery.
    VaskMutexGuard lock(mutex_);
    pollEntries();
    // Also reports queued for a new listener while every interface was already up.
    deliverPending();
}

int VaskImsNwIfMonitor::Run()
{
    for (;;) {
        unsigned int interval;
        {
            VaskMutexGuard lock(mutex_);
            if (m_abort) {
                return 0;
            }
            // Copied under the mutex, so the wait below works on a local value.
            interval = m_pollIntervalMs > 0 ? m_pollIntervalMs : 1; // 0 would spin
        }
        RunPass();
        // The wait is cut into steps so that Stop takes effect without waiting for a whole
        // interval. An interval of 1200 ms sleeps 500, 500 and 200 ms and checks m_abort after
        // each step.
        unsigned int left = interval;
        while (left > 0) {
            unsigned int step = left < ABORT_STEP_MS ? left : static_cast<unsigned int>(ABORT_STEP_MS);
            bool slept = PplThreadSleep(step) == PPL_STATUS_OK;
            {
                VaskMutexGuard lock(mutex_);
                if (m_abort) {
                    return 0;
                }
            }
            if (!slept) {
                break; // the next pass starts at once
            }
            left -= step;
        }
    }
}
