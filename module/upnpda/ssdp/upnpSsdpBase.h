// The per-interface socket set under both sides of SSDP: one multicast send socket and one
// group receive socket per interface, sending to 239.255.255.250:1900 and waiting on either
// set with poll(). The owner serialises set-up and tear-down.
#ifndef UPNP_SSDP_BASE_H
#define UPNP_SSDP_BASE_H

#include <netinet/in.h>

#include "UpnpAddress.h"

class upnpSsdpBase
{
  public:
    static constexpr const char* m_MULTICAST_GROUP = "239.255.255.250";
    static constexpr int m_SSDP_PORT = 1900;
    static constexpr const char* m_HOST_VALUE = "239.255.255.250:1900";
    // One message to send, with its NUL; one received datagram: 1472 bytes and a NUL.
    static constexpr int m_SEND_BUFFER_SIZE = 509;
    static constexpr int m_RECEIVE_BUFFER_SIZE = 1473;
    static constexpr unsigned int m_MAX_TTL = 255;

    upnpSsdpBase();
    virtual ~upnpSsdpBase(); // does not close: the owner calls closeSocketList first

    // Copies the list and opens both sockets of every entry. 0, VASK_ERR_NO_MEMORY, or the
    // first socket error; on failure nothing stays open.
    int initSocketList(const UpnpAddress* list, unsigned int count, unsigned int ttl);
    // TTL, loop-back on, outgoing interface, bound to (interface address, port or any).
    // VASK_ERR_SOCKET, VASK_ERR_INVALID for a TTL above 255; *handle is -1 on failure.
    int initMulticastSendSocket(const UpnpAddress* entry, int* handle, unsigned int ttl);
    // Bound to the group on port 1900 and joined on the interface only. VASK_ERR_SOCKET.
    int initMulticastRecvSocket(const UpnpAddress* entry, int* handle);
    // Closes every socket and frees the list. Always 0.
    int closeSocketList();

    // One datagram, the text without its NUL. VASK_ERR_SEND on failure or a short send.
    int sendMessage(int handle, const char* text, const sockaddr_in* to);
    // sendMessage to the group on each interface's send socket, in list order, stopping at
    // the first failure.
    int sendMulticastMessage(const char* text);
    // One datagram of at most size - 1 bytes, NUL-terminated. VASK_ERR_RECEIVE.
    int receiveMessage(int handle, char* buffer, int size, sockaddr_in* from);
    // Waits up to timeoutMs (negative: no limit) on the receive sockets (NOTIFY, M-SEARCH),
    // or on the send sockets (search responses to our source ports), then receives from the
    // first readable interface in list order. VASK_ERR_TIMEOUT when the time ran out,
    // VASK_ERR_SELECT for any other wait failure. interfaceIp / interfacePort may be null;
    // the text points into the interface list.
    int receiveMulticastMessage(char* buffer, int size, int timeoutMs, sockaddr_in* from,
                                const char** interfaceIp, int* interfacePort);
    int receiveResponseMessage(char* buffer, int size, int timeoutMs, sockaddr_in* from,
                               const char** interfaceIp, int* interfacePort);

    unsigned int GetInterfaceCount() const { return m_count; }
    const char* GetInterfaceIp(unsigned int index) const { return m_interfaces[index].ipAddress; }
    int GetInterfacePort(unsigned int index) const { return m_interfaces[index].port; }
    int GetSendSocket(unsigned int index) const { return m_sendSockets[index]; }
    int GetRecvSocket(unsigned int index) const { return m_recvSockets[index]; }

  protected:
    const sockaddr_in& multicastDestination() const { return m_multicast; }

  private:
    upnpSsdpBase(const upnpSsdpBase&) = delete;
    upnpSsdpBase& operator=(const upnpSsdpBase&) = delete;

    int receiveOn(const int* handles, char* buffer, int size, int timeoutMs, sockaddr_in* from,
                  const char** interfaceIp, int* interfacePort);

    UpnpAddress* m_interfaces; // texts are own copies (array-allocated)
    unsigned int m_count;
    int* m_sendSockets; // -1 when closed
    int* m_recvSockets;
    sockaddr_in m_multicast;
};

#endif
