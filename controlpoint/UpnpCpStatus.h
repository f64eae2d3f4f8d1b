// Result codes of the control point. 0 is success; codes of the layers below are in
// UpnpStatus.h and VaskStatus.h. Each concern keeps its codes in its own section below.
#ifndef UPNP_CP_STATUS_H
#define UPNP_CP_STATUS_H

#include "UpnpStatus.h"

// ---- discovery: pool, daemon and state manager (7500-7509) ----
enum {
    UPNP_CP_ERR_REFRESH_MX = 7500, // a pool refresh with a negative MX
    UPNP_CP_ERR_SSDP = 7502,       // starting SSDP or reading an interface address failed
    UPNP_CP_ERR_RUNNING =
        7503, // a value that SSDP holds changed while it runs; disabling a disabled interface
    UPNP_CP_ERR_NO_INTERFACE = 7506, // the interface is not in the daemon's list
};

// ---- remote: services, action calls and device factory (7510-7553) ----
enum {
    UPNP_CP_ERR_SOAP_ID_IN_USE = 7516, // the action's SOAP id is reserved by another call
    UPNP_CP_ERR_OUT_ARGS = 7522,       // the response's out-arguments do not fit the SCPD
    UPNP_CP_ERR_SERVICE_TYPE = 7523,   // a service type without its ":name:version" parts
    UPNP_CP_ERR_SCPD_INVALID = 7530,   // the SCPD could not be read (malformed, transport, clock)
    UPNP_CP_ERR_SCPD_FETCH = 7531,     // the SCPD fetch failed otherwise (HTTP status, time-out)
    UPNP_CP_ERR_NO_DEVICE = 7551,      // no usable pool record, or no device of the description chosen
    UPNP_CP_ERR_DESCRIPTION = 7552,    // the description's parse status was not 0, or no record
    UPNP_CP_ERR_SERVICE_SEARCH = 7553, // a refresh for a service type is not supported
};

// ---- ccl: application control point (9801-9805) ----

// Application codes of the control-point core, each for a device-side failure class.
enum {
    UPNP_CP_ERR_CCL_REFUSED = 9801,         // the device refused the connection
    UPNP_CP_ERR_CCL_CONNECT_TIMEOUT = 9802, // connecting to the device timed out
    UPNP_CP_ERR_CCL_TIMEOUT = 9803,         // the device did not answer in time
    UPNP_CP_ERR_CCL_FORBIDDEN = 9804,       // the device answered 403
    UPNP_CP_ERR_CCL_SERVER_ERROR = 9805,    // the device failed (500, or receive failed or closed)
};

#endif
