// The name of the discovery daemon this process runs ("daemon" unless its starter named
// another). Every control point and every static daemon function checks its path against it.
#ifndef UPNP_CP_DAEMON_PATH_H
#define UPNP_CP_DAEMON_PATH_H

#include "VaskString.h"

class upnpCpDaemonPath
{
  public:
    // Replaces the stored path; null clears it. 0, or 2002 (the path is then unset).
    static int Set(const char* path);
    // True when no path is stored and path is null, or when the stored path equals path.
    static bool IsEqual(const char* path);

    static VaskString* m_pSPPath; // owned; null when unset
};

#endif
