// The HTTP server's acceptor: start and stop of the listening sockets, the worker pool and
// the head waiter, whose loop accepts and hands connections to the workers.
#include "nurbHttpServerMain.h"

#include <string.h>

#include <new>

#include "VaskStatus.h"
#include "VaskUtil.h"
#include "nurbHttpServerHeadWaiter.h"
#include "nurbHttpServerWorker.h"

namespace
{

// A copy of text (null stays null); false when memory is short.
bool copyText(const char* text, char** out)
{
    *out = vaskUtilStrDup(text);
    // A null result counts as a failure only when there was a text to copy, so the texts of the
    // record stay optional.
    return text == nullptr || *out != nullptr;
}

} // namespace

// Nothing is allocated or started here. Null pointers stand for a server that is not started;
// StopServer, JoinServer and the thread getters test them, so they work on an object that never
// ran.
nurbHttpServerMain::nurbHttpServerMain(VaskDeviceObserver* observer)
    : m_running(0), m_sockets(nullptr), m_pool(nullptr), m_workerFactory(nullptr),
      m_recvTimeout(nurbHttpServerParam::m_DEFAULT_TIMEOUT),
      m_sendTimeout(nurbHttpServerParam::m_DEFAULT_TIMEOUT),
      m_keepAliveTime(nurbHttpServerParam::m_DEFAULT_TIMEOUT), m_serverName(nullptr), m_xavInfo(nullptr),
      m_physicalUnitInfo(nullptr), m_role(NURB_HTTP_ROLE_SERVER), m_observer(observer), m_nac(nullptr),
      m_waiter(nullptr), m_handOverTimeout(m_HAND_OVER_TIMEOUT), m_waiterCapacity(0)
{
}

nurbHttpServerMain::~nurbHttpServerMain()
{
    if (!IsStopped()) {
        StopServer(true);
    }
    // Needed even when IsStopped() is true: that test looks at the flag and the pool's threads
    // only, so the acceptor thread may still be finishing and the objects are still to be freed.
    JoinServer();
}

// The order matters: the waiter was given the pool and the sockets, so it goes first, and the pool
// goes before the factory that makes its workers. No thread may be using these objects any more.
// Each pointer is set to null, so a second call does nothing and StartServer accepts a new start.
void nurbHttpServerMain::release()
{
    delete m_waiter;
    m_waiter = nullptr;
    delete m_pool;
    m_pool = nullptr;
    delete m_sockets;
    m_sockets = nullptr;
    delete m_workerFactory;
    m_workerFactory = nullptr;
    delete[] m_serverName;
    m_serverName = nullptr;
    delete[] m_xavInfo;
    m_xavInfo = nullptr;
    delete[] m_physicalUnitInfo;
    m_physicalUnitInfo = nullptr;
}

int nurbHttpServerMain::StartServer(const nurbHttpServerParam* param)
{
    // After StopServer the pointers are still set until JoinServer has run release(), so a restart
    // needs both calls.
    if (m_sockets != nullptr || m_pool != nullptr || IsStarted()) {
        return VASK_ERR_STATE;
    }
    if (param == nullptr) {
        return VASK_ERR_INVALID;
    }
    SetStackSize(param->acceptorStackSize);
    SetPriority(param->acceptorPriority);
    if (param->addresses == nullptr || param->addressCount == 0 || param->factory == nullptr ||
        param->maxWorkers == 0 || param->maxWorkers < param->minWorkers) {
        return VASK_ERR_INVALID;
    }
    if (!copyText(param->serverName, &m_serverName) || !copyText(param->xavInfo, &m_xavInfo) ||
        !copyText(param->physicalUnitInfo, &m_physicalUnitInfo)) {
        release();
        return VASK_ERR_INVALID;
    }
    m_recvTimeout = param->recvTimeout;
    m_sendTimeout = param->sendTimeout;
    m_keepAliveTime = param->keepAliveTime;
    m_role = param->role;
    m_nac = param->nac;

    m_sockets = new (std::nothrow) VaskServerSocket();
    m_workerFactory = new (std::nothrow)
        nurbHttpServerWorkerFactory(param->factory, m_nac, m_observer, param->createWithThread);
    m_pool = new (std::nothrow) VaskThreadPool();
    m_waiter = new (std::nothrow) nurbHttpServerHeadWaiter();
    if (m_sockets == nullptr || m_workerFactory == nullptr || m_pool == nullptr || m_waiter == nullptr) {
        release();
        return VASK_ERR_NO_MEMORY;
    }
    m_pool->SetWorkerFactory(m_workerFactory, param->createWithThread);
    // Worker threads may exist from here on, so a later failure has to stop and join the pool
    // before release().
    int result = m_pool->Start(param->minWorkers, param->maxWorkers, param->workerIdleTime,
                               param->workerStackSize, param->workerPriority);
    if (result != VASK_OK) {
        release();
        return result;
    }
    // The prototype points at the copies made above, not at the caller's texts; they live until
    // release(), which deletes the waiter before them.
    m_prototype.serverName = m_serverName;
    m_prototype.recvTimeout = m_recvTimeout;
    m_prototype.sendTimeout = m_sendTimeout;
    m_prototype.keepAliveTime = m_keepAliveTime;
    m_prototype.xavInfo = m_xavInfo;
    m_prototype.physicalUnitInfo = m_physicalUnitInfo;
    m_prototype.role = m_role;
    result = m_sockets->Start(param->addresses, param->addressCount);
    if (result == VASK_OK) {
        result = m_waiter->Open(m_sockets, m_pool, param->maxWorkers, m_waiterCapacity, m_handOverTimeout,
                                &m_prototype);
    }
    if (result == VASK_OK) {
        // Set before the thread starts, because Run passes this flag to the waiter's loop, which
        // would otherwise find it cleared.
        m_running.store(1);
        result = Start();
    }
    if (result != VASK_OK) {
        m_running.store(0);
        m_pool->Stop(true);
        m_pool->Join();
        m_sockets->Close();
        release();
    }
    return result;
}

void nurbHttpServerMain::StopServer(bool now)
{
    // Cleared before Wake, so that the loop finds the new value when it looks at its state again.
    m_running.store(0);
    if (m_waiter != nullptr) {
        m_waiter->Wake();
    }
    if (m_pool != nullptr) {
        m_pool->Stop(now);
    }
}

void nurbHttpServerMain::JoinServer()
{
    // The acceptor is joined before the pool and the sockets are dealt with, since its loop uses
    // both.
    if (IsStarted()) {
        Join();
    }
    if (m_pool != nullptr) {
        m_pool->Join();
    }
    if (m_sockets != nullptr) {
        m_sockets->Close();
    }
    release();
}

bool nurbHttpServerMain::IsStopped()
{
    return m_running.load() == 0 && GetWorkerThreadCount() == 0;
}

unsigned int nurbHttpServerMain::GetWorkerThreadCount()
{
    return m_pool != nullptr ? m_pool->GetThreadCount() : 0;
}

int nurbHttpServerMain::GetWorkerThreadStackSize() const
{
    return m_pool != nullptr ? m_pool->GetThreadStackSize() : 0;
}

int nurbHttpServerMain::Run()
{
    // Returns once the server is stopped; the listening sockets are then closed at once, without
    // waiting for the owner to call JoinServer.
    m_waiter->Run(&m_running);
    m_sockets->Close();
    return 0;
}
