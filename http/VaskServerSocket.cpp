// Listening sockets on several IPv4 addresses and the Accept that polls them together.
// The listeners stay blocking: accept is called only on one that poll reported ready.
#include "VaskServerSocket.h"

#include <new>
#include <poll.h>
#include <sys/socket.h>

#include "PplInet.h"
#include "PplSocket.h"
#include "PplTime.h"
#include "VaskStatus.h"
#include "VaskUtil.h"

// Holds an array of listening descriptors that Start fills, Accept polls and Close releases.
// m_count is the number of descriptors stored, so Close can undo a Start that stopped halfway.
// Accept reads the array without a lock, so Start and Close must not run beside it. After Close
// the object is empty and can be started again.
VaskServerSocket::VaskServerSocket() : m_sockets(nullptr), m_count(0) {}

VaskServerSocket::~VaskServerSocket()
{
    if (m_sockets != nullptr) {
        Close();
    }
}

int VaskServerSocket::Start(const VaskServerSocketAddress* addresses, unsigned int count)
{
    // Earlier listeners are dropped first, even when the arguments are then refused.
    Close();
    if (count == 0 || addresses == nullptr) {
        return VASK_ERR_INVALID;
    }
    m_sockets = new (std::nothrow) int[count];
    if (m_sockets == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    m_count = 0;
    int result = VASK_OK;
    for (unsigned int i = 0; i < count && result == VASK_OK; ++i) {
        int s = -1;
        if (PplSocketOpen(AF_INET, SOCK_STREAM, 0, &s) != PPL_STATUS_OK || s < 0) {
            result = VASK_ERR_SOCKET;
            break;
        }
        // Stored before the next step that can fail, so that the Close below also covers this
        // socket.
        m_sockets[m_count++] = s;
        int on = 1;
        // Must come before the bind to have an effect on it.
        if (PplSetSockOpt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != PPL_STATUS_OK) {
            result = VASK_ERR_SOCKET;
            break;
        }
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = PplInetHToNS(addresses[i].port);
        if (addresses[i].address == nullptr) {
            address.sin_addr.s_addr = PplInetHToNL(INADDR_ANY);
        } else if (PplInetAToN(addresses[i].address, &address.sin_addr) != PPL_STATUS_OK) {
            result = VASK_ERR_BIND;
            break;
        }
        if (PplBind(s, (sockaddr*)&address, sizeof(address)) != PPL_STATUS_OK) {
            result = VASK_ERR_BIND;
        }
    }
    // Listening begins only after every address is bound, so no client can connect to one address
    // while another may still fail. Here m_count equals count, and socket i belongs to
    // addresses[i].
    for (unsigned int i = 0; i < m_count && result == VASK_OK; ++i) {
        if (PplListen(m_sockets[i], (int)addresses[i].backlog) != PPL_STATUS_OK) {
            result = VASK_ERR_LISTEN;
        }
    }
    if (result != VASK_OK) {
        Close();
    }
    return result;
}

int VaskServerSocket::Accept(int* descriptor, sockaddr_in* peer, int timeoutMs)
{
    if (descriptor != nullptr) {
        *descriptor = -1;
    }
    if (descriptor == nullptr || m_count == 0) {
        return VASK_ERR_SELECT;
    }
    pollfd* entries = new (std::nothrow) pollfd[m_count];
    if (entries == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    PplTime deadline;
    // Without a limit, or when the clock cannot be read, there is no deadline and an interrupted
    // poll starts again with the same wait.
    bool bounded = timeoutMs >= 0 && PplGetTickTime(&deadline) == PPL_STATUS_OK;
    if (bounded) {
        PplTimeAddMSec(&deadline, (unsigned int)timeoutMs);
    }
    int wait = timeoutMs;
    PplStatus status;
    for (;;) {
        for (uint32_t i = 0; i < m_count; ++i) {
            entries[i].fd = m_sockets[i];
            entries[i].events = POLLIN;
            entries[i].revents = 0;
        }
        status = PplPoll(entries, m_count, wait);
        if (status != PPL_STATUS_INTERRUPTED) {
            break;
        }
        // Interrupted: poll again for the time that is left.
        PplTime now;
        if (bounded && PplGetTickTime(&now) == PPL_STATUS_OK) {
            // With a limit of 5000 ms and an interruption after 2000, the next poll waits about
            // 3000; without this, repeated interruptions could prolong the call endlessly.
            if (PplTimeCmp(&now, &deadline) >= 0) {
                status = PPL_STATUS_TIMED_OUT;
                break;
            }
            wait = vaskUtilMsUntil(&deadline, &now);
        }
    }
    // Stays the result when poll fails, or when it reports events but no listener has POLLIN.
    int result = VASK_ERR_SELECT;
    if (status == PPL_STATUS_TIMED_OUT) {
        result = VASK_ERR_TIMEOUT;
    } else if (status == PPL_STATUS_OK) {
        for (uint32_t i = 0; i < m_count; ++i) {
            if ((entries[i].revents & POLLIN) == 0) {
                continue;
            }
            sockaddr_in address = {};
            socklen_t length = sizeof(address);
            int s = -1;
            if (PplAccept(m_sockets[i], (sockaddr*)&address, &length, &s) != PPL_STATUS_OK || s < 0) {
                result = VASK_ERR_ACCEPT;
            } else {
                *descriptor = s;
                if (peer != nullptr) {
                    *peer = address;
                }
                result = VASK_OK;
            }
            // One connection per call, from the first ready listener in the order given to Start.
            // Connections on the others stay queued, and the next call's poll reports them again.
            break;
        }
    }
    delete[] entries;
    return result;
}

void VaskServerSocket::Close()
{
    for (uint32_t i = 0; i < m_count; ++i) {
        PplSocketClose(m_sockets[i]);
    }
    // Resetting the pointer and count makes a second Close harmless, as when the destructor or
    // Start follows one.
    delete[] m_sockets;
    m_sockets = nullptr;
    m_count = 0;
}
