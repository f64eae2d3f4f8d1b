// An SSDP control point of its own with a fixed search target, MX and TTL and a prepared
// M-SEARCH (HOST, MAN, ST, MX, then the X-AV lines), for the repeated-search job.
#ifndef UPNP_SSDP_CONTROL_POINT_EX_H
#define UPNP_SSDP_CONTROL_POINT_EX_H

#include "VaskHttpRequest.h"
#include "VaskString.h"
#include "upnpSsdpControlPoint.h"

class upnpSsdpControlPointEx : public upnpSsdpControlPoint
{
  public:
    // Any MX and TTL are taken here; the search and the start refuse bad ones. A null target
    // leaves the ST line out.
    upnpSsdpControlPointEx(const char* target, int mx, int ttl, UpnpSsdpCallback callback);
    ~upnpSsdpControlPointEx() override;

    bool IsMemoryAllocated() const { return m_memoryAllocated; }

    // Writes the prepared request (its own target and MX; the arguments are ignored).
    int createSearchRequest(const char* target, int mx, char* buffer) override;

    const char* GetTarget() const { return m_target.CStr(); }
    int GetMx() const { return m_mx; }
    int GetTtl() const { return m_ttl; }

  private:
    VaskHttpRequest m_request;
    VaskString m_target;
    int32_t m_mx;
    int32_t m_ttl;
    bool m_memoryAllocated;
};

#endif
