// The HTTP server's per-worker connection socket: read-ahead bytes from the head waiter are
// given out before the descriptor is read, and a held-back head leaves with the body.
#include "nurbHttpServerSocket.h"

#include <poll.h>
#include <string.h>
#include <sys/uio.h>

#include <new>

#include "PplSocket.h"
#include "VaskStatus.h"

// Two buffers start out empty: the read-ahead, whose unread bytes are the m_readAheadLength bytes
// from m_readAheadStart on, and the held head, which exists exactly while m_held is not null.
nurbHttpServerSocket::nurbHttpServerSocket(long interval)
    : nurbTcpSocket(interval), m_readAhead(nullptr), m_readAheadStart(0), m_readAheadLength(0),
      m_readAheadCapacity(0), m_holdNext(false), m_held(nullptr), m_heldLength(0), m_heldTimeout(0)
{
}

nurbHttpServerSocket::~nurbHttpServerSocket()
{
    delete[] m_readAhead;
    delete[] m_held;
}

// Takes ownership of bytes, which must come from new char[] because it is freed with delete[].
// ReadAhead later writes up to capacity, so that must not exceed the allocated size. Null just
// empties the read-ahead.
void nurbHttpServerSocket::AdoptReadAhead(char* bytes, int32_t length, int32_t capacity)
{
    delete[] m_readAhead;
    m_readAhead = bytes;
    m_readAheadStart = 0;
    m_readAheadLength = bytes != nullptr ? length : 0;
    m_readAheadCapacity = bytes != nullptr ? capacity : 0;
}

bool nurbHttpServerSocket::Unread(const char* bytes, int32_t length)
{
    if (length <= 0) {
        return true;
    }
    int32_t total = m_readAheadLength + length;
    // Bytes already given out leave a gap at the front that can be refilled in place. With 10 of
    // 100 bytes consumed, start is 10 and length 90; putting 4 back gives start 6 and length 94.
    if (m_readAheadStart >= length) {
        m_readAheadStart -= length;
        memcpy(m_readAhead + m_readAheadStart, bytes, size_t(length));
        m_readAheadLength = total;
        return true;
    }
    // The gap is too small, so both pieces are joined in a new buffer. The old one is replaced
    // only after the allocation succeeded, so on false the unread bytes are unchanged.
    int32_t capacity = total > m_readAheadCapacity ? total : m_readAheadCapacity;
    char* joined = new (std::nothrow) char[size_t(capacity)];
    if (joined == nullptr) {
        return false;
    }
    memcpy(joined, bytes, size_t(length));
    if (m_readAheadLength > 0) {
        memcpy(joined + length, m_readAhead + m_readAheadStart, size_t(m_readAheadLength));
    }
    delete[] m_readAhead;
    m_readAhead = joined;
    m_readAheadStart = 0;
    m_readAheadLength = total;
    m_readAheadCapacity = capacity;
    return true;
}

char* nurbHttpServerSocket::TakeReadAhead(int32_t* length, int32_t* capacity)
{
    // The bytes are moved to the front so that the returned pointer is both the first unread byte
    // and the start of the allocation, which the new owner must free with delete[].
    if (m_readAhead != nullptr && m_readAheadStart > 0) {
        memmove(m_readAhead, m_readAhead + m_readAheadStart, size_t(m_readAheadLength));
        m_readAheadStart = 0;
    }
    char* bytes = m_readAhead;
    *length = m_readAheadLength;
    *capacity = m_readAheadCapacity;
    m_readAhead = nullptr;
    m_readAheadLength = 0;
    m_readAheadCapacity = 0;
    return bytes;
}

int nurbHttpServerSocket::ReadAhead(int waitMs, int32_t limit)
{
    if (m_socket < 0) {
        return VASK_ERR_PEER_CLOSED;
    }
    // VASK_OK here means that the limit is reached, not that something was read.
    if (m_readAheadLength >= limit) {
        return VASK_OK;
    }
    // Grows when fewer than 1024 bytes are free behind the data. With 3500 bytes in a 4096-byte
    // buffer 596 are free, so the new size is 3500 + 4096 = 7596, or the limit if that is smaller.
    if (m_readAheadCapacity - m_readAheadStart - m_readAheadLength < 1024 && m_readAheadCapacity < limit) {
        int32_t capacity = m_readAheadLength + 4096;
        if (capacity > limit) {
            capacity = limit;
        }
        char* grown = new (std::nothrow) char[size_t(capacity)];
        if (grown == nullptr) {
            return VASK_ERR_NO_MEMORY;
        }
        if (m_readAheadLength > 0) {
            memcpy(grown, m_readAhead + m_readAheadStart, size_t(m_readAheadLength));
        }
        delete[] m_readAhead;
        m_readAhead = grown;
        m_readAheadStart = 0;
        m_readAheadCapacity = capacity;
    } else if (m_readAheadStart > 0) {
        memmove(m_readAhead, m_readAhead + m_readAheadStart, size_t(m_readAheadLength));
        m_readAheadStart = 0;
    }
    pollfd p{m_socket, POLLIN, 0};
    if (PplPoll(&p, 1, waitMs < 0 ? 0 : waitMs) != PPL_STATUS_OK) {
        return VASK_ERR_TIMEOUT;
    }
    // Room is above 0 here: the buffer has either free space behind its data or a size of at least
    // the limit, which the length is still below. A count of 0 below therefore means that the peer
    // closed, not that nothing was asked for.
    int32_t room = m_readAheadCapacity - m_readAheadLength;
    if (room > limit - m_readAheadLength) {
        room = limit - m_readAheadLength;
    }
    size_t count = 0;
    PplStatus status = PplRecv(m_socket, m_readAhead + m_readAheadLength, size_t(room), &count);
    if (status == PPL_STATUS_WOULD_BLOCK) {
        return VASK_ERR_TIMEOUT;
    }
    if (status != PPL_STATUS_OK || count == 0) {
        return VASK_ERR_PEER_CLOSED;
    }
    m_readAheadLength += int32_t(count);
    return VASK_OK;
}

int nurbHttpServerSocket::Flush()
{
    if (m_held == nullptr) {
        return VASK_OK;
    }
    int64_t ignored = 0;
    // The base class is called by name because this class's own override would find m_held still
    // set. The head is freed whatever the result, so a failure is reported once and the head is
    // not sent again.
    int result = nurbTcpSocket::SendWithTimeout(m_held, m_heldLength, &ignored, m_heldTimeout);
    delete[] m_held;
    m_held = nullptr;
    m_heldLength = 0;
    return result;
}

// Gives up the descriptor without closing it and drops a held head unsent. The read-ahead stays,
// for TakeReadAhead to hand on.
void nurbHttpServerSocket::Detach()
{
    delete[] m_held;
    m_held = nullptr;
    m_holdNext = false;
    m_socket = -1;
}

int nurbHttpServerSocket::SendWithTimeout(const char* data, uint64_t length, int64_t* sent, int timeoutMs)
{
    int64_t dummy = 0;
    if (sent == nullptr) {
        sent = &dummy;
    }
    *sent = 0;
    // The head is reported as sent although it is only stored; a send error shows up in a later
    // send, receive, IsReadable or Flush. If the allocation fails, the head is sent directly
    // below.
    if (m_holdNext && data != nullptr && length > 0) {
        m_holdNext = false;
        m_held = new (std::nothrow) char[length];
        if (m_held != nullptr) {
            memcpy(m_held, data, length);
            m_heldLength = length;
            m_heldTimeout = timeoutMs;
            *sent = int64_t(length);
            return VASK_OK;
        }
    }
    if (m_held == nullptr || data == nullptr || length == 0 || !IsRunning()) {
        int result = Flush();
        if (result != VASK_OK) {
            return result;
        }
        return nurbTcpSocket::SendWithTimeout(data, length, sent, timeoutMs);
    }
    // Head and body in one call; whatever the socket did not take goes out the usual way.
    // The descriptor is non-blocking (SetSocket), so this one try does not wait.
    const iovec parts[2] = {{m_held, size_t(m_heldLength)}, {const_cast<char*>(data), size_t(length)}};
    size_t written = 0;
    PplStatus status = PplSendVector(m_socket, parts, 2, &written);
    // A socket that would block is no error here, since the sends below wait with their timeouts.
    if (status != PPL_STATUS_OK && status != PPL_STATUS_WOULD_BLOCK) {
        delete[] m_held;
        m_held = nullptr;
        return status == PPL_STATUS_CLOSED ? VASK_ERR_PEER_CLOSED : VASK_ERR_SEND;
    }
    // Splits the count between head and body. With a head of 200 and a body of 1000 bytes, 700
    // written means 200 of the head and 500 of the body, leaving 500 to send; 150 written leaves
    // 50 of the head and the whole body.
    uint64_t headPart = uint64_t(written) < m_heldLength ? uint64_t(written) : m_heldLength;
    uint64_t bodyPart = uint64_t(written) - headPart;
    if (headPart < m_heldLength) {
        int64_t ignored = 0;
        int result = nurbTcpSocket::SendWithTimeout(m_held + headPart, m_heldLength - headPart, &ignored,
                                                    m_heldTimeout);
        delete[] m_held;
        m_held = nullptr;
        if (result != VASK_OK) {
            return result;
        }
    } else {
        delete[] m_held;
        m_held = nullptr;
    }
    *sent = int64_t(bodyPart);
    if (bodyPart == length) {
        return VASK_OK;
    }
    int64_t more = 0;
    int result = nurbTcpSocket::SendWithTimeout(data + bodyPart, length - bodyPart, &more, timeoutMs);
    *sent += more;
    return result;
}

int nurbHttpServerSocket::ReceiveWithTimeout(char* buffer, int size, int64_t* received, int timeoutMs)
{
    if (m_readAheadLength > 0 && buffer != nullptr && size > 0) {
        if (received != nullptr) {
            *received = 0;
        }
        if (!IsRunning()) {
            return VASK_ERR_CANCELLED;
        }
        // Gives out what is held and does not wait to fill the buffer: with 100 bytes held and a
        // size of 4096 the caller gets 100 and must call again for more.
        int32_t piece = size < m_readAheadLength ? size : m_readAheadLength;
        memcpy(buffer, m_readAhead + m_readAheadStart, size_t(piece));
        m_readAheadStart += piece;
        m_readAheadLength -= piece;
        if (m_readAheadLength == 0) {
            m_readAheadStart = 0;
        }
        if (received != nullptr) {
            *received = piece;
        }
        return VASK_OK;
    }
    // The client may wait for the head before it sends more (100-continue, say).
    int result = Flush();
    if (result != VASK_OK) {
        return result;
    }
    return nurbTcpSocket::ReceiveWithTimeout(buffer, size, received, timeoutMs);
}

int nurbHttpServerSocket::IsReadable(int timeoutMs)
{
    // Polling the descriptor would miss bytes that were already read from it, so the read-ahead is
    // checked first.
    if (m_readAheadLength > 0) {
        return IsRunning() ? VASK_OK : VASK_ERR_CANCELLED;
    }
    int result = Flush();
    if (result != VASK_OK) {
        return result;
    }
    return nurbTcpSocket::IsReadable(timeoutMs);
}

// A head still held, as for a response without a body, is sent before the close; its result is
// ignored because the connection ends either way.
int nurbHttpServerSocket::CloseSocket()
{
    (void)Flush();
    return nurbTcpSocket::CloseSocket();
}
