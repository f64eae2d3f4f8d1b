// A worker of the HTTP server: runs one accepted connection at a time on a pool thread,
// reading requests one after another (keep-alive), answering malformed ones itself, asking
// the access control and passing every other request to its own request handler.
#ifndef NURB_HTTP_SERVER_WORKER_H
#define NURB_HTTP_SERVER_WORKER_H

#include <atomic>

#include "NurbHttpServerCommon.h"
#include "NurbHttpServerConnection.h"
#include "PplThread.h"
#include "VaskDeviceObserver.h"
#include "VaskHttpNac.h"
#include "VaskHttpServerConnection.h"
#include "VaskThreadPool.h"

class nurbHttpServerSocket;

class nurbHttpServerWorker : public VaskThreadPoolWorker
{
  public:
    // Polling interval of a connection's socket: a stop is noticed within it.
    static const int m_POLLING_INTERVAL = 1000;
    // Pieces in which a request body is read and dropped.
    static const int m_DROP_PIECE_SIZE = 4096;
    // ms a worker that no other connection waits for gives the client's next head to come,
    // before the connection goes back to the head waiter.
    static const int m_LINGER = 2;

    nurbHttpServerWorker(VaskHttpNac* nac, VaskDeviceObserver* observer);
    ~nurbHttpServerWorker() override;

    nurbHttpServerWorker(const nurbHttpServerWorker&) = delete;
    nurbHttpServerWorker& operator=(const nurbHttpServerWorker&) = delete;

    // job is a nurbHttpServerConnectionInfo, owned by the worker from now on. 0, or 1 for a
    // worker without request handler, which closes the connection at once. A connection of
    // a head waiter goes back to it after a kept-alive response; the worker then takes the
    // waiter's next ready connection, if any, before it returns.
    int WorkerMain(void* job) override;
    // From another thread: a handler inside ProcessRequest is asked to stop; the socket is
    // stopped too (its waits end with 2007 within one polling interval) unless the handler
    // is busy and now is false, so that it can finish.
    void Stop(bool now) override;

    bool IsMemoryAllocated() const { return m_connection.IsMemoryAllocated() && m_mutexReady; }
    void SetRequestHandler(NurbHttpServerRequestHandler* handler) { m_handler = handler; }
    NurbHttpServerRequestHandler* GetRequestHandler() const { return m_handler; }
    VaskDeviceObserver* GetDeviceObserver() const { return m_observer; }

  private:
    // One connection from its hand-over: served, then given back or closed; info is gone.
    void runConnection(nurbHttpServerConnectionInfo* info);
    // Runs the requests of one connection while their heads are at hand. True when the
    // connection is kept for another request (it goes back to the waiter), false when it ends.
    bool serveConnection();
    // Moves bytes the connection buffered but did not use in front of the socket's read-ahead.
    bool keepUnused();
    // Takes the descriptor and the unused bytes off the socket into info, for the waiter.
    bool detach(nurbHttpServerConnectionInfo* info);
    // True when the client's next head is complete within the linger time.
    bool nextHeadArrives();
    // Answers with the status and "Connection: close".
    void answerAndClose(unsigned int status);
    // True when the request may go to the handler. A denial drops the body up to the
    // access control's limit and answers, unless the access control answered itself.
    bool controlAccess();
    // Reads and drops request body up to limit bytes (-1: to its end), within the receive
    // time as a whole so that a dribbling client cannot hold the worker. True when the
    // body is complete.
    bool dropBody(int64_t limit);
    void closeConnection();

    NurbHttpServerConnection m_facade;
    VaskHttpServerConnection m_connection;
    NurbHttpServerRequestHandler* m_handler;
    std::atomic<bool> m_busy;
    std::atomic<bool> m_stopRequested;
    PplMutex m_mutex; // orders Stop against the closing of the connection's socket
    bool m_mutexReady;
    nurbHttpServerSocket* m_socket; // the connection's socket, owned by m_connection; under m_mutex
    VaskHttpNac* m_nac;
    VaskDeviceObserver* m_observer; // kept for the request handlers' side; not called here
};

class nurbHttpServerWorkerFactory : public VaskThreadPoolWorkerFactory
{
  public:
    // createWithThread: the pool's flag, telling whether a worker is made with its thread
    // or for the first connection its thread took.
    nurbHttpServerWorkerFactory(NurbHttpServerRequestHandlerFactory* factory, VaskHttpNac* nac,
                                VaskDeviceObserver* observer, bool createWithThread);
    ~nurbHttpServerWorkerFactory() override;

    // A worker with its request handler; null when the worker cannot be made, or, for a
    // worker made with its thread, the handler. A worker made for a taken connection comes
    // without handler then, and closes that connection.
    VaskThreadPoolWorker* CreateWorker() override;
    // Gives the handler back to the request-handler factory and deletes the worker.
    void DestroyWorker(VaskThreadPoolWorker* worker) override;

  private:
    NurbHttpServerRequestHandlerFactory* m_factory;
    VaskHttpNac* m_nac;
    VaskDeviceObserver* m_observer;
    bool m_createWithThread;
};

#endif
