// One end of a TCP connection as the HTTP server reports it to handlers and to the access
// control: the dotted IPv4 text (owned, at most 15 characters) and the port.
#ifndef VASK_ADDRESS_H
#define VASK_ADDRESS_H

#include <netinet/in.h>
#include <stddef.h>
#include <stdint.h>

class VaskAddress
{
  public:
    static const size_t m_TEXT_SIZE = 16; // 15 characters and the NUL
    static const int m_NO_PORT = -1;

    VaskAddress();
    ~VaskAddress();

    VaskAddress(const VaskAddress&) = delete;
    VaskAddress& operator=(const VaskAddress&) = delete;

    // The dotted IPv4 text, null when not available.
    const char* GetIpAddress() const { return m_ipAddress; }
    // The port in host order, -1 when not available.
    int GetPort() const { return m_port; }

    // Copies the text into the owned 16-byte buffer; null clears it. 0; VASK_ERR_INVALID for
    // a text longer than 15 characters (the old text is kept); VASK_ERR_NO_MEMORY.
    int SetIpAddress(const char* text);
    void SetPort(int port) { m_port = port; }
    // Text and port from an IPv4 socket address. A text that cannot be converted stays null
    // (0 is still returned); VASK_ERR_NO_MEMORY when the buffer cannot be had.
    int SetFromSockAddr(const sockaddr_in& address);
    // Both from another address (a deep copy). 0 or VASK_ERR_NO_MEMORY.
    int CopyFrom(const VaskAddress& other);
    // Text freed, port -1.
    void Clear();

  private:
    char* m_ipAddress;
    int32_t m_port;
};

#endif
