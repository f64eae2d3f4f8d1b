// The client side of an HTTP connection: sends the request head, receives the response
// head. The UPnP HTTP client and the general HTTP client build on it.
#ifndef VASK_HTTP_CLIENT_CONNECTION_H
#define VASK_HTTP_CLIENT_CONNECTION_H

#include "VaskHttpConnection.h"

class VaskHttpClientConnection : public VaskHttpConnection
{
  public:
    VaskHttpClientConnection();
    ~VaskHttpClientConnection() override;

    // The request head, whole; the outgoing coding from its Transfer-Encoding field.
    // 2005 when the head does not fit 4096 bytes, 2002 without a buffer.
    int SendHeader(int timeoutMs) override;
    // SendHeader, then a body already in memory as SendBody sends it; without a chunked
    // coding head and body go out in one gathering send. *sent counts the body bytes.
    int SendHeaderWithBody(const char* body, uint64_t length, int64_t* sent, int timeoutMs);
    // The response head (cleared first) and the incoming body coding.
    int ReceiveHeader(int timeoutMs) override;
};

#endif
