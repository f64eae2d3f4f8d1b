// The subscriber side of GENA: the control point's interfaces (address list), the table of
// its subscriptions and its callback server. For now it holds the state mutex, the address
// list that Start copies and checks, and the port lookup the SUBSCRIBE's CALLBACK needs;
// the subscription table, the callback server and NOTIFY handling join it later.
#ifndef UPNP_GENA_CONTROL_POINT_H
#define UPNP_GENA_CONTROL_POINT_H

#include <netinet/in.h>
#include <stdint.h>

#include "UpnpAddress.h"
#include "VaskMutex.h"

class upnpHttpServer;

class UpnpGenaControlPoint
{
  public:
    UpnpGenaControlPoint();
    virtual ~UpnpGenaControlPoint();

    // Copies the addresses under the state mutex: 2004 when started, 2003 for no addresses,
    // a null address text, a port other than 80 or 1024 to 65535, or an address that equals
    // an earlier one (IPv4 comparison); 2002 without memory. The callback server is not
    // built yet: a non-null server gives 2011 and nothing is taken.
    int Start(const UpnpAddress* addresses, unsigned int count, upnpHttpServer* server);
    // 2004 when not started; else frees the address list.
    int Stop();

    // Under the state mutex: the port of the configured address that equals local's IPv4
    // address; -1 when none does (or local is null).
    int GetPortNumber(sockaddr_in* local);

  private:
    UpnpGenaControlPoint(const UpnpGenaControlPoint&) = delete;
    UpnpGenaControlPoint& operator=(const UpnpGenaControlPoint&) = delete;

    struct Address {
        char* ipAddress; // owned
        uint32_t port;
    };

    void freeAddressList();                                                      // state mutex held
    int initializeAddressList(const UpnpAddress* addresses, unsigned int count); // state mutex held

    VaskMutex m_stateMutex; // guards everything below
    bool m_started;
    Address* m_addresses; // owned array of m_addressCount
    uint32_t m_addressCount;
};

#endif
