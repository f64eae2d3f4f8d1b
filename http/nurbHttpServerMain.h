// The HTTP server's acceptor thread and everything it runs: the listening sockets, the
// worker pool, the worker factory and the head waiter, which runs on the acceptor's thread
// and hands each connection with a complete request head to a worker. NurbHttpServer drives
// it; the UPnP servers drive it with a record of their own.
#ifndef NURB_HTTP_SERVER_MAIN_H
#define NURB_HTTP_SERVER_MAIN_H

#include <atomic>

#include "NurbHttpServerCommon.h"
#include "VaskDeviceObserver.h"
#include "VaskHttpNac.h"
#include "VaskServerSocket.h"
#include "VaskThread.h"
#include "VaskThreadPool.h"

class nurbHttpServerWorkerFactory;
class nurbHttpServerHeadWaiter;

// StartServer, StopServer and JoinServer belong to one owning thread.
class nurbHttpServerMain : public VaskThread
{
  public:
    static const int m_HAND_OVER_TIMEOUT = 30000; // ms a complete head waits for a free worker

    explicit nurbHttpServerMain(VaskDeviceObserver* observer);
    // Stops (as with StopServer(true)) unless stopped, then JoinServer().
    ~nurbHttpServerMain() override;

    // 0; VASK_ERR_STATE when started; VASK_ERR_INVALID when the record lacks addresses, count
    // or factory, or the maximum is 0 or below the minimum; VASK_ERR_NO_MEMORY; or the codes
    // of the pool, the listening sockets and the thread start. The caller keeps the record.
    int StartServer(const nurbHttpServerParam* param);
    // Clears the running flag and stops the pool: idle workers end at once; with now true,
    // workers inside a handler are stopped too (within about a second).
    void StopServer(bool now);
    // Joins the acceptor and the pool and frees everything StartServer made.
    void JoinServer();

    // True when not running and no worker thread lives.
    bool IsStopped();
    bool IsRunning() const { return m_running.load() != 0; }
    unsigned int GetWorkerThreadCount();
    int GetWorkerThreadStackSize() const;

    int Run() override;

    // Test hooks, before StartServer: the hand-over bound (ms) and the number of connections
    // the head waiter holds (0: from the descriptor limit).
    void SetHandOverTimeout(int timeoutMs) { m_handOverTimeout = timeoutMs; }
    void SetWaiterCapacity(uint32_t capacity) { m_waiterCapacity = capacity; }
    // The running server's waiter, null otherwise.
    nurbHttpServerHeadWaiter* GetHeadWaiter() { return m_waiter; }

  private:
    void release();

    std::atomic<int> m_running;
    VaskServerSocket* m_sockets;
    VaskThreadPool* m_pool;
    nurbHttpServerWorkerFactory* m_workerFactory;
    int32_t m_recvTimeout;
    int32_t m_sendTimeout;
    int32_t m_keepAliveTime;
    char* m_serverName;
    char* m_xavInfo;
    char* m_physicalUnitInfo;
    int32_t m_role;
    VaskDeviceObserver* m_observer;
    VaskHttpNac* m_nac;
    nurbHttpServerHeadWaiter* m_waiter;
    nurbHttpServerConnectionInfo m_prototype; // what every new connection starts with
    int32_t m_handOverTimeout;
    uint32_t m_waiterCapacity;
};

#endif
