// Result codes of the UPnP AV layer. 0 is success; the codes are those of the layers below
// (VaskStatus.h, UpnpStatus.h) under the names the AV classes answer with. Each concern keeps
// its codes in its own section below.
#ifndef UPNP_AV_STATUS_H
#define UPNP_AV_STATUS_H

#include "UpnpStatus.h"

// ---- didl: DIDL-Lite objects, documents and result builders ----
enum {
    UPNP_AV_OK = 0,
    UPNP_AV_ERR_FAILED = VASK_ERR_FAILURE,      // a builder step failed (no entry, copy or object)
    UPNP_AV_ERR_NO_MEMORY = VASK_ERR_NO_MEMORY, // out of memory, or the reader aborted
    UPNP_AV_ERR_STATUS = VASK_ERR_STATE,        // the document's status is not 0
    UPNP_AV_ERR_INVALID = UPNP_ERR_INVALID,     // bad argument or state, full document, no tag
    UPNP_AV_ERR_TRUNCATED = UPNP_ERR_TRUNCATED, // the text does not fit the caller's buffer
    UPNP_AV_ERR_NOT_INITIALISED = UPNP_ERR_NOT_INITIALISED, // storage missing (construction failed)
};

// ---- search: SearchCriteria parser (708, 501) ----
// These are also the SOAP fault codes the ContentDirectory answers with.
enum {
    UPNP_CDS_SC_ERR_INVALID = 708,        // the text is outside the SearchCriteria language
    UPNP_CDS_SC_ERR_TOO_MANY_NODES = 501, // the criteria needs more nodes than a parse may build
};

// ---- service: the hosted AV services and their action handlers ----
// The UPnP codes are answered as they stand; the others reach the peer as fault 501.
enum {
    UPNP_AV_DEV_ERR_BAD_ARGS = UPNP_ERR_DEV_INVALID_ARGS,    // missing, repeated or malformed argument
    UPNP_AV_DEV_ERR_NO_ACTION = UPNP_ERR_DEV_INVALID_ACTION, // the service does not offer the action
    UPNP_AV_DEV_ERR_ACTION_FAILED = UPNP_ERR_DEV_ACTION_FAILED,
    UPNP_AV_DEV_ERR_BAD_NUMBER = 600,       // StartingIndex or RequestedCount does not parse
    UPNP_AV_DEV_ERR_NO_CONNECTION = 706,    // no connection of that ID
    UPNP_AV_DEV_ERR_NOT_IMPLEMENTED = 2012, // the default of an operation the service leaves out
};

// ---- renderer: AVTransport and RenderingControl services, tasks and handlers ----
// Also the SOAP fault codes the renderer answers with (401, 402 and 2012 as for the service
// section above).
enum {
    UPNP_RCS_ERR_INVALID_NAME = 701,                          // no preset of that name
    UPNP_RCS_ERR_INVALID_INSTANCE = 702,                      // RenderingControl: no such InstanceID
    UPNP_AVT_ERR_INVALID_INSTANCE = 718,                      // AVTransport: no such InstanceID
    UPNP_AV_ERR_VARIABLES_FULL = UPNP_ERR_DEV_VARIABLES_FULL, // a task holds 29 variables already
};

#endif
