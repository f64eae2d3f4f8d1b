// The stream-socket interface every TCP user of the library talks to: each operation
// runs with its own deadline and waits in polling slices, asking pollingCallback()
// between slices whether to give up. VaskTcpSocket is the implementation.
#ifndef VASK_SOCKET_H
#define VASK_SOCKET_H

#include <netinet/in.h>
#include <stdint.h>
#include <sys/uio.h>

class VaskSocket
{
  public:
    virtual ~VaskSocket() {}

    // The descriptor, -1 when none.
    virtual int GetSocket() const = 0;
    // Adopts a descriptor (an accepted connection) and makes it non-blocking.
    virtual int SetSocket(int descriptor) = 0;
    virtual int OpenSocket() = 0;
    virtual int ConnectSocket(const char* ip, int port, int timeoutMs) = 0;
    virtual int CloseSocket() = 0;
    // Sends every byte or fails; *sent holds what went out, also on failure.
    virtual int SendWithTimeout(const char* data, uint64_t length, int64_t* sent, int timeoutMs) = 0;
    // One receive of at most size bytes once data is there; *received is what arrived.
    virtual int ReceiveWithTimeout(char* buffer, int size, int64_t* received, int timeoutMs) = 0;
    virtual int IsWritable(int timeoutMs, bool checkError) = 0;
    virtual int IsReadable(int timeoutMs) = 0;
    virtual int GetLocalAddress(sockaddr_in* address) = 0;
    virtual int GetRemoteAddress(sockaddr_in* address) = 0;
    // May be called from another thread; the waiting operation ends at its next slice.
    virtual int Cancel() = 0;
    virtual int ResetCancel() = 0;
    // Asked between wait slices: non-zero ends the operation with that code.
    virtual int pollingCallback() = 0;
    // Starts the deadline of a new operation (negative: none) and gives the first slice.
    virtual int setTimeout(int timeoutMs, int* slice) = 0;
    // Checks the deadline of the operation in progress and gives the next slice.
    virtual int checkTimeout(int* slice) = 0;

    // Sends every byte of count pieces, in order, or fails; *sent holds the bytes that went
    // out, also on failure. A socket that can gather sends them in one call where the peer
    // takes them; this default sends piece by piece, each with its own time-out.
    virtual int SendVectorWithTimeout(const struct iovec* pieces, int count, int64_t* sent, int timeoutMs)
    {
        int64_t dummy = 0;
        if (sent == nullptr) {
            sent = &dummy;
        }
        *sent = 0;
        for (int i = 0; i < count; ++i) {
            int64_t out = 0;
            int result = SendWithTimeout(static_cast<const char*>(pieces[i].iov_base), pieces[i].iov_len,
                                         &out, timeoutMs);
            *sent += out;
            if (result != 0) {
                return result;
            }
        }
        return 0;
    }
};

#endif
