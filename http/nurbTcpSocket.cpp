// The HTTP server's connection socket: a VaskTcpSocket whose waits end when its owner
// stops it from another thread.
#include "nurbTcpSocket.h"

#include "VaskStatus.h"

nurbTcpSocket::nurbTcpSocket() : VaskTcpSocket(1000), m_running(true)
{
    initialize();
}

nurbTcpSocket::nurbTcpSocket(long interval) : VaskTcpSocket((int)interval), m_running(true)
{
    initialize();
}

nurbTcpSocket::~nurbTcpSocket() {}

int nurbTcpSocket::pollingCallback()
{
    return m_running.load() ? VASK_OK : VASK_ERR_CANCELLED;
}

void nurbTcpSocket::Stop()
{
    m_running.store(false);
}

void nurbTcpSocket::Restart()
{
    m_running.store(true);
}
