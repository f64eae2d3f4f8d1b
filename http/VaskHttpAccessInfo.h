// The record an access control (VaskHttpNac) receives for each request: the request and
// its response, the client's and the local address, and what the check leaves behind
// (the client's MAC, whether it answered itself, how much body to drop after a denial).
#ifndef VASK_HTTP_ACCESS_INFO_H
#define VASK_HTTP_ACCESS_INFO_H

#include "VaskAddress.h"
#include "VaskHttpRequest.h"
#include "VaskHttpResponse.h"
#include "VaskString.h"

// Nothing it points to is owned; the creator keeps request, response and addresses alive
// for the record's lifetime.
class VaskHttpAccessInfo
{
  public:
    static const int m_NO_DROP_LIMIT = -1;

    // Empty MAC, response not sent, drop limit -1 (no limit).
    VaskHttpAccessInfo(VaskHttpRequest* request, VaskHttpResponse* response, const VaskAddress* clientAddress,
                       const VaskAddress* localAddress);
    virtual ~VaskHttpAccessInfo();

    VaskHttpAccessInfo(const VaskHttpAccessInfo&) = delete;
    VaskHttpAccessInfo& operator=(const VaskHttpAccessInfo&) = delete;

    VaskHttpRequest* GetRequest() const { return m_request; }
    VaskHttpResponse* GetResponse() const { return m_response; }
    const VaskAddress* GetClientAddress() const { return m_clientAddress; }
    const VaskAddress* GetLocalAddress() const { return m_localAddress; }

    // The client's MAC text; empty until the access control fills it.
    const VaskString& GetMacAddress() const { return m_macAddress; }
    // Null empties it. 0 or VASK_ERR_NO_MEMORY (the MAC is then empty).
    int SetMacAddress(const char* mac);

    // Set by an access control that answered the request itself.
    bool IsResponseSent() const { return m_responseSent; }
    void SetResponseSent(bool sent) { m_responseSent = sent; }

    // Request-body bytes read and dropped after a denial; -1 for the whole body.
    int GetBodyDropLimit() const { return m_bodyDropLimit; }
    void SetBodyDropLimit(int limit) { m_bodyDropLimit = limit; }

  private:
    VaskHttpRequest* m_request;
    VaskHttpResponse* m_response;
    const VaskAddress* m_clientAddress;
    const VaskAddress* m_localAddress;
    VaskString m_macAddress;
    bool m_responseSent;
    int32_t m_bodyDropLimit;
};

#endif
