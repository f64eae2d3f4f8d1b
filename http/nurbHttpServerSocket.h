// The socket of one HTTP server connection while a worker has it: a nurbTcpSocket that first
// gives out the bytes the head waiter read ahead, and that can hold a response head back so
// that it leaves together with the body in one call.
#ifndef NURB_HTTP_SERVER_SOCKET_H
#define NURB_HTTP_SERVER_SOCKET_H

#include <stdint.h>

#include "nurbTcpSocket.h"

// Used by one worker thread; Stop (of the base) may come from another.
class nurbHttpServerSocket : public nurbTcpSocket
{
  public:
    explicit nurbHttpServerSocket(long interval);
    ~nurbHttpServerSocket() override;

    // Takes a descriptor that is non-blocking already (the head waiter made it so at its
    // accept), without the system calls of SetSocket on every hand-over.
    void AdoptNonBlocking(int descriptor) { m_socket = descriptor; }
    // Takes over a new[] buffer of length read-ahead bytes (null for none).
    void AdoptReadAhead(char* bytes, int32_t length, int32_t capacity);
    // Puts bytes back in front of the read-ahead (those a connection buffered but did not
    // use). False when memory is short.
    bool Unread(const char* bytes, int32_t length);
    // Hands the read-ahead over (new[] buffer, or null) and forgets it.
    char* TakeReadAhead(int32_t* length, int32_t* capacity);
    const char* GetReadAhead() const { return m_readAhead; }
    int32_t GetReadAheadLength() const { return m_readAheadLength; }
    // Waits up to waitMs for more bytes and adds what arrived to the read-ahead, up to limit
    // bytes held. VASK_OK when bytes came or the limit is reached; VASK_ERR_TIMEOUT;
    // VASK_ERR_PEER_CLOSED; VASK_ERR_NO_MEMORY.
    int ReadAhead(int waitMs, int32_t limit);

    // The next send is kept back and leaves with the one after it, or at Flush.
    void HoldNextSend(bool hold) { m_holdNext = hold; }
    // Sends a head held back; VASK_OK when there was none.
    int Flush();
    // Forgets the descriptor without closing it (the connection goes on elsewhere).
    void Detach();

    int SendWithTimeout(const char* data, uint64_t length, int64_t* sent, int timeoutMs) override;
    int ReceiveWithTimeout(char* buffer, int size, int64_t* received, int timeoutMs) override;
    int IsReadable(int timeoutMs) override;
    int CloseSocket() override;

  private:
    char* m_readAhead;
    int32_t m_readAheadStart;
    int32_t m_readAheadLength; // bytes held from m_readAheadStart
    int32_t m_readAheadCapacity;
    bool m_holdNext;
    char* m_held;
    uint64_t m_heldLength;
    int m_heldTimeout;
};

#endif
