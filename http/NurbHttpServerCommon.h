// Types shared by the HTTP server's acceptor, its workers and the connection object that
// request handlers see: the parameter record, the per-connection record, the request-handler
// interfaces and the public listening address.
#ifndef NURB_HTTP_SERVER_COMMON_H
#define NURB_HTTP_SERVER_COMMON_H

#include <netinet/in.h>
#include <stdint.h>

#include "PplTime.h"
#include "VaskHttpHeader.h"
#include "VaskHttpNac.h"
#include "VaskServerSocket.h"

class NurbHttpServerConnection;

// The public form of a listening address: the same three fields (IPv4 text or null for any
// address, port, backlog), so an array is passed on to the listening sockets unchanged.
typedef VaskServerSocketAddress NurbServerSocketAddress;

// The version values of VaskHttpVersion.
enum NurbHttpVersion : int {
    NURB_HTTP_VERSION_UNSET = VASK_HTTP_VERSION_UNSET,
    NURB_HTTP_VERSION_1_0 = VASK_HTTP_VERSION_1_0,
    NURB_HTTP_VERSION_1_1 = VASK_HTTP_VERSION_1_1,
    NURB_HTTP_VERSION_OTHER = VASK_HTTP_VERSION_OTHER,
};

// Roles: the client role sends the information value as X-AV-Client-Info, every other
// role as X-AV-Server-Info.
enum {
    NURB_HTTP_ROLE_SERVER = 0,
    NURB_HTTP_ROLE_CLIENT = 1,
    NURB_HTTP_ROLE_DEVICE = 2,
};

// One per worker, never shared between threads.
class NurbHttpServerRequestHandler
{
  public:
    virtual ~NurbHttpServerRequestHandler() {}
    // Handles one request: reads it and sends the whole response through the connection.
    // 0 keeps the connection for the next request; anything else closes it.
    virtual int ProcessRequest(NurbHttpServerConnection* connection) = 0;
    // Called from another thread while ProcessRequest may run: asks it to give up. now is
    // the flag given to StopServer (true: the worker's socket is stopped as well).
    virtual void Stop(bool now) = 0;
};

class NurbHttpServerRequestHandlerFactory
{
  public:
    virtual ~NurbHttpServerRequestHandlerFactory() {}
    // Called on the worker's thread or the thread that starts the server; null on failure.
    virtual NurbHttpServerRequestHandler* CreateRequestHandler() = 0;
    virtual void DestroyRequestHandler(NurbHttpServerRequestHandler* handler) = 0;
};

// The server's parameters. NurbHttpServer fills its own; a user of nurbHttpServerMain may
// fill one directly. The defaults below are NurbHttpServer's. Everything is read during
// nurbHttpServerMain::StartServer only (texts are copied there).
struct nurbHttpServerParam {
    static const int32_t m_DEFAULT_STACK_SIZE = 1048576;
    static const int32_t m_DEFAULT_PRIORITY = 127;
    static const int32_t m_DEFAULT_TIMEOUT = 5000;

    int32_t acceptorStackSize = m_DEFAULT_STACK_SIZE;
    int32_t acceptorPriority = m_DEFAULT_PRIORITY;
    const VaskServerSocketAddress* addresses = nullptr;
    uint32_t addressCount = 0;
    NurbHttpServerRequestHandlerFactory* factory = nullptr; // not owned
    // Create each worker's request handler together with its thread, else when the thread
    // takes its first connection.
    bool createWithThread = false;
    int32_t recvTimeout = m_DEFAULT_TIMEOUT; // request bodies
    int32_t sendTimeout = m_DEFAULT_TIMEOUT;
    int32_t keepAliveTime = m_DEFAULT_TIMEOUT; // the wait for each request head, the first included
    const char* serverName = nullptr;          // Server value, none by default
    const char* xavInfo = nullptr;             // X-AV client or server information value
    const char* physicalUnitInfo = nullptr;    // X-AV-Physical-Unit-Info value
    uint32_t minWorkers = 1;
    uint32_t maxWorkers = 5;
    int32_t workerIdleTime = -1; // ms; -1: extra workers never end on their own
    int32_t workerStackSize = m_DEFAULT_STACK_SIZE;
    int32_t workerPriority = m_DEFAULT_PRIORITY;
    int32_t role = NURB_HTTP_ROLE_SERVER;
    VaskHttpNac* nac = nullptr; // not owned; none by default
};

class nurbHttpServerHeadWaiter;

// One per accepted connection: made by the acceptor, owned by the head waiter while the
// connection waits for a request head, and by the worker that serves it otherwise; whoever
// closes the connection deletes it. The texts are the acceptor's copies, alive while the
// server runs.
struct nurbHttpServerConnectionInfo {
    nurbHttpServerConnectionInfo() = default;
    ~nurbHttpServerConnectionInfo() { delete[] readAhead; }
    nurbHttpServerConnectionInfo(const nurbHttpServerConnectionInfo&) = delete;
    nurbHttpServerConnectionInfo& operator=(const nurbHttpServerConnectionInfo&) = delete;

    int32_t socket = -1;
    sockaddr_in peerAddress{};
    const char* serverName = nullptr;
    // This connection's times; a handler may change them through NurbHttpServerConnection.
    int32_t recvTimeout = 0;
    int32_t sendTimeout = 0;
    int32_t keepAliveTime = 0;
    const char* xavInfo = nullptr;
    const char* physicalUnitInfo = nullptr;
    PplTime acceptTime{};
    PplTime workerStartTime{};
    PplTime soapStartTime{}; // zero at the accept; set only by the SOAP server
    int32_t role = NURB_HTTP_ROLE_SERVER;

    // Kept by the server between the requests of the connection.
    // Bytes read from the connection and not yet parsed (the next head, perhaps more): new[].
    char* readAhead = nullptr;
    int32_t readAheadLength = 0;
    int32_t readAheadCapacity = 0;
    // The waiter that takes the connection back between requests; null: the worker waits for
    // each head itself.
    nurbHttpServerHeadWaiter* waiter = nullptr;
    nurbHttpServerConnectionInfo* next = nullptr; // the waiter's list
    // The connection's local address, read once.
    sockaddr_in localAddress{};
    bool localAddressKnown = false;
    bool noDelaySet = false;
};

#endif
