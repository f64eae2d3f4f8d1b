// The public HTTP server facade over nurbHttpServerMain.
#include "NurbHttpServer.h"

#include <string.h>

#include <new>

#include "VaskHttpUtil.h"
#include "VaskLock.h"
#include "VaskStatus.h"
#include "VaskUtil.h"
#include "nurbHttpServerMain.h"

namespace
{

// The new copy is made before the old one is freed, so a failed allocation leaves the stored text
// untouched. A null text is not a failure: the stored pointer then becomes null.
int replaceCopy(const char* text, char** stored)
{
    char* copy = vaskUtilStrDup(text);
    if (text != nullptr && copy == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    delete[] * stored;
    *stored = copy;
    return VASK_OK;
}

} // namespace

// Neither allocation throws, so m_param or m_lock may be null afterwards and the start and set
// methods test for that first. m_main is non-null exactly while a server is started; no separate
// flag exists.
NurbHttpServer::NurbHttpServer(VaskDeviceObserver* observer)
    : m_main(nullptr), m_addressText(nullptr), m_param(new (std::nothrow) nurbHttpServerParam()),
      m_lock(new (std::nothrow) VaskLockID()), m_observer(observer), m_serverName(nullptr),
      m_xavInfo(nullptr), m_physicalUnitInfo(nullptr)
{
}

NurbHttpServer::~NurbHttpServer()
{
    {
        // The inner block ends the guard's life before m_lock is deleted below; otherwise the
        // guard would release a lock that no longer exists.
        VaskLock guard(m_lock);
        delete m_main; // stops and joins
        m_main = nullptr;
    }
    delete[] m_addressText;
    delete[] m_serverName;
    delete[] m_xavInfo;
    delete[] m_physicalUnitInfo;
    delete m_param;
    delete m_lock;
}

// The caller holds m_lock and has checked m_param. A failed start puts m_main back to null, so the
// next call can try again.
int NurbHttpServer::startLocked(const NurbServerSocketAddress* addresses, unsigned int count)
{
    if (m_main != nullptr) {
        return VASK_ERR_STATE;
    }
    m_main = new (std::nothrow) nurbHttpServerMain(m_observer);
    if (m_main == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    // The record only borrows these pointers. The texts are filled in at each start because the
    // setters may have replaced, and freed, the ones used before.
    m_param->addresses = addresses;
    m_param->addressCount = count;
    m_param->serverName = m_serverName;
    m_param->xavInfo = m_xavInfo;
    m_param->physicalUnitInfo = m_physicalUnitInfo;
    int result = m_main->StartServer(m_param);
    // The array may live on the stack of the one-address StartServer, so the pointer must not
    // outlast this call.
    m_param->addresses = nullptr; // read during the call only
    m_param->addressCount = 0;
    if (result != VASK_OK) {
        delete m_main;
        m_main = nullptr;
    }
    return result;
}

int NurbHttpServer::StartServer(const NurbServerSocketAddress* addresses, unsigned int count)
{
    if (m_lock == nullptr || m_param == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    VaskLock guard(m_lock);
    return startLocked(addresses, count);
}

int NurbHttpServer::StartServer(unsigned short port, const char* address, unsigned int backlog)
{
    if (m_lock == nullptr || m_param == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    VaskLock guard(m_lock);
    // startLocked makes the same test, but too late for this overload: a refused call must not
    // replace m_addressText first.
    if (m_main != nullptr) {
        return VASK_ERR_STATE;
    }
    if (replaceCopy(address, &m_addressText) != VASK_OK) {
        return VASK_ERR_NO_MEMORY;
    }
    NurbServerSocketAddress one = {m_addressText, port, backlog};
    return startLocked(&one, 1);
}

int NurbHttpServer::StopServer(bool now)
{
    if (m_lock == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    VaskLock guard(m_lock);
    if (m_main == nullptr) {
        return VASK_ERR_STATE;
    }
    // The order is fixed: ask the threads to end, wait for them, then free the object they use.
    // The lock is held throughout, so IsRunning or a new start from another thread waits until the
    // join is over.
    m_main->StopServer(now);
    m_main->JoinServer();
    delete m_main;
    m_main = nullptr;
    return VASK_OK;
}

bool NurbHttpServer::IsRunning()
{
    VaskLock guard(m_lock);
    return m_main != nullptr;
}

unsigned int NurbHttpServer::GetWorkerThreadCount()
{
    VaskLock guard(m_lock);
    return m_main != nullptr ? m_main->GetWorkerThreadCount() : 0;
}

int NurbHttpServer::SetWorkerThreadAttr(unsigned int minWorkers, unsigned int maxWorkers, int idleMs,
                                        int stackSize, int priority)
{
    if (m_param == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    VaskLock guard(m_lock);
    m_param->minWorkers = minWorkers;
    m_param->maxWorkers = maxWorkers;
    m_param->workerIdleTime = idleMs;
    // Only -1 is replaced; zero or another negative number is stored as given.
    m_param->workerStackSize = stackSize == -1 ? nurbHttpServerParam::m_DEFAULT_STACK_SIZE : stackSize;
    m_param->workerPriority = priority == -1 ? nurbHttpServerParam::m_DEFAULT_PRIORITY : priority;
    return VASK_OK;
}

int NurbHttpServer::SetServerName(const char* name)
{
    if (m_param == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    VaskLock guard(m_lock);
    // The copy goes to m_serverName, not to the parameter record; startLocked hands it over at the
    // next start.
    return replaceCopy(name, &m_serverName);
}

int NurbHttpServer::SetRecvTimeout(int timeoutMs)
{
    if (m_param == nullptr) {
        return -1;
    }
    VaskLock guard(m_lock);
    int previous = m_param->recvTimeout;
    m_param->recvTimeout = timeoutMs;
    return previous;
}

int NurbHttpServer::SetSendTimeout(int timeoutMs)
{
    if (m_param == nullptr) {
        return -1;
    }
    VaskLock guard(m_lock);
    int previous = m_param->sendTimeout;
    m_param->sendTimeout = timeoutMs;
    return previous;
}

unsigned int NurbHttpServer::SetKeepAliveTime(unsigned int timeMs)
{
    if (m_param == nullptr) {
        // This is 4294967295, which no real previous value can equal, since stored times are
        // capped at 2147483647.
        return (unsigned int)-1;
    }
    VaskLock guard(m_lock);
    unsigned int previous = (unsigned int)m_param->keepAliveTime;
    // Beyond the int range the wait would have no limit at all.
    m_param->keepAliveTime = timeMs > 0x7fffffffu ? 0x7fffffff : int32_t(timeMs);
    return previous;
}

int NurbHttpServer::SetThreadPriority(int priority)
{
    if (m_param == nullptr) {
        return -1;
    }
    VaskLock guard(m_lock);
    int previous = m_param->acceptorPriority;
    // Stored unchanged: -1 does not select the default here, unlike in SetWorkerThreadAttr.
    m_param->acceptorPriority = priority;
    return previous;
}

int NurbHttpServer::SetPometDeviceInformation(const PometDeviceInformation* info)
{
    if (m_param == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    // Both texts are built before the lock is taken and before the old ones are freed, so a
    // failure changes nothing. With a null info both stay null and the exchange below clears the
    // stored pair.
    char* xavInfo = nullptr;
    char* physicalUnitInfo = nullptr;
    if (info != nullptr) {
        int result = VaskHttpUtil::BuildPometDeviceInformation(info, &xavInfo, &physicalUnitInfo);
        if (result != VASK_OK) {
            return result;
        }
    }
    // One lock covers both replacements, so a start cannot combine values from two different
    // records.
    VaskLock guard(m_lock);
    delete[] m_xavInfo;
    m_xavInfo = xavInfo;
    delete[] m_physicalUnitInfo;
    m_physicalUnitInfo = physicalUnitInfo;
    return VASK_OK;
}

int NurbHttpServer::SetRequestHandlerFactory(NurbHttpServerRequestHandlerFactory* factory,
                                             bool createWithThread)
{
    if (m_param == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    VaskLock guard(m_lock);
    // The factory must stay alive while the server runs, because workers may ask it for handlers
    // long after the start.
    m_param->factory = factory;
    m_param->createWithThread = createWithThread;
    return VASK_OK;
}

int NurbHttpServer::SetHttpNac(VaskHttpNac* nac)
{
    if (m_param == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    VaskLock guard(m_lock);
    // Only the pointer is kept; null restores the default of no access control.
    m_param->nac = nac;
    return VASK_OK;
}
