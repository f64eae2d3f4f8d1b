// Listening TCP sockets on one or more IPv4 addresses, with one Accept that waits for a
// connection on any of them. The HTTP server's acceptor thread runs it.
#ifndef VASK_SERVER_SOCKET_H
#define VASK_SERVER_SOCKET_H

#include <netinet/in.h>
#include <stdint.h>

struct VaskServerSocketAddress {
    const char* address; // dotted IPv4 text, null for any address
    uint16_t port;
    uint32_t backlog;
};

class VaskServerSocket
{
  public:
    VaskServerSocket();
    virtual ~VaskServerSocket(); // closes the listening sockets still held

    VaskServerSocket(const VaskServerSocket&) = delete;
    VaskServerSocket& operator=(const VaskServerSocket&) = delete;

    // Opens, binds and listens on every address; on any failure every socket opened so
    // far is closed. 0, 2002, 2102 (socket or option), 2105 (address or bind), 2106 (listen).
    int Start(const VaskServerSocketAddress* addresses, unsigned int count);
    // Waits for a connection on any listening socket (negative time-out: no limit). 0 with
    // the new descriptor (and the peer's address when peer is not null); 2006 on time-out;
    // 2101 when the wait failed or nothing was ready; 2107 when accept failed.
    int Accept(int* descriptor, sockaddr_in* peer, int timeoutMs);
    // Closes every listening socket; called after the acceptor thread has ended.
    void Close();

    unsigned int GetCount() const { return m_count; }
    // The listening descriptor at index i, -1 beyond the count.
    int GetSocket(unsigned int i) const { return i < m_count ? m_sockets[i] : -1; }

  private:
    int* m_sockets;
    uint32_t m_count;
};

#endif
