// The generic control point. This part holds its static functions for the discovery
// daemon (interfaces and X-AV values), which the launcher and the application call; each
// takes the daemon path last (null: "daemon") and fails with 7005 for another path.
#ifndef UPNP_GENERIC_CP_H
#define UPNP_GENERIC_CP_H

#include "upnpCpAttachedCP.h"

class UpnpGenericCP : public upnpCpAttachedCP
{
  public:
    static int AddNwIf(const char* name, const char* path);
    static int RemoveAllNwIf(const char* path);
    static int Enable(const char* name, const char* path);
    static int Disable(const char* name, const char* path);
    static int EnableAll(const char* path);
    static int DisableAll(const char* path);
    // The value "pa=...; pl=<Base64 of pl>;" (no pl part for a null pl); a build error is
    // returned before the path is checked.
    static int SetXAvPhysicalUnitInfo(const char* pa, const char* pl, const char* path);
    // The X-AV-Client-Info value when av, cn, mn and mv are all given, else none.
    static int SetXAvClientInfo(const char* av, const char* hn, const char* cn, const char* mn,
                                const char* mv, const char* path);
};

#endif
