// The polling network-interface monitor: a thread that reads the IPv4 address of each
// monitored interface at a fixed interval and reports it coming up, going down or changing
// its address to the registered listeners.
#ifndef VASK_NWIF_MONITOR_IMPL_H
#define VASK_NWIF_MONITOR_IMPL_H

#include "VaskArrayListT.h"
#include "VaskNwIfMonitor.h"
#include "VaskString.h"
#include "VaskThread.h"
#include "VaskThreadFactory.h"
#include "VaskThreadRunnable.h"

// Listeners run on the polling thread with the monitor's mutex held, so they must not call
// the monitor (AddNwIf, RemoveNwIf, the listener calls, Stop) from NwIfChanged.
class VaskNwIfMonitorImpl : public VaskNwIfMonitor, public VaskThreadRunnable
{
  public:
    enum { DEFAULT_POLL_INTERVAL_MS = 1000, ABORT_STEP_MS = 500 };

    // The factory (not owned, may be null) makes the polling thread; without one it is a
    // VaskThread with 1 MiB of stack and priority 127.
    explicit VaskNwIfMonitorImpl(unsigned int pollIntervalMs = DEFAULT_POLL_INTERVAL_MS,
                                 VaskThreadFactory* factory = nullptr);
    // Stops and joins the polling thread.
    ~VaskNwIfMonitorImpl() override;

    // Starts the polling thread. VASK_ERR_STATE when it exists already (also after Stop);
    // VASK_ERR_NO_MEMORY when it cannot be made; else the thread's start status (on failure
    // the thread is dropped, so Init may be tried again).
    int Init() override;
    // IPv4 address, MAC and netmask of the named interface, read in this order; at the first
    // failure that text is emptied and VASK_ERR_FAILURE returned. The flags are not touched.
    int GetNwIfInfo(char const* name, VaskNwIfInfo& info) override;

    // The polling loop; runs on the monitor's thread.
    int Run() override;
    // Asks the loop to end; it does so within ABORT_STEP_MS.
    void Stop() override;

    // VASK_ERR_FAILURE when the name is monitored already, VASK_ERR_NO_MEMORY.
    int AddNwIf(char const* name);
    // VASK_ERR_FAILURE when the name is not monitored. No event is sent.
    int RemoveNwIf(char const* name);

    // Sleeps in steps of at most stepMs until totalMs passed, checking the abort flag after
    // each: 0 when aborted, VASK_ERR_TIMEOUT when the time ran out, or the sleep's error.
    int WaitAbort(unsigned int totalMs, unsigned int stepMs);

    // Before Init.
    void SetPollInterval(unsigned int ms);
    void SetThreadFactory(VaskThreadFactory* factory) { factory_ = factory; }

  private:
    void pollOnce(); // with mutex_ held

    bool abort_;                                   // under mutex_
    unsigned int pollIntervalMs_;                  // under mutex_
    VaskThread* thread_;                           // owned
    VaskThreadFactory* factory_;                   // not owned, may be null
    VaskArrayListT<vaskNwIfMonitorEntry> entries_; // under mutex_
};

#endif
