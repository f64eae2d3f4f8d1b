// Result codes of the control point. 0 is success; codes of the layers below are in
// UpnpStatus.h and VaskStatus.h. Each concern keeps its codes in its own section below.
#ifndef UPNP_CP_STATUS_H
#define UPNP_CP_STATUS_H

#include "UpnpStatus.h"

// ---- discovery: pool, daemon and state manager (7500-7509) ----

// ---- remote: services, action calls and device factory (7510-7553) ----

// ---- ccl: application control point (9801-9805) ----

#endif
