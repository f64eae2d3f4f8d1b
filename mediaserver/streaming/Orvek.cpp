// The streaming server's singleton and its start and stop.
#include "Orvek.h"

#include <string.h>

#include <memory>
#include <new>

#include "OrvekContentHandler.h"
#include "OrvekStatus.h"
#include "OrvekStreamingTestHooks.h"
#include "VaskStatus.h"

// Creates, starts, stops and destroys the one streaming server of the process. Init makes the lock
// first, then the connection list, and publishes the object once both exist, so a reader of the
// atomic pointer gets null or a finished object. Starting borrows the HTTP server from the
// configuration; stopping ends it before the default content handler and the connection slots are
// cleared. Destroy stops, deletes the object and last the lock, so a later Init begins anew.
std::atomic<Orvek*> Orvek::m_pInstance{nullptr};
orvekSemaphore* Orvek::m_pSemaphore = nullptr;

namespace
{
const unsigned int kBacklog = 5;
const size_t kIpTextSize = 16;
} // namespace

Orvek::Orvek() : m_init(nullptr), m_connectionList(nullptr), m_server(nullptr) {}

Orvek::~Orvek()
{
    delete m_init;
    delete m_connectionList;
}

int Orvek::init()
{
    // The lock is static and outlives a failed init, so a second attempt reuses it.
    if (m_pSemaphore == nullptr) {
        m_pSemaphore = new (std::nothrow) orvekSemaphore;
        if (m_pSemaphore != nullptr && !m_pSemaphore->IsValid()) {
            delete m_pSemaphore;
            m_pSemaphore = nullptr;
        }
    }
    if (m_pSemaphore == nullptr) {
        return ORVEK_ERR_FAILURE;
    }
    m_connectionList = new (std::nothrow) OrvekConnectionList(PplThreadSelf());
    if (m_connectionList == nullptr || !m_connectionList->IsMemoryAllocated()) {
        return ORVEK_ERR_FAILURE;
    }
    return ORVEK_OK;
}

Orvek* Orvek::Init(OrvekInit* init)
{
    Orvek* existing = m_pInstance.load();
    if (existing != nullptr) {
        return existing;
    }
    Orvek* orvek = new (std::nothrow) Orvek;
    if (orvek == nullptr) {
        return nullptr;
    }
    if (orvek->init() != ORVEK_OK) {
        delete orvek;
        return nullptr;
    }
    // Taken over after init has succeeded: when Init returns null, the deleted object held a null
    // m_init and the caller still owns its configuration.
    orvek->m_init = init;
    m_pInstance.store(orvek);
    return orvek;
}

int Orvek::StartHttpServer()
{
    orvekSemaphoreGuard guard(m_pSemaphore);
    if (m_server != nullptr || m_init == nullptr) {
        return ORVEK_ERR_FAILURE;
    }
    NurbHttpServer* server = m_init->GetxHttpInstance();
    if (server == nullptr) {
        return ORVEK_ERR_FAILURE;
    }
    const int timeoutMs = orvekTestServerTimeoutMs(); // 5000 ms outside tests
    server->SetRecvTimeout(timeoutMs);
    server->SetSendTimeout(timeoutMs);
    server->SetKeepAliveTime(unsigned(timeoutMs));
    server->SetHttpNac(m_init->GetHttpNac());

    const OrvekHttpServerParam* param = m_init->GetHttpServerParam();
    if (param == nullptr) {
        if (server->StartServer(m_init->GetHttpPort(), nullptr, kBacklog) != 0) {
            return ORVEK_ERR_FAILURE;
        }
        // Set after a successful start, so a failed one leaves the server marked as stopped and
        // may be repeated.
        m_server = server;
        return ORVEK_OK;
    }
    std::unique_ptr<NurbServerSocketAddress[]> list(new (std::nothrow) NurbServerSocketAddress[param->count]);
    // One block holds all address texts, 16 bytes each: entry 2 begins at byte 32. The longest
    // dotted IPv4 text has 15 characters, which leaves room for the terminator.
    std::unique_ptr<char[]> texts(new (std::nothrow) char[param->count * kIpTextSize]);
    if (!list || !texts) {
        return VASK_ERR_NO_MEMORY;
    }
    for (uint32_t i = 0; i < param->count; ++i) {
        const OrvekHttpServerAddress& from = param->addresses[i];
        char* ip = &texts[i * kIpTextSize];
        ip[0] = '\0';
        if (from.ip != nullptr) {
            size_t n = strnlen(from.ip, kIpTextSize - 1);
            memcpy(ip, from.ip, n);
            ip[n] = '\0';
        }
        list[i].address = ip;
        list[i].port = from.port;
        list[i].backlog = from.backlog;
    }
    if (server->StartServer(list.get(), param->count) != 0) {
        return ORVEK_ERR_FAILURE;
    }
    m_server = server;
    return ORVEK_OK;
}

int Orvek::StopHttpServer()
{
    orvekSemaphoreGuard guard(m_pSemaphore);
    int result = ORVEK_ERR_FAILURE;
    if (m_server != nullptr) {
        m_server->StopServer(true);
        m_server = nullptr;
        result = ORVEK_OK;
    }
    OrvekContentHandler::Destroy();
    // Must follow StopServer, because cleaning also lowers the shutdown flag that streaming
    // workers still have to see while they end.
    if (m_connectionList != nullptr) {
        m_connectionList->CleanConnectionList();
    }
    return result;
}

Orvek* Orvek::Restart(const char* interfaceName, uint16_t port)
{
    (void)StopHttpServer();
    if (m_connectionList != nullptr) {
        m_connectionList->CleanConnectionList();
    }
    int changed;
    {
        // StartHttpServer takes this lock itself, so the scope releases it before the restart goes
        // on.
        orvekSemaphoreGuard guard(m_pSemaphore);
        changed = m_init != nullptr ? m_init->ChangeParameter(interfaceName, port) : ORVEK_ERR_FAILURE;
    }
    if (changed != ORVEK_OK) {
        return nullptr;
    }
    (void)StartHttpServer();
    return this;
}

int Orvek::Destroy()
{
    if (m_pSemaphore == nullptr) {
        return ORVEK_ERR_FAILURE;
    }
    Orvek* orvek = m_pInstance.load();
    if (orvek != nullptr) {
        (void)orvek->StopHttpServer();
    }
    m_pSemaphore->LockSemaphore();
    // Nulled before the delete, so GetInstance cannot hand out an object that is being destroyed.
    m_pInstance.store(nullptr);
    delete orvek;
    m_pSemaphore->UnlockSemaphore();
    delete m_pSemaphore;
    m_pSemaphore = nullptr;
    return ORVEK_OK;
}
