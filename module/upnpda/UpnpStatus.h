// Result codes of the UPnP device architecture layer. 0 is success; the base library's
// and the HTTP layer's codes (2000-2117) are in VaskStatus.h and are used here as they are.
// Each concern keeps its codes in its own section below.
#ifndef UPNP_STATUS_H
#define UPNP_STATUS_H

#include "VaskStatus.h"

// ---- values: conversions, files, escaping, CSV lists, dates (7000-7007) ----

// ---- ssdp: device registry and pending responses (4211-4215) ----
enum {
    UPNP_ERR_SSDP_TOO_MANY_SERVICES = 4211,    // 17 service descriptions are registered already
    UPNP_ERR_SSDP_NO_DESCRIPTION = 4212,       // no description registered for the path
    UPNP_ERR_SSDP_BAD_ROOT_DESCRIPTION = 4213, // the root description's device tree cannot be read
    UPNP_ERR_SSDP_TOO_MANY_RESPONSES = 4215,   // 100 search responses are pending already
};

// ---- http: URL parsing and resolution (6701, 6702) ----

// ---- description: device descriptions (4301-4305, 4312) ----

// ---- soap: SOAP documents and requests (4405, 4409) ----

// ---- scpd: SCPD model and typed arguments ----

// ---- gena: GENA messages, device and control point (4504-4524) ----

// ---- device: module interface and framework (4009-4018, 7701) ----

#endif
