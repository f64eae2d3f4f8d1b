// Non-blocking TCP socket with per-operation deadlines; waits are single-descriptor poll()
// calls in slices of the polling interval, with the polling callback asked between slices.
#include "VaskTcpSocket.h"

#include <errno.h>
#include <poll.h>
#include <stddef.h>
#include <sys/socket.h>

#include "PplInet.h"
#include "PplSocket.h"
#include "PplThread.h"
#include "PplTime.h"
#include "VaskLock.h"
#include "VaskStatus.h"
#include "VaskUtil.h"

namespace
{

// One PplSend is given at most this much; the loop sends the rest.
const uint64_t kMaxSendPiece = 1u << 30;
// Pieces one gathering send takes.
const int kMaxSendPieces = 8;
// The wait of an exception-only descriptor when no slice bounds it.
const int kUnboundedErrorPause = 100;

bool hasDeadline(const PplTime& t)
{
    return t.sec != -1 || t.usec != -1;
}

} // namespace

VaskTcpSocket::VaskTcpSocket() : VaskTcpSocket(-1) {}

VaskTcpSocket::VaskTcpSocket(int interval)
    : m_socket(-1), m_pollingInterval(interval), m_cancel(0), m_lastCheckValid(false)
{
    m_deadline.sec = -1;
    m_deadline.usec = -1;
    m_lastCheck.sec = 0;
    m_lastCheck.usec = 0;
}

VaskTcpSocket::~VaskTcpSocket() {}

int VaskTcpSocket::GetSocket() const
{
    return m_socket;
}

int VaskTcpSocket::SetSocket(int descriptor)
{
    m_socket = descriptor;
    (void)PplSocketSetNonBlocking(descriptor);
    return VASK_OK;
}

int VaskTcpSocket::OpenSocket()
{
    int s = -1;
    if (PplSocketOpen(AF_INET, SOCK_STREAM, 0, &s) != PPL_STATUS_OK || s < 0) {
        return VASK_ERR_SOCKET;
    }
    m_socket = s;
    (void)PplSocketSetNonBlocking(s);
    return VASK_OK;
}

int VaskTcpSocket::ConnectSocket(const char* ip, int port, int timeoutMs)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    if (ip == nullptr || PplInetAToN(ip, &address.sin_addr) != PPL_STATUS_OK) {
        return VASK_ERR_ADDRESS;
    }
    address.sin_port = PplInetHToNS((uint16_t)port);

    PplStatus status = PplConnect(m_socket, (sockaddr*)&address, sizeof(address));
    if (status == PPL_STATUS_OK) {
        return VASK_OK;
    }
    if (status == PPL_STATUS_TIMED_OUT || status == PPL_STATUS_UNREACHABLE) {
        return VASK_ERR_CONNECT_TIMEOUT;
    }
    if (status != PPL_STATUS_IN_PROGRESS) {
        return VASK_ERR_REFUSED;
    }

    int result = IsWritable(timeoutMs, true);
    if (result == VASK_ERR_TIMEOUT) {
        return VASK_ERR_CONNECT_TIMEOUT;
    }
    if (result == VASK_ERR_SOCKET) {
        return VASK_ERR_REFUSED;
    }
    if (result != VASK_OK) {
        return result;
    }
    int error = 0;
    socklen_t length = sizeof(error);
    if (PplGetSockOpt(m_socket, SOL_SOCKET, SO_ERROR, &error, &length) != PPL_STATUS_OK) {
        return VASK_ERR_SOCKET;
    }
    if (error == 0) {
        return VASK_OK;
    }
    if (error == ENETUNREACH || error == EHOSTUNREACH) {
        return VASK_ERR_CONNECT_TIMEOUT;
    }
    return VASK_ERR_REFUSED;
}

int VaskTcpSocket::CloseSocket()
{
    if (m_socket < 0) {
        return VASK_OK;
    }
    if (PplSocketClose(m_socket) != PPL_STATUS_OK) {
        return VASK_ERR_SOCKET;
    }
    m_socket = -1;
    return VASK_OK;
}

int VaskTcpSocket::SendWithTimeout(const char* data, uint64_t length, int64_t* sent, int timeoutMs)
{
    int64_t dummy = 0;
    if (sent == nullptr) {
        sent = &dummy;
    }
    *sent = 0;
    int slice = 0;
    int result = setTimeout(timeoutMs, &slice);
    if (result != VASK_OK) {
        return result;
    }
    if (length == 0) {
        return VASK_OK;
    }
    if (data == nullptr) {
        return VASK_ERR_INVALID;
    }
    if (m_socket < 0) {
        return VASK_ERR_SELECT; // what the wait before a send reports without a descriptor
    }
    // The send is tried first: a writable socket (the common case) needs no wait, and only
    // a send that would block waits for room, within the same deadline.
    uint64_t remaining = length;
    bool waited = false;
    while (remaining > 0) {
        size_t piece = (size_t)(remaining < kMaxSendPiece ? remaining : kMaxSendPiece);
        size_t count = 0;
        PplStatus status = PplSend(m_socket, data + *sent, piece, &count);
        if (status == PPL_STATUS_WOULD_BLOCK) {
            result = waitForRoom(&waited, &slice);
            if (result != VASK_OK) {
                return result;
            }
            continue;
        }
        if (status != PPL_STATUS_OK) {
            return status == PPL_STATUS_CLOSED ? VASK_ERR_PEER_CLOSED : VASK_ERR_SEND;
        }
        *sent += (int64_t)count;
        remaining -= count;
    }
    return VASK_OK;
}

int VaskTcpSocket::SendVectorWithTimeout(const struct iovec* pieces, int count, int64_t* sent, int timeoutMs)
{
    int64_t dummy = 0;
    if (sent == nullptr) {
        sent = &dummy;
    }
    *sent = 0;
    int slice = 0;
    int result = setTimeout(timeoutMs, &slice);
    if (result != VASK_OK) {
        return result;
    }
    if (count < 0 || (count > 0 && pieces == nullptr)) {
        return VASK_ERR_INVALID;
    }
    // A local copy whose front is moved past what went out.
    struct iovec rest[kMaxSendPieces];
    int used = 0;
    for (int i = 0; i < count; ++i) {
        if (pieces[i].iov_len == 0) {
            continue;
        }
        if (pieces[i].iov_base == nullptr) {
            return VASK_ERR_INVALID;
        }
        if (used == kMaxSendPieces) {
            // More pieces than one call takes here: the plain loop sends them.
            return VaskSocket::SendVectorWithTimeout(pieces, count, sent, timeoutMs);
        }
        rest[used++] = pieces[i];
    }
    if (used > 0 && m_socket < 0) {
        return VASK_ERR_SELECT;
    }
    int first = 0;
    bool waited = false;
    while (first < used) {
        size_t out = 0;
        PplStatus status = PplSendVector(m_socket, rest + first, used - first, &out);
        if (status == PPL_STATUS_WOULD_BLOCK) {
            result = waitForRoom(&waited, &slice);
            if (result != VASK_OK) {
                return result;
            }
            continue;
        }
        if (status != PPL_STATUS_OK) {
            return status == PPL_STATUS_CLOSED ? VASK_ERR_PEER_CLOSED : VASK_ERR_SEND;
        }
        *sent += (int64_t)out;
        while (first < used && out >= rest[first].iov_len) {
            out -= rest[first].iov_len;
            ++first;
        }
        if (first < used) {
            rest[first].iov_base = static_cast<char*>(rest[first].iov_base) + out;
            rest[first].iov_len -= out;
        }
    }
    return VASK_OK;
}

// A send would block: waits for room. A send that blocks again after a wait said the socket
// was ready checks the deadline first, so a readiness that keeps lying cannot spin.
int VaskTcpSocket::waitForRoom(bool* waited, int* slice)
{
    if (*waited) {
        int result = checkTimeout(slice);
        if (result != VASK_OK) {
            return result;
        }
    }
    *waited = true;
    return waitReady(WAIT_WRITE_OR_ERROR, false, slice);
}

int VaskTcpSocket::ReceiveWithTimeout(char* buffer, int size, int64_t* received, int timeoutMs)
{
    int64_t dummy = 0;
    if (received == nullptr) {
        received = &dummy;
    }
    *received = 0;
    int slice = 0;
    int result = setTimeout(timeoutMs, &slice);
    if (result != VASK_OK) {
        return result;
    }
    // A receive of 0 bytes could not tell data from the peer's close.
    if (buffer == nullptr || size <= 0) {
        return VASK_ERR_INVALID;
    }
    for (;;) {
        result = waitReady(WAIT_READ, false, &slice);
        if (result != VASK_OK) {
            return result;
        }
        size_t count = 0;
        PplStatus status = PplRecv(m_socket, buffer, (size_t)size, &count);
        if (status == PPL_STATUS_WOULD_BLOCK) {
            result = checkTimeout(&slice);
            if (result != VASK_OK) {
                return result;
            }
            continue;
        }
        if (status != PPL_STATUS_OK) {
            return status == PPL_STATUS_CLOSED ? VASK_ERR_PEER_CLOSED : VASK_ERR_RECEIVE;
        }
        if (count == 0) {
            return VASK_ERR_PEER_CLOSED;
        }
        *received = (int64_t)count;
        return VASK_OK;
    }
}

int VaskTcpSocket::IsWritable(int timeoutMs, bool checkError)
{
    int slice = 0;
    int result = setTimeout(timeoutMs, &slice);
    if (result != VASK_OK) {
        return result;
    }
    return waitReady(WAIT_WRITE, checkError, &slice);
}

int VaskTcpSocket::IsReadable(int timeoutMs)
{
    int slice = 0;
    int result = setTimeout(timeoutMs, &slice);
    if (result != VASK_OK) {
        return result;
    }
    return waitReady(WAIT_READ, false, &slice);
}

int VaskTcpSocket::GetLocalAddress(sockaddr_in* address)
{
    socklen_t length = sizeof(*address);
    if (address == nullptr || PplGetSockName(m_socket, (sockaddr*)address, &length) != PPL_STATUS_OK) {
        return VASK_ERR_FAILURE;
    }
    return VASK_OK;
}

int VaskTcpSocket::GetRemoteAddress(sockaddr_in* address)
{
    socklen_t length = sizeof(*address);
    if (address == nullptr || PplGetPeerName(m_socket, (sockaddr*)address, &length) != PPL_STATUS_OK) {
        return VASK_ERR_FAILURE;
    }
    return VASK_OK;
}

int VaskTcpSocket::Cancel()
{
    VaskLock guard(&m_cancelLock);
    if (m_cancel != 0) {
        return VASK_ERR_FAILURE;
    }
    m_cancel = 1;
    return VASK_OK;
}

int VaskTcpSocket::ResetCancel()
{
    VaskLock guard(&m_cancelLock);
    m_cancel = 0;
    return VASK_OK;
}

int VaskTcpSocket::pollingCallback()
{
    VaskLock guard(&m_cancelLock);
    return m_cancel != 0 ? VASK_ERR_CANCELLED : VASK_OK;
}

void VaskTcpSocket::clampSlice(int* slice) const
{
    if (m_pollingInterval != -1 && *slice > m_pollingInterval) {
        *slice = m_pollingInterval;
    }
}

int VaskTcpSocket::setTimeout(int timeoutMs, int* slice)
{
    *slice = 0;
    int result = pollingCallback();
    if (result != VASK_OK) {
        return result;
    }
    if (timeoutMs < 0) {
        m_deadline.sec = -1;
        m_deadline.usec = -1;
        *slice = m_pollingInterval;
        return VASK_OK;
    }
    PplTime now;
    if (PplGetTickTime(&now) != PPL_STATUS_OK) {
        return VASK_ERR_CREATE;
    }
    m_lastCheck = now;
    m_lastCheckValid = true;
    m_deadline = now;
    PplTimeAddMSec(&m_deadline, (unsigned int)timeoutMs);
    *slice = timeoutMs;
    clampSlice(slice);
    return VASK_OK;
}

int VaskTcpSocket::checkTimeout(int* slice)
{
    return checkTimeout(&m_deadline, slice);
}

int VaskTcpSocket::checkTimeout(PplTime* deadline, int* slice)
{
    *slice = 0;
    int result = pollingCallback();
    if (result != VASK_OK) {
        return result;
    }
    if (deadline == nullptr || !hasDeadline(*deadline)) {
        *slice = m_pollingInterval;
        return VASK_OK;
    }
    PplTime now;
    if (PplGetTickTime(&now) != PPL_STATUS_OK) {
        return VASK_ERR_CREATE;
    }
    if (m_lastCheckValid && PplTimeCmp(&now, &m_lastCheck) < 0) {
        m_lastCheck = now;
        return VASK_ERR_CLOCK_BACKWARDS;
    }
    m_lastCheck = now;
    m_lastCheckValid = true;
    if (PplTimeCmp(&now, deadline) >= 0) {
        return VASK_ERR_TIMEOUT;
    }
    *slice = vaskUtilMsUntil(deadline, &now);
    clampSlice(slice);
    return VASK_OK;
}

// Polls the one descriptor with the current slice. An elapsed slice or an interruption
// asks checkTimeout (through the virtual slot, so a derived deadline applies) for the next
// slice. Read waits are ready on POLLIN, or on an error or hang-up so that the receive
// reports it; WAIT_WRITE_OR_ERROR (the send loop) likewise on POLLOUT or an error.
// WAIT_WRITE (IsWritable) is ready on POLLOUT only: an error or urgent data alone gives
// 2102 with checkError, and otherwise waits out the slice rather than spinning.
int VaskTcpSocket::waitReady(WaitKind kind, bool checkError, int* slice)
{
    if (m_socket < 0) {
        return VASK_ERR_SELECT;
    }
    for (;;) {
        pollfd entry = {};
        entry.fd = m_socket;
        entry.events = kind == WAIT_READ ? POLLIN : kind == WAIT_WRITE ? (short)(POLLOUT | POLLPRI) : POLLOUT;
        PplTime started;
        // The pause below is measured on the monotonic clock itself, whatever the tick clock does.
        bool haveStart = kind == WAIT_WRITE && PplCondGetCurrentAbsTime(&started) == PPL_STATUS_OK;
        PplStatus status = PplPoll(&entry, 1, *slice);
        if (status == PPL_STATUS_OK) {
            short revents = entry.revents;
            if (revents & POLLNVAL) {
                return VASK_ERR_SELECT;
            }
            if (kind == WAIT_READ) {
                if (revents & (POLLIN | POLLERR | POLLHUP)) {
                    return VASK_OK;
                }
            } else if (kind == WAIT_WRITE_OR_ERROR) {
                if (revents & (POLLOUT | POLLERR | POLLHUP)) {
                    return VASK_OK;
                }
            } else {
                if (revents & POLLOUT) {
                    return VASK_OK;
                }
                if (revents & (POLLERR | POLLPRI | POLLHUP)) {
                    if (checkError) {
                        return VASK_ERR_SOCKET;
                    }
                    // Only an exception: the wait goes on after the rest of this slice.
                    int pause = kUnboundedErrorPause;
                    if (*slice >= 0) {
                        pause = *slice;
                        PplTime now;
                        if (haveStart && PplCondGetCurrentAbsTime(&now) == PPL_STATUS_OK) {
                            PplTimeSub(&now, &started);
                            int64_t spent = now.sec * 1000 + now.usec / 1000;
                            pause = spent >= pause ? 0 : spent <= 0 ? pause : pause - (int)spent;
                        }
                    }
                    if (pause > 0) {
                        PplThreadSleep((unsigned int)pause);
                    }
                }
            }
            // Ready for nothing this wait cares about: fall through to the next slice.
        } else if (status != PPL_STATUS_TIMED_OUT && status != PPL_STATUS_INTERRUPTED) {
            return VASK_ERR_SELECT;
        }
        int result = checkTimeout(slice);
        if (result != VASK_OK) {
            return result;
        }
    }
}
