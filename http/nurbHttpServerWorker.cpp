// The HTTP server's worker: the request loop of one connection while it has complete heads,
// the answers the server gives itself (400, 403, 500, 505), the access check, the hand-back
// of a kept-alive connection to the head waiter, and the stop of a busy worker.
#include "nurbHttpServerWorker.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <strings.h>

#include <new>

#include "PplLog.h"
#include "PplSocket.h"
#include "PplTime.h"
#include "VaskPplMutexLock.h"
#include "VaskStatus.h"
#include "VaskUtil.h"
#include "nurbHttpServerHeadWaiter.h"
#include "nurbHttpServerSocket.h"

nurbHttpServerWorker::nurbHttpServerWorker(VaskHttpNac* nac, VaskDeviceObserver* observer)
    : m_handler(nullptr), m_busy(false), m_stopRequested(false), m_mutexReady(false), m_socket(nullptr),
      m_nac(nac), m_observer(observer)
{
    m_mutexReady = PplMutexInit(&m_mutex) == PPL_STATUS_OK;
}

nurbHttpServerWorker::~nurbHttpServerWorker()
{
    if (m_mutexReady) {
        closeConnection();
        PplMutexDestroy(&m_mutex);
    }
}

void nurbHttpServerWorker::Stop(bool now)
{
    // Set before the socket is looked at: a connection that starts after this sees it.
    m_stopRequested.store(true);
    if (m_busy.load()) {
        if (m_handler != nullptr) {
            m_handler->Stop(now);
        }
        if (!now) {
            return; // the handler finishes; the loop ends after it
        }
    }
    if (!m_mutexReady) {
        return; // such a worker has no handler and never holds a socket
    }
    VaskPplMutexLock guard(&m_mutex);
    if (m_socket != nullptr) {
        m_socket->Stop();
    }
}

int nurbHttpServerWorker::WorkerMain(void* job)
{
    nurbHttpServerConnectionInfo* info = static_cast<nurbHttpServerConnectionInfo*>(job);
    if (info == nullptr) {
        return 0;
    }
    if (m_handler == nullptr) {
        // Made for a connection the pool had already taken, but without a handler: the pool
        // cannot dispose of the connection, so it is closed here and the thread ends.
        PplSocketClose(info->socket);
        delete info;
        return 1;
    }
    nurbHttpServerHeadWaiter* waiter = info->waiter;
    if (waiter != nullptr) {
        waiter->WorkerBusy(true);
    }
    // Done with one connection, the worker takes the next one whose head is complete: under
    // load no connection waits for the pool's hand-over.
    while (info != nullptr) {
        runConnection(info);
        info = waiter != nullptr && !m_stopRequested.load() ? waiter->TakeReady() : nullptr;
    }
    if (waiter != nullptr) {
        waiter->WorkerBusy(false);
        if (waiter->HasReady()) {
            waiter->Wake(); // a connection waits for this thread
        }
    }
    return 0;
}

void nurbHttpServerWorker::runConnection(nurbHttpServerConnectionInfo* info)
{
    PplGetTickTime(&info->workerStartTime);
    nurbHttpServerSocket* socket = new (std::nothrow) nurbHttpServerSocket(long(m_POLLING_INTERVAL));
    if (socket == nullptr) {
        PplSocketClose(info->socket);
        delete info;
        return;
    }
    socket->AdoptNonBlocking(info->socket);
    socket->AdoptReadAhead(info->readAhead, info->readAheadLength, info->readAheadCapacity);
    info->readAhead = nullptr;
    info->readAheadLength = 0;
    info->readAheadCapacity = 0;
    if (!info->noDelaySet) {
        // A head and a body may go out in separate sends; with Nagle's algorithm the body of
        // every kept-alive response would wait for the client's delayed acknowledgement.
        int noDelay = 1;
        (void)PplSetSockOpt(info->socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        info->noDelaySet = true;
    }
    {
        VaskPplMutexLock guard(&m_mutex);
        m_socket = socket;
        m_connection.Initialize(socket);
        // The stop flag is never cleared: a worker whose pool was stopped takes no further
        // connection, and a stop that came before this one must not be lost.
        if (m_stopRequested.load()) {
            socket->Stop();
        }
    }
    m_facade.initialize(&m_connection, info);
    m_facade.setServerSocket(socket);
    const bool keep = serveConnection();
    m_facade.clearRequestInformations();
    m_facade.initialize(nullptr, nullptr);
    if (keep && info->waiter != nullptr && !m_stopRequested.load() && detach(info)) {
        info->waiter->GiveBack(info);
        return;
    }
    closeConnection();
    delete info;
}

bool nurbHttpServerWorker::keepUnused()
{
    int32_t buffered = m_connection.GetBufferedLength();
    if (buffered <= 0) {
        return true;
    }
    char* bytes = new (std::nothrow) char[size_t(buffered)];
    if (bytes == nullptr) {
        return false;
    }
    int64_t taken = 0;
    bool ok = m_connection.Receive(bytes, buffered, &taken, 0) == VASK_OK && taken == buffered &&
              m_socket->Unread(bytes, int32_t(taken));
    delete[] bytes;
    return ok;
}

bool nurbHttpServerWorker::detach(nurbHttpServerConnectionInfo* info)
{
    if (!keepUnused()) {
        return false;
    }
    VaskPplMutexLock guard(&m_mutex);
    info->readAhead = m_socket->TakeReadAhead(&info->readAheadLength, &info->readAheadCapacity);
    m_socket->Detach();
    if (m_connection.Close() != VASK_OK) {
        delete m_connection.GetSocket();
        m_connection.Initialize(nullptr);
    }
    m_socket = nullptr;
    return true;
}

bool nurbHttpServerWorker::nextHeadArrives()
{
    if (!keepUnused()) {
        return false;
    }
    const int64_t until = nurbHttpServerTickMs() + m_LINGER;
    for (;;) {
        if (nurbHttpServerHeadWaiter::ScanHead(m_socket->GetReadAhead(), m_socket->GetReadAheadLength(),
                                               nullptr) != nurbHttpServerHeadWaiter::HEAD_INCOMPLETE) {
            return true;
        }
        int64_t left = until - nurbHttpServerTickMs();
        if (left <= 0 ||
            m_socket->ReadAhead(int(left), nurbHttpServerHeadWaiter::m_READ_AHEAD_LIMIT) != VASK_OK) {
            return false;
        }
    }
}

bool nurbHttpServerWorker::serveConnection()
{
    nurbHttpServerConnectionInfo* info = m_facade.getConnectionInfo();
    for (;;) {
        m_connection.GetResponse()->Initialize();
        // The refusals the head receive does not make, read off the raw head the waiter
        // passed on (the connection's own buffer is empty at this point).
        int refusal = 0;
        if (m_connection.GetBufferedLength() == 0 && m_socket->GetReadAheadLength() > 0) {
            refusal =
                nurbHttpServerHeadWaiter::CheckHead(m_socket->GetReadAhead(), m_socket->GetReadAheadLength());
        }
        int result = m_facade.getRequestInformations();
        if (result == VASK_ERR_TIMEOUT || result == VASK_ERR_CANCELLED || result == VASK_ERR_PEER_CLOSED) {
            return false; // nothing came in time, a stop, or the client closed: no answer
        }
        if (result != VASK_OK) {
            answerAndClose(refusal == 505 ? 505 : result == VASK_ERR_MALFORMED ? 400 : 500);
            return false;
        }
        NurbHttpVersion version = m_facade.GetRequestVersion();
        if (version == NURB_HTTP_VERSION_UNSET) {
            answerAndClose(505);
            return false;
        }
        if (version >= NURB_HTTP_VERSION_1_1 && m_facade.GetRequestHeader("Host") == nullptr) {
            answerAndClose(400);
            return false;
        }
        if (refusal != 0) {
            answerAndClose(unsigned(refusal));
            return false;
        }
        // Field lines were dropped from this head, Content-Length or Transfer-Encoding among them
        // perhaps, or it carries both framings: its body cannot be told from a next request with
        // certainty, so this is the last one.
        if (m_connection.IsHeadIncomplete() || (m_facade.GetRequestHeader("Transfer-Encoding") != nullptr &&
                                                m_facade.GetRequestHeader("Content-Length") != nullptr)) {
            (void)m_facade.SetConnectionClose();
        }
        if (m_nac != nullptr && !controlAccess()) {
            return false;
        }

        m_busy.store(true);
        int handled = m_handler != nullptr ? m_handler->ProcessRequest(&m_facade) : -1;
        m_busy.store(false);
        // A head held back for its body leaves now if the handler sent no body after it.
        if (m_socket->Flush() != VASK_OK || handled != 0 || m_facade.isBodyTooSlow()) {
            return false;
        }
        const char* connection = m_connection.GetResponse()->GetHeader("Connection");
        if (connection == nullptr || strcasecmp(connection, "close") == 0 || m_stopRequested.load()) {
            return false;
        }
        // What the handler left of the body must not be read as the next request; a body
        // that does not end within the receive time closes the connection instead.
        if (!dropBody(-1)) {
            return false;
        }
        m_facade.clearRequestInformations();
        if (info->waiter == nullptr) {
            continue; // the worker waits for the next head itself
        }
        // The connection waits for its next head in the waiter, so that this worker is free
        // for others; only when none waits is a head that follows at once served here.
        if (info->waiter->HasReady() || !nextHeadArrives()) {
            return true;
        }
    }
}

void nurbHttpServerWorker::answerAndClose(unsigned int status)
{
    m_facade.SetStatusCode(status);
    (void)m_facade.SetConnectionClose();
    (void)m_facade.SendResponseHeader();
}

bool nurbHttpServerWorker::controlAccess()
{
    VaskHttpAccessInfo info(m_connection.GetRequest(), m_connection.GetResponse(),
                            m_facade.GetClientAddress(), m_facade.GetLocalAddress());
    int result = m_nac->CheckAccess(info);
    if (result == VASK_ACCESS_ALLOWED) {
        VaskHttpAccessInfo* kept = m_facade.GetAccessInfo();
        if (kept != nullptr) {
            (void)kept->SetMacAddress(info.GetMacAddress().CStr());
        }
        return true;
    }
    // Fail closed: only an explicit allowance lets a request through.
    if (result != VASK_ERR_ACCESS_DENIED) {
        PplLog(__FILE__, __LINE__, PPL_LOG_WARN, "access control returned %d; request from %s denied", result,
               info.GetClientAddress()->GetIpAddress() != nullptr ? info.GetClientAddress()->GetIpAddress()
                                                                  : "?");
    }

    (void)dropBody(info.GetBodyDropLimit());
    if (!info.IsResponseSent()) {
        VaskHttpResponse* response = m_connection.GetResponse();
        if (response->GetStatusCode() < 0) {
            response->SetStatusCode(403);
        }
        (void)m_facade.SetConnectionClose();
        (void)m_facade.SendResponseHeader();
    }
    return false;
}

bool nurbHttpServerWorker::dropBody(int64_t limit)
{
    char buffer[m_DROP_PIECE_SIZE];
    const int timeout = m_facade.getConnectionInfo()->recvTimeout;
    PplTime deadline;
    const bool bounded = timeout >= 0 && PplGetTickTime(&deadline) == PPL_STATUS_OK;
    if (bounded) {
        PplTimeAddMSec(&deadline, (unsigned int)timeout);
    }
    int64_t dropped = 0;
    while (m_connection.HasMoreEntityBody() && (limit < 0 || dropped < limit)) {
        int wait = timeout;
        if (bounded) {
            PplTime now;
            if (PplGetTickTime(&now) != PPL_STATUS_OK || PplTimeCmp(&now, &deadline) >= 0) {
                break;
            }
            // Under a millisecond left still gets one short read.
            const int ms = vaskUtilMsUntil(&deadline, &now);
            wait = ms < 1 ? 1 : ms;
        }
        int64_t piece = m_DROP_PIECE_SIZE;
        if (limit >= 0 && limit - dropped < piece) {
            piece = limit - dropped;
        }
        int64_t received = 0;
        int r = m_connection.ReceiveBody(buffer, piece, &received, wait);
        if (r != VASK_OK || received == 0) {
            break;
        }
        dropped += received;
    }
    return !m_connection.HasMoreEntityBody();
}

void nurbHttpServerWorker::closeConnection()
{
    VaskPplMutexLock guard(&m_mutex);
    if (m_connection.GetSocket() != nullptr && m_connection.Close() != VASK_OK) {
        // The descriptor could not be closed; the object must not outlive the connection.
        delete m_connection.GetSocket();
        m_connection.Initialize(nullptr);
    }
    m_socket = nullptr;
}

// --- The factory.

nurbHttpServerWorkerFactory::nurbHttpServerWorkerFactory(NurbHttpServerRequestHandlerFactory* factory,
                                                         VaskHttpNac* nac, VaskDeviceObserver* observer,
                                                         bool createWithThread)
    : m_factory(factory), m_nac(nac), m_observer(observer), m_createWithThread(createWithThread)
{
}

nurbHttpServerWorkerFactory::~nurbHttpServerWorkerFactory() {}

VaskThreadPoolWorker* nurbHttpServerWorkerFactory::CreateWorker()
{
    nurbHttpServerWorker* worker = new (std::nothrow) nurbHttpServerWorker(m_nac, m_observer);
    if (worker == nullptr) {
        return nullptr;
    }
    NurbHttpServerRequestHandler* handler = nullptr;
    if (worker->IsMemoryAllocated() && m_factory != nullptr) {
        handler = m_factory->CreateRequestHandler();
    }
    if (handler == nullptr && m_createWithThread) {
        delete worker;
        return nullptr;
    }
    // Otherwise the pool calls this with a connection already taken, which a worker without
    // a handler closes; a null worker would leave it open for ever.
    worker->SetRequestHandler(handler);
    return worker;
}

void nurbHttpServerWorkerFactory::DestroyWorker(VaskThreadPoolWorker* worker)
{
    nurbHttpServerWorker* w = static_cast<nurbHttpServerWorker*>(worker);
    if (w == nullptr) {
        return;
    }
    if (w->GetRequestHandler() != nullptr && m_factory != nullptr) {
        m_factory->DestroyRequestHandler(w->GetRequestHandler());
    }
    delete w;
}
