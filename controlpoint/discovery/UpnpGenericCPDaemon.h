// The handle of the process-wide discovery daemon: the application starts it once before
// any control point and stops it last. It makes and removes the state manager and the pool.
#ifndef UPNP_GENERIC_CP_DAEMON_H
#define UPNP_GENERIC_CP_DAEMON_H

#include "VaskLockID.h"

class UpnpGenericCPDaemon
{
  public:
    UpnpGenericCPDaemon();
    virtual ~UpnpGenericCPDaemon(); // stops a started daemon

    // Stores the daemon path (null: "daemon") and makes the state manager and the pool; 0,
    // or 2002 (the path is then cleared). A started daemon returns 0 and makes nothing.
    int Start(const char* path);
    // Removes the state manager (stopping SSDP), then the pool, and clears the path; 0.
    int Stop();

    UpnpGenericCPDaemon(const UpnpGenericCPDaemon&) = delete;
    UpnpGenericCPDaemon& operator=(const UpnpGenericCPDaemon&) = delete;

  private:
    VaskLockID m_lock;
    bool m_started;
};

#endif
