// Non-blocking TCP socket whose every send, receive, connect and readiness wait has its
// own deadline. Waits are poll() calls in slices of the polling interval; between slices
// the polling callback may end the operation (Cancel, or a derived class's own reason).
#ifndef VASK_TCP_SOCKET_H
#define VASK_TCP_SOCKET_H

#include <stdint.h>

#include "PplTime.h"
#include "VaskLockID.h"
#include "VaskSocket.h"

class VaskTcpSocket : public VaskSocket
{
  public:
    VaskTcpSocket();
    // interval: polling slice in milliseconds, -1 for none (a wait is then one poll).
    explicit VaskTcpSocket(int interval);
    // Releases the lock only: the owner closes the descriptor with CloseSocket first.
    virtual ~VaskTcpSocket();

    VaskTcpSocket(const VaskTcpSocket&) = delete;
    VaskTcpSocket& operator=(const VaskTcpSocket&) = delete;

    int GetSocket() const override;
    int SetSocket(int descriptor) override;
    int OpenSocket() override;
    int ConnectSocket(const char* ip, int port, int timeoutMs) override;
    int CloseSocket() override;
    int SendWithTimeout(const char* data, uint64_t length, int64_t* sent, int timeoutMs) override;
    int ReceiveWithTimeout(char* buffer, int size, int64_t* received, int timeoutMs) override;
    int IsWritable(int timeoutMs, bool checkError) override;
    int IsReadable(int timeoutMs) override;
    int GetLocalAddress(sockaddr_in* address) override;
    int GetRemoteAddress(sockaddr_in* address) override;
    int Cancel() override;
    int ResetCancel() override;
    int pollingCallback() override;
    int setTimeout(int timeoutMs, int* slice) override;
    int checkTimeout(int* slice) override;
    // One gathering send per try (sendmsg); waits only when the socket would block.
    int SendVectorWithTimeout(const struct iovec* pieces, int count, int64_t* sent, int timeoutMs) override;

  protected:
    // Checks a deadline (the socket's own or a derived class's) and gives the next slice:
    // 2006 once it passed, 2015 when the tick clock went back since the last check.
    int checkTimeout(PplTime* deadline, int* slice);
    int getPollingInterval() const { return m_pollingInterval; }

    int m_socket;
    int m_pollingInterval;
    PplTime m_deadline; // both members -1: no deadline
    uint32_t m_cancel;
    VaskLockID m_cancelLock; // guards m_cancel
    bool m_lastCheckValid;
    PplTime m_lastCheck;

  private:
    enum WaitKind { WAIT_READ, WAIT_WRITE, WAIT_WRITE_OR_ERROR };
    // Waits on the descriptor with the current slice until it is ready; see the .cpp.
    int waitReady(WaitKind kind, bool checkError, int* slice);
    void clampSlice(int* slice) const;
    int waitForRoom(bool* waited, int* slice);
};

#endif
