// The device's record of one accepted M-SEARCH: MX, the searcher's address and the parsed
// request head. Built by the search thread of the SSDP device from one datagram.
#ifndef UPNP_DEV_SSDP_INFO_H
#define UPNP_DEV_SSDP_INFO_H

#include <netinet/in.h>
#include <stdint.h>

#include "VaskHttpRequest.h"

class UpnpDevSsdpInfo
{
  public:
    static constexpr int m_MAX_MX = 120;

    virtual ~UpnpDevSsdpInfo();

    // Reads an M-SEARCH (written into). A new record (the caller deletes it) or null with
    // *error (when given) VASK_ERR_MALFORMED for every refusal or VASK_ERR_NO_MEMORY.
    static UpnpDevSsdpInfo* ParseSearchRequest(char* text, const sockaddr_in& sender, int* error);

    int GetMX() const { return m_mx; } // 1 to 120
    const char* GetIpAddress() const { return m_ipAddress; }
    int GetPort() const { return m_port; }
    const char* GetHeader(const char* name) const { return m_request.GetHeader(name); }
    VaskHttpRequest& GetRequest() { return m_request; }

  private:
    UpnpDevSsdpInfo();
    UpnpDevSsdpInfo(const UpnpDevSsdpInfo&) = delete;
    UpnpDevSsdpInfo& operator=(const UpnpDevSsdpInfo&) = delete;

    int32_t m_mx;
    char m_ipAddress[16];
    int32_t m_port;
    VaskHttpRequest m_request;
};

#endif
