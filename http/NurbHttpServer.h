// The public HTTP server: keeps the parameters (listening addresses, times, worker pool
// attributes, Server and X-AV values, request-handler factory, access control) and starts
// and stops one acceptor with its worker pool. The streaming server runs on it.
#ifndef NURB_HTTP_SERVER_H
#define NURB_HTTP_SERVER_H

#include "NurbHttpServerCommon.h"
#include "PometDeviceInformation.h"
#include "VaskDeviceObserver.h"
#include "VaskHttpNac.h"
#include "VaskLockID.h"

class nurbHttpServerMain;

// Start and stop are serialised by the server's lock; the setters take effect at the next
// StartServer.
class NurbHttpServer
{
  public:
    // The parameter record with its defaults and the lock; when either cannot be made,
    // later calls return VASK_ERR_NO_MEMORY.
    explicit NurbHttpServer(VaskDeviceObserver* observer);
    // Stops and joins a running server.
    virtual ~NurbHttpServer();

    NurbHttpServer(const NurbHttpServer&) = delete;
    NurbHttpServer& operator=(const NurbHttpServer&) = delete;

    // Listens on the addresses (read during the call only). 0; VASK_ERR_STATE when running;
    // VASK_ERR_NO_MEMORY; else the start's code (the server then stays stopped).
    int StartServer(const NurbServerSocketAddress* addresses, unsigned int count);
    // One address: the IPv4 text (null for any address) is copied.
    int StartServer(unsigned short port, const char* address, unsigned int backlog);
    // VASK_ERR_STATE when not running; else stops, joins and returns 0. now true also stops
    // workers inside a handler (within about a second).
    int StopServer(bool now);
    bool IsRunning();
    unsigned int GetWorkerThreadCount();

    // A stack size or priority of -1 takes the default (1048576, 127).
    int SetWorkerThreadAttr(unsigned int minWorkers, unsigned int maxWorkers, int idleMs, int stackSize,
                            int priority);
    // A copy is kept; null clears. 0 or VASK_ERR_NO_MEMORY.
    int SetServerName(const char* name);
    // Each returns the previous value (-1 without parameter record).
    int SetRecvTimeout(int timeoutMs);
    int SetSendTimeout(int timeoutMs);
    unsigned int SetKeepAliveTime(unsigned int timeMs);
    int SetThreadPriority(int priority); // the acceptor's
    // Both X-AV values from the record; null clears both. On failure the stored ones stay.
    int SetPometDeviceInformation(const PometDeviceInformation* info);
    // Neither is ever deleted by the server. createWithThread: each worker's handler is made
    // with its thread, else when the thread takes its first connection.
    int SetRequestHandlerFactory(NurbHttpServerRequestHandlerFactory* factory, bool createWithThread);
    int SetHttpNac(VaskHttpNac* nac);

  private:
    int startLocked(const NurbServerSocketAddress* addresses, unsigned int count);

    nurbHttpServerMain* m_main;
    char* m_addressText;
    nurbHttpServerParam* m_param;
    VaskLockID* m_lock;
    VaskDeviceObserver* m_observer;
    // The texts the parameter record points to.
    char* m_serverName;
    char* m_xavInfo;
    char* m_physicalUnitInfo;
};

#endif
