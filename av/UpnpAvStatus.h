// Result codes of the AV layer. 0 is success; the base library's codes (2000-2235) are in
// VaskStatus.h and the UPnP layer's (7000-7007 and the module's) in UpnpStatus.h, used here
// as they are. Each concern keeps its own codes in its section below.
#ifndef UPNP_AV_STATUS_H
#define UPNP_AV_STATUS_H

#include "UpnpStatus.h"

// ---- search: SearchCriteria parser (708, 501) ----
// These are also the SOAP fault codes the ContentDirectory answers with.
enum {
    UPNP_CDS_SC_ERR_INVALID = 708,        // the text is outside the SearchCriteria language
    UPNP_CDS_SC_ERR_TOO_MANY_NODES = 501, // the criteria needs more nodes than a parse may build
};

#endif
