// A blocking operation that another thread can cancel: Execute runs doExecute unless the
// session is cancelled; Cancel marks it cancelled (until Uncancel) and delivers doCancel
// to a running execution, retrying every 100 ms until one attempt succeeds or it ends.
#ifndef UPNP_BLOCKING_SESSION_H
#define UPNP_BLOCKING_SESSION_H

#include <cstdint>

#include "VaskMutex.h"

class upnpBlockingSession
{
  public:
    enum { RETRY_INTERVAL_MS = 100 };

    upnpBlockingSession();
    virtual ~upnpBlockingSession();

    // 2007 while cancelled; else doExecute's result.
    int Execute();
    // Returns once no execution is running or one doCancel returned 0. Holds the session
    // mutex while it waits between attempts, so an ending execution may wait one interval.
    void Cancel();
    void Uncancel();
    bool IsCancelled();

  protected:
    virtual int doExecute() = 0;
    // Called with the session mutex held, only while an execution is running.
    virtual int doCancel() = 0;
    // The session mutex, for derived state that doCancel reads.
    VaskMutex& sessionMutex() { return m_mutex; }

  private:
    upnpBlockingSession(const upnpBlockingSession&) = delete;
    upnpBlockingSession& operator=(const upnpBlockingSession&) = delete;

    VaskMutex m_mutex;
    bool m_cancelled; // guarded by m_mutex
    bool m_executing; // guarded by m_mutex
    uint32_t m_retryIntervalMs;
};

#endif
