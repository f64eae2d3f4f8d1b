// The observer through which the device side reports each client access: who asked, what
// kind of request it was and whether the access control let it through.
#ifndef VASK_DEVICE_OBSERVER_H
#define VASK_DEVICE_OBSERVER_H

#include <stdint.h>

// Kinds of request in __VaskAccessInfo.
enum {
    VASK_ACCESS_KIND_SEARCH = 0,      // M-SEARCH on port 1900
    VASK_ACCESS_KIND_DESCRIPTION = 1, // GET or HEAD on the device's HTTP port
    VASK_ACCESS_KIND_CONTROL = 2,     // POST or M-POST on the device's HTTP port
    VASK_ACCESS_KIND_CONTENT = 3,     // any method on the streaming port
};

// Valid only during Notify, with every text it points to; an observer copies what it keeps.
struct __VaskAccessInfo {
    int32_t kind;                 // VASK_ACCESS_KIND_*
    int32_t allowed;              // 1 when the request was let through, else 0
    const char* clientInfo;       // X-AV-Client-Info value, or null
    const char* physicalUnitInfo; // X-AV-Physical-Unit-Info value, or null
    const char* macAddress;       // the client's MAC text, or null when none was found
    const char* ipAddress;        // the client's IPv4 text
};

class VaskDeviceObserver
{
  public:
    VaskDeviceObserver() {}
    virtual ~VaskDeviceObserver() {}
    // Runs on the thread that handled the request (HTTP workers, the SSDP thread).
    virtual void Notify(__VaskAccessInfo const* info) = 0;
};

#endif
