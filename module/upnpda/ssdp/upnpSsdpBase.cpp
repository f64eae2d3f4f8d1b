// SSDP sockets: one send and one receive socket per interface, and the poll() waits on them.
#include "upnpSsdpBase.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <string.h>

#include <memory>
#include <new>

#include "PplInet.h"
#include "PplSocket.h"
#include "UpnpLog.h"
#include "UpnpStatus.h"

namespace
{

// Keeps parallel arrays in which one index names an interface, its send socket and its receive
// socket, with -1 for a socket that is not open. Initialisation fills them entry by entry and
// undoes everything on the first failure. Multicast sends walk the send sockets, and both kinds of
// receive share one poll-based wait that differs only in the array it is given. Nothing here
// locks, so set-up and tear-down must not overlap with a send or a wait.
void closeHandle(int* handle)
{
    // Descriptor 0 is valid, so only negative values count as closed. The reset to -1 makes a
    // second call do nothing.
    if (*handle >= 0) {
        PplSocketClose(*handle);
    }
    *handle = -1;
}

} // namespace

upnpSsdpBase::upnpSsdpBase()
    : m_interfaces(nullptr), m_count(0), m_sendSockets(nullptr), m_recvSockets(nullptr)
{
    // This one address serves both as the destination of multicast sends and as the address the
    // receive sockets bind to.
    memset(&m_multicast, 0, sizeof m_multicast);
    m_multicast.sin_family = AF_INET;
    m_multicast.sin_port = htons(m_SSDP_PORT);
    inet_pton(AF_INET, m_MULTICAST_GROUP, &m_multicast.sin_addr);
}

upnpSsdpBase::~upnpSsdpBase() {}

int upnpSsdpBase::initMulticastSendSocket(const UpnpAddress* entry, int* handle, unsigned int ttl)
{
    *handle = -1;
    int fd = -1;
    if (PplSocketOpen(AF_INET, SOCK_DGRAM, 0, &fd) != PPL_STATUS_OK) {
        return VASK_ERR_SOCKET;
    }
    // A larger value would wrap in the one-byte option below: 256 would become 0. The socket is
    // already open here, so it has to be closed before returning.
    if (ttl > m_MAX_TTL) {
        PplSocketClose(fd);
        return VASK_ERR_INVALID;
    }
    unsigned char ttlByte = static_cast<unsigned char>(ttl);
    // With loop-back on, listeners on this same host also get what is sent.
    unsigned char loop = 1;
    sockaddr_in local;
    memset(&local, 0, sizeof local);
    local.sin_family = AF_INET;
    // A negative port becomes 0, which lets the system choose a free one.
    local.sin_port = htons(entry->port < 0 ? 0 : static_cast<uint16_t>(entry->port));
    // Each step runs only if the ones before it succeeded, so one clean-up after the chain covers
    // every failure.
    bool ok = entry->ipAddress != nullptr && PplInetPToN(AF_INET, entry->ipAddress, &local.sin_addr) == 0;
    ok = ok && PplSetSockOpt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttlByte, sizeof ttlByte) == 0;
    ok = ok && PplSetSockOpt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) == 0;
    if (ok) {
        // Without the option (some emulators) the bound address below selects the interface.
        PplStatus status = PplSocketSetMulticastInterface(fd, entry->ipAddress);
        ok = status == PPL_STATUS_OK || status == PPL_STATUS_NOT_SUPPORTED;
    }
    ok = ok && PplBind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
    if (!ok) {
        PplSocketClose(fd);
        return VASK_ERR_SOCKET;
    }
    *handle = fd;
    return VASK_OK;
}

int upnpSsdpBase::initMulticastRecvSocket(const UpnpAddress* entry, int* handle)
{
    *handle = -1;
    int fd = -1;
    if (PplSocketOpen(AF_INET, SOCK_DGRAM, 0, &fd) != PPL_STATUS_OK) {
        return VASK_ERR_SOCKET;
    }
    int one = 1;
    // Needed before the bind: the receive sockets of all interfaces bind to the same group address
    // and port, and the second would otherwise be refused.
    bool ok = PplSetSockOpt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0;
    if (ok) {
        // Without this a socket joined on one interface also gets the group traffic of the
        // others, and the first-readable-interface rule would pick the wrong interface. A
        // system without the option (some emulators) still works on one interface.
        PplStatus status = PplSocketSetMulticastAll(fd, 0);
        ok = status == PPL_STATUS_OK || status == PPL_STATUS_NOT_SUPPORTED;
        if (status == PPL_STATUS_NOT_SUPPORTED) {
            UPNP_LOG(UPNP_LOG_WARN,
                     "IP_MULTICAST_ALL is not supported: other interfaces' group traffic may arrive\n");
        }
    }
    // Binding to the group address instead of any address keeps unicast datagrams for port 1900
    // out of this socket.
    ok = ok && PplBind(fd, reinterpret_cast<const sockaddr*>(&m_multicast), sizeof m_multicast) == 0;
    ok = ok && entry->ipAddress != nullptr &&
         PplSocketAddMembership(fd, m_MULTICAST_GROUP, entry->ipAddress) == PPL_STATUS_OK;
    if (!ok) {
        PplSocketClose(fd);
        return VASK_ERR_SOCKET;
    }
    *handle = fd;
    return VASK_OK;
}

int upnpSsdpBase::initSocketList(const UpnpAddress* list, unsigned int count, unsigned int ttl)
{
    // Drops the previous set first, so a repeated call does not leak its sockets and texts.
    closeSocketList();
    if (count == 0) {
        return VASK_OK;
    }
    m_interfaces = new (std::nothrow) UpnpAddress[count];
    m_sendSockets = new (std::nothrow) int[count];
    m_recvSockets = new (std::nothrow) int[count];
    if (m_interfaces == nullptr || m_sendSockets == nullptr || m_recvSockets == nullptr) {
        // delete[] accepts null, so whichever arrays were obtained are freed. m_count is still 0
        // at this point.
        delete[] m_interfaces;
        delete[] m_sendSockets;
        delete[] m_recvSockets;
        m_interfaces = nullptr;
        m_sendSockets = m_recvSockets = nullptr;
        return VASK_ERR_NO_MEMORY;
    }
    // All entries get their closed values before m_count is set, because closeSocketList walks
    // every entry. If entry 1 of 3 fails, entries 1 and 2 must not hold stray descriptors or
    // pointers.
    for (unsigned int i = 0; i < count; ++i) {
        m_interfaces[i].ipAddress = nullptr;
        m_interfaces[i].port = -1;
        m_sendSockets[i] = -1;
        m_recvSockets[i] = -1;
    }
    m_count = count;
    for (unsigned int i = 0; i < count; ++i) {
        // A null text is copied as an empty one, so strlen and memcpy have something to read.
        const char* ip = list[i].ipAddress != nullptr ? list[i].ipAddress : "";
        size_t length = strlen(ip);
        char* copy = new (std::nothrow) char[length + 1];
        if (copy == nullptr) {
            closeSocketList();
            return VASK_ERR_NO_MEMORY;
        }
        memcpy(copy, ip, length + 1);
        m_interfaces[i].ipAddress = copy;
        m_interfaces[i].port = list[i].port;
        int rc = initMulticastSendSocket(&m_interfaces[i], &m_sendSockets[i], ttl);
        if (rc == VASK_OK) {
            rc = initMulticastRecvSocket(&m_interfaces[i], &m_recvSockets[i]);
        }
        if (rc != VASK_OK) {
            // Also closes the sockets of the entries that had already succeeded.
            closeSocketList();
            return rc;
        }
    }
    return VASK_OK;
}

// Can be called on an empty set or twice in a row: m_count is 0 then, and delete[] of null does
// nothing.
int upnpSsdpBase::closeSocketList()
{
    for (unsigned int i = 0; i < m_count; ++i) {
        closeHandle(&m_sendSockets[i]);
        closeHandle(&m_recvSockets[i]);
        delete[] m_interfaces[i].ipAddress;
    }
    delete[] m_interfaces;
    delete[] m_sendSockets;
    delete[] m_recvSockets;
    m_interfaces = nullptr;
    m_sendSockets = nullptr;
    m_recvSockets = nullptr;
    m_count = 0;
    return VASK_OK;
}

int upnpSsdpBase::sendMessage(int handle, const char* text, const sockaddr_in* to)
{
    // Non-blocking mode makes a full send buffer fail at once instead of holding up the caller.
    // The socket stays in that mode for later receives, which wait in poll() first.
    if (handle < 0 || text == nullptr || to == nullptr || PplSocketSetNonBlocking(handle) != PPL_STATUS_OK) {
        return VASK_ERR_SEND;
    }
    size_t length = strlen(text);
    size_t sent = 0;
    if (PplSendTo(handle, text, length, reinterpret_cast<const sockaddr*>(to), sizeof *to, &sent) !=
            PPL_STATUS_OK ||
        sent != length) {
        return VASK_ERR_SEND;
    }
    return VASK_OK;
}

// With no interfaces this sends nothing and still returns VASK_OK. After a failure, the interfaces
// earlier in the list have already sent the message.
int upnpSsdpBase::sendMulticastMessage(const char* text)
{
    for (unsigned int i = 0; i < m_count; ++i) {
        int rc = sendMessage(m_sendSockets[i], text, &m_multicast);
        if (rc != VASK_OK) {
            return rc;
        }
    }
    return VASK_OK;
}

int upnpSsdpBase::receiveMessage(int handle, char* buffer, int size, sockaddr_in* from)
{
    if (handle < 0 || buffer == nullptr || size < 1) {
        return VASK_ERR_RECEIVE;
    }
    sockaddr_in sender;
    memset(&sender, 0, sizeof sender);
    socklen_t senderLength = sizeof sender;
    size_t received = 0;
    // MSG_TRUNC is not asked for: a longer datagram is simply cut to size - 1 bytes.
    if (PplRecvFrom(handle, buffer, static_cast<size_t>(size - 1), reinterpret_cast<sockaddr*>(&sender),
                    &senderLength, &received) != PPL_STATUS_OK) {
        // A failed receive leaves an empty string, not the text of an earlier datagram, and does
        // not touch from.
        buffer[0] = '\0';
        return VASK_ERR_RECEIVE;
    }
    buffer[received] = '\0';
    if (from != nullptr) {
        *from = sender;
    }
    return VASK_OK;
}

int upnpSsdpBase::receiveOn(const int* handles, char* buffer, int size, int timeoutMs, sockaddr_in* from,
                            const char** interfaceIp, int* interfacePort)
{
    if (m_count == 0) {
        return VASK_ERR_SELECT;
    }
    std::unique_ptr<pollfd[]> fds(new (std::nothrow) pollfd[m_count]);
    if (!fds) {
        return VASK_ERR_NO_MEMORY;
    }
    for (unsigned int i = 0; i < m_count; ++i) {
        fds[i].fd = handles[i]; // a negative descriptor is ignored by poll()
        fds[i].events = POLLIN;
        fds[i].revents = 0;
    }
    PplStatus status = PplPoll(fds.get(), m_count, timeoutMs);
    if (status == PPL_STATUS_TIMED_OUT) {
        return VASK_ERR_TIMEOUT;
    }
    if (status != PPL_STATUS_OK) {
        return VASK_ERR_SELECT;
    }
    // One call takes one datagram. If interfaces 1 and 2 are both ready, 1 is read and 2 stays
    // queued for the next call, so callers have to keep calling.
    for (unsigned int i = 0; i < m_count; ++i) {
        // poll() also reports error conditions that were not asked for. They count as ready here,
        // and the receive below then gives the result.
        if (fds[i].revents == 0) {
            continue;
        }
        if (handles[i] < 0) {
            return VASK_ERR_SELECT;
        }
        // Set before the receive, so the caller learns the interface even when the receive fails.
        // The pointer is valid until closeSocketList.
        if (interfaceIp != nullptr) {
            *interfaceIp = m_interfaces[i].ipAddress;
        }
        if (interfacePort != nullptr) {
            *interfacePort = m_interfaces[i].port;
        }
        return receiveMessage(handles[i], buffer, size, from);
    }
    // Reached when the wait succeeded but no entry was marked ready.
    return VASK_ERR_SELECT;
}

int upnpSsdpBase::receiveMulticastMessage(char* buffer, int size, int timeoutMs, sockaddr_in* from,
                                          const char** interfaceIp, int* interfacePort)
{
    return receiveOn(m_recvSockets, buffer, size, timeoutMs, from, interfaceIp, interfacePort);
}

int upnpSsdpBase::receiveResponseMessage(char* buffer, int size, int timeoutMs, sockaddr_in* from,
                                         const char** interfaceIp, int* interfacePort)
{
    return receiveOn(m_sendSockets, buffer, size, timeoutMs, from, interfaceIp, interfacePort);
}
