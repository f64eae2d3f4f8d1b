// The TCP socket of every UPnP HTTP request: the base's per-operation deadlines plus one
// total deadline for the whole exchange, on the tick clock. Every wait ends at the earlier
// of the two (2006), in slices of at most the polling interval.
#ifndef UPNP_TCP_SOCKET_H
#define UPNP_TCP_SOCKET_H

#include "PplTime.h"
#include "VaskTcpSocket.h"

class upnpTcpSocket : public VaskTcpSocket
{
  public:
    static constexpr int m_DEFAULT_INTERVAL = 500;

    upnpTcpSocket();
    explicit upnpTcpSocket(int interval);
    ~upnpTcpSocket() override;

    // Total deadline := now + ms. 2001 when the clock cannot be read.
    int SetTotalTimeout(int ms);

    int setTimeout(int timeoutMs, int* slice) override;
    int checkTimeout(int* slice) override;

  private:
    PplTime m_totalDeadline; // both members -1: none
};

#endif
