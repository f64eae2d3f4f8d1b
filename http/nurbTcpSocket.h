// TCP socket of the HTTP server's connections: its waits end with 2007 once the owner
// clears the running flag from another thread (Stop), noticed within one polling slice.
#ifndef NURB_TCP_SOCKET_H
#define NURB_TCP_SOCKET_H

#include <atomic>

#include "VaskTcpSocket.h"

class nurbTcpSocket : public VaskTcpSocket
{
  public:
    nurbTcpSocket(); // polling interval 1000 ms
    explicit nurbTcpSocket(long interval);
    virtual ~nurbTcpSocket();

    // 0 while running, else 2007; the base's cancel flag is not consulted.
    int pollingCallback() override;
    // May be called from any thread.
    void Stop();
    void Restart();
    bool IsRunning() const { return m_running.load(); }

  private:
    void initialize() {}

    std::atomic<bool> m_running;
};

#endif
