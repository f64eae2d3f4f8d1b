// The media server's network-interface monitor: a thread that reads the IPv4 address of each
// monitored interface once per interval and reports interfaces going down or changing their
// address at once, and interfaces coming up together at the end of the pass, so that a
// listener can turn one pass into one update.
#ifndef VASK_IMS_NW_IF_MONITOR_H
#define VASK_IMS_NW_IF_MONITOR_H

#include <stdint.h>

#include <atomic>

#include "VaskArrayListT.h"
#include "VaskNwIfEventImpl.h"
#include "VaskNwIfMonitor.h"
#include "VaskString.h"
#include "VaskThread.h"
#include "VaskThreadFactory.h"
#include "VaskThreadRunnable.h"

// Listeners run on the polling thread with the monitor's mutex held (not recursive): they
// record and queue, and never call the monitor from NwIfChanged.
class VaskImsNwIfMonitor : public VaskNwIfMonitor, public VaskThreadRunnable
{
  public:
    enum { DEFAULT_POLL_INTERVAL_MS = 1000, ABORT_STEP_MS = 500 };

    // The factory (not owned, may be null) makes the polling thread; without one it is a
    // VaskThread of 1 MiB stack at priority 127.
    explicit VaskImsNwIfMonitor(unsigned int pollIntervalMs = DEFAULT_POLL_INTERVAL_MS,
                                VaskThreadFactory* factory = nullptr);
    // Stops and joins the polling thread; the up reports still pending are freed.
    ~VaskImsNwIfMonitor() override;

    // Starts the polling thread: VASK_ERR_STATE when it exists, VASK_ERR_NO_MEMORY, or the
    // thread's start code.
    int Init() override;
    // Address, MAC and netmask from the operating system, in this order; at the first failing
    // read that text is emptied and VASK_ERR_FAILURE returned.
    int GetNwIfInfo(const char* name, VaskNwIfInfo& info) override;
    // For a new listener, every interface that is up gets an up report in the pending list,
    // delivered at the end of the next pass.
    void NwIfListUpdated(VaskNwIfListEvent event, VaskNwIfListener& listener) override;

    // The polling loop.
    int Run() override;
    // Asks the loop to end; it does so within ABORT_STEP_MS.
    void Stop() override;

    // Adds an entry for each comma-separated name not yet monitored (empty names are none).
    // 0 when one was added; VASK_ERR_FAILURE for a parse error, no name or only names already
    // monitored; VASK_ERR_NO_MEMORY (the later names are not processed).
    int AddNwIf(const char* names);
    // Removes the entry; an interface that is up is first reported down to every listener.
    // VASK_ERR_FAILURE when not monitored, VASK_ERR_NO_MEMORY.
    int RemoveNwIf(const char* name);

    // The number of up reports delivered by the last pass that delivered any; the listener
    // reads and resets it while it handles them.
    int GetNumOfNwIfsUp() const { return m_upCount.load(); }
    void SetNumOfNwIfsUp(int count) { m_upCount.store(count); }

  protected:
    // One polling pass over the entries, under the mutex; the thread calls it once per interval.
    void RunPass();

  private:
    void pollEntries();    // with mutex_ held
    void deliverPending(); // with mutex_ held
    void clearPending();

    bool m_abort; // under mutex_
    unsigned int m_pollIntervalMs;
    VaskThread* m_thread;                           // owned
    VaskThreadFactory* m_threadFactory;             // not owned, may be null
    VaskArrayListT<vaskNwIfMonitorEntry> m_entries; // under mutex_
    VaskArrayListT<VaskNwIfEventImpl*> m_pending;   // owned reports, under mutex_
    std::atomic<int32_t> m_upCount;
};

#endif
