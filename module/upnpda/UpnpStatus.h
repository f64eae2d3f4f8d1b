// Result codes of the UPnP device architecture layer. 0 is success; the base library's
// and the HTTP layer's codes (2000-2117) are in VaskStatus.h and are used here as they are.
// Each concern keeps its codes in its own section below.
#ifndef UPNP_STATUS_H
#define UPNP_STATUS_H

#include "VaskStatus.h"

// ---- values: conversions, files, escaping, CSV lists, dates (7000-7007) ----
enum {
    UPNP_OK = 0,
    UPNP_ERR_INVALID = 7000,         // invalid argument, malformed value text, or not supported
    UPNP_ERR_FILE_OPEN = 7001,       // the (source) file cannot be opened
    UPNP_ERR_FILE_READ = 7002,       // the file cannot be read whole (too large, size unknown, short read)
    UPNP_ERR_FILE_WRITE = 7003,      // the destination file cannot be opened or written
    UPNP_ERR_TRUNCATED = 7004,       // the output was cut: the caller's array or table is too small
    UPNP_ERR_NOT_INITIALISED = 7005, // storage, table or schema missing (construction failed)
    UPNP_ERR_NO_ACTION = 7006,       // no action of that name
    UPNP_ERR_NO_ARGUMENT = 7007,     // no argument of that name
};

// ---- ssdp: device registry and pending responses (4211-4215) ----
enum {
    UPNP_ERR_SSDP_TOO_MANY_SERVICES = 4211,    // 17 service descriptions are registered already
    UPNP_ERR_SSDP_NO_DESCRIPTION = 4212,       // no description registered for the path
    UPNP_ERR_SSDP_BAD_ROOT_DESCRIPTION = 4213, // the root description's device tree cannot be read
    UPNP_ERR_SSDP_TOO_MANY_RESPONSES = 4215,   // 100 search responses are pending already
};

// ---- http: URL parsing and resolution (6701, 6702) ----
enum {
    UPNP_ERR_URL_RESOLVE = 6701,   // a reference could not be resolved or its path normalised
    UPNP_ERR_URL_MALFORMED = 6702, // not an absolute http URL of the accepted form
};

// ---- description: device descriptions (4301-4305, 4312) ----
enum {
    UPNP_ERR_DESC_INVALID = 4301,          // not a usable device description; the parse stops
    UPNP_ERR_DESC_REQUIRED = 4302,         // required content missing; the parse goes on
    UPNP_ERR_DESC_DUPLICATE = 4303,        // a one-value element given twice; the first value stays
    UPNP_ERR_DESC_TOO_MANY_DEVICES = 4305, // a device beyond the 32 slots; the parse goes on
    UPNP_ERR_DESC_EXTENSION = 4312,        // an extension block without its required content; stops
};

// ---- soap: SOAP documents and requests (4405, 4409) ----
enum {
    UPNP_ERR_SOAP_MALFORMED = 4405, // not a SOAP document of the expected shape
    UPNP_ERR_SOAP_ID_IN_USE = 4409, // the SOAP request id is already reserved
};

// ---- scpd: SCPD model and typed arguments ----
// Uses the values codes: 7000 (argument, capacity, state, unset value), 7005 (table
// missing), 7007 (no argument of that name).

// ---- gena: GENA messages, device and control point (4504-4524) ----
enum {
    UPNP_ERR_GENA_NO_SUBSCRIBER = 4504,      // no subscriber record of that SID
    UPNP_ERR_GENA_BAD_SUBSCRIPTION = 4507,   // absent, expired or foreign subscription (412)
    UPNP_ERR_GENA_NOT_ACCEPTING = 4508,      // the GENA device does not exist or is not started
    UPNP_ERR_GENA_NO_EVENT_PATH = 4509,      // the event path is not registered (404)
    UPNP_ERR_GENA_SUBSCRIBE_REFUSED = 4510,  // the subscriber cannot be stored (503)
    UPNP_ERR_GENA_NOTIFY_REFUSED = 4513,     // NOTIFY refused, or its property set unreadable
    UPNP_ERR_GENA_RENEW_FAILED = 4515,       // a renewal failed
    UPNP_ERR_GENA_QUEUE_FULL = 4519,         // 64 entries queued already; the entry is dropped
    UPNP_ERR_GENA_SUBSCRIBERS_FULL = 4521,   // the path's subscriber list is full
    UPNP_ERR_GENA_PATHS_FULL = 4522,         // the event-path table is full
    UPNP_ERR_GENA_NO_MODERATION_SLOT = 4523, // four moderated variables held; sent, not moderated
    UPNP_ERR_GENA_TOO_MANY_VARIABLES = 4524, // more than 32 variables in one property set
};

// ---- device: module interface and framework (4009-4018, 7701) ----
enum {
    UPNP_ERR_MUTEX_INIT = 4009,    // a mutex could not be created
    UPNP_ERR_MUTEX_DESTROY = 4010, // a mutex could not be destroyed
    UPNP_ERR_COND_INIT = 4013,     // a one-shot signal could not be created
    UPNP_ERR_COND_DESTROY = 4014,  // a one-shot signal could not be destroyed
    UPNP_ERR_COND_WAIT = 4015,     // waiting on a signal failed
    UPNP_ERR_COND_NONE = 4016,     // no signal pending
    UPNP_ERR_COND_POST = 4017,     // a signal could not be posted
    UPNP_ERR_COND_VALUE = 4018,    // a signal's value could not be read
};

// Device framework: UPnP error codes answered to peers, and the state-variable table.
enum {
    UPNP_ERR_DEV_INVALID_ACTION = 401,  // no action of that name (SOAP fault 401)
    UPNP_ERR_DEV_INVALID_ARGS = 402,    // a required value is missing (null)
    UPNP_ERR_DEV_ACTION_FAILED = 501,   // the fault code for every failure outside 401-899
    UPNP_ERR_DEV_OUT_OF_MEMORY = 603,   // the fault code of an out-of-memory answer
    UPNP_ERR_DEV_VARIABLES_FULL = 7701, // the state-variable table holds its maximum already
};

#endif
