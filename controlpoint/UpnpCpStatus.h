// Result codes of the control point. 0 is success; codes of the layers below are in
// UpnpStatus.h and VaskStatus.h. Each concern keeps its codes in its own section below.
#ifndef UPNP_CP_STATUS_H
#define UPNP_CP_STATUS_H

#include "UpnpStatus.h"

// ---- discovery: pool, daemon and state manager (7500-7509) ----
enum {
    UPNP_CP_ERR_REFRESH_MX = 7500,   // a pool refresh with a negative MX
    UPNP_CP_ERR_SSDP = 7502,         // starting SSDP or reading an interface address failed
    UPNP_CP_ERR_RUNNING = 7503,      // a value that SSDP holds changed while it runs; disabling a disabled interface
    UPNP_CP_ERR_NO_INTERFACE = 7506, // the interface is not in the daemon's list
};

// ---- remote: services, action calls and device factory (7510-7553) ----

// ---- ccl: application control point (9801-9805) ----

#endif
