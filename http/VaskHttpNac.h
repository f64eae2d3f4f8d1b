// The access control the HTTP server asks before it hands a request to its handler.
// Implemented by the device access control; called on worker threads concurrently.
#ifndef VASK_HTTP_NAC_H
#define VASK_HTTP_NAC_H

#include "VaskHttpAccessInfo.h"

class VaskHttpNac
{
  public:
    virtual ~VaskHttpNac() {}

    // VASK_ACCESS_ALLOWED (2115) lets the request through. VASK_ERR_ACCESS_DENIED (2116)
    // denies it: the access control may set the response status (403 when it sets none),
    // the body drop limit, or answer itself and mark the record. The server treats every
    // other result as a denial too. Must be safe to call from several threads at once.
    virtual int CheckAccess(VaskHttpAccessInfo& info) = 0;
};

#endif
