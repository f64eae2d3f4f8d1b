// UpnpGenericCP, the instance part: start and stop against the discovery daemon, state
// changes and GENA callback servers, device trees, refresh and the pool's text form.
#include <memory>
#include <new>
#include <string.h>

#include "UpnpCpDeviceFactory.h"
#include "UpnpCpGenericDevice.h"
#include "UpnpCpStatus.h"
#include "UpnpGenaControlPoint.h"
#include "UpnpGenericCP.h"
#include "UpnpLog.h"
#include "UpnpSimulSoapClient.h"
#include "VaskLock.h"
#include "VaskStatus.h"
#include "upnpCpCanceller.h"
#include "upnpCpCancellerList.h"
#include "upnpCpDaemonPath.h"
#include "upnpCpDiscoveryPool.h"
#include "upnpCpSerializer.h"
#include "upnpCpSsdp.h"
#include "upnpCpStateManager.h"

namespace
{
// Attaches a control point to the shared state manager and discovery pool, and answers device
// queries through a view that Start creates. Start prepares the SOAP client and then attaches;
// state and advertisement reports arrive in the two Handle methods, which run the GENA callback
// server and pass the news to the observer. Stop cancels work in flight, detaches and finalizes
// the SOAP client. m_operationLock keeps Start and Stop apart, m_flagMutex guards the started,
// stopping and GENA flags, and m_genaClientMutex guards the client list.
const int kClientInfoNoMemory = 603;

// Null in gives null out, so a null result for a non-null text means that the copy failed;
// SetClientInfo relies on this difference.
char* copyText(const char* text)
{
    return text != nullptr ? UpnpCpGenericDevice::safeCreateString(text, strlen(text)) : nullptr;
}

// A partly filled record is accepted as long as its unfilled texts are null, which delete[]
// ignores. SetClientInfo needs this when a copy fails halfway.
void freeClientInfo(PometDeviceInformation* info)
{
    if (info == nullptr) {
        return;
    }
    char* texts[] = {info->av, info->hn, info->cn, info->mn, info->mv, info->pa, info->pl};
    for (char* text : texts) {
        delete[] text;
    }
    delete info;
}

// "urn:schemas-upnp-org:service:ContentDirectory:1" matches: the first colon after "urn:" ends the
// domain and "service:" follows it. "urn:x:device:y:service:1" also contains ":service:" but
// fails, because "device:" follows its domain.
bool isServiceTarget(const char* target)
{
    if (target == nullptr || strstr(target, ":service:") == nullptr || strncmp(target, "urn:", 4) != 0) {
        return false;
    }
    const char* second = strchr(target + 4, ':');
    return second != nullptr && strncmp(second + 1, "service:", 8) == 0;
}
} // namespace

UpnpGenericCP::UpnpGenericCP(bool withGena)
    : m_defaultEventPort(DEFAULT_EVENT_PORT), m_soapNum(1), m_clientInfo(nullptr), m_stateManager(nullptr),
      m_pool(nullptr), m_observer(nullptr), m_daemonPath("daemon"), m_started(false), m_stopping(false),
      m_genaStarted(false), m_withGena(withGena), m_soapId(1)
{
    // A failed allocation leaves its pointer null instead of throwing. IsMemoryAllocated reports
    // it and Start then refuses to run.
    m_cancellers.reset(new (std::nothrow) upnpCpCancellerList());
    m_soapClient.reset(new (std::nothrow) UpnpSimulSoapClient());
    m_flagMutex.reset(new (std::nothrow) VaskMutex());
    if (withGena) {
        m_gena.reset(new (std::nothrow) UpnpGenaControlPoint());
        if (m_gena && m_gena->Initialize(GENA_SLOTS) != 0) {
            m_gena.reset(); // reported by IsMemoryAllocated
        }
    }
}

UpnpGenericCP::~UpnpGenericCP()
{
    // The order matters: Stop needs the SOAP client and the cancellers, GENA clients must let go
    // before the callback server is stopped and finalized, and the factory goes while the
    // canceller list it was given still exists.
    if (isStarted()) {
        Stop();
    }
    if (m_cancellers) {
        m_cancellers->InvalidateAll();
    }
    detachGenaClients();
    finishGena();
    if (m_gena) {
        m_gena->Finalize();
    }
    m_factory.reset();
    freeClientInfo(m_clientInfo);
}

bool UpnpGenericCP::IsMemoryAllocated() const
{
    // A missing GENA control point counts as a failure only when the constructor was asked for
    // one.
    return m_cancellers && m_soapClient && m_flagMutex && (!m_withGena || m_gena);
}

bool UpnpGenericCP::isStarted()
{
    // The mutex itself may be missing after a failed construction, and the destructor still asks.
    if (!m_flagMutex) {
        return false;
    }
    VaskMutexGuard guard(*m_flagMutex);
    return m_started;
}

uint32_t UpnpGenericCP::GetSoapID()
{
    VaskMutexGuard guard(m_soapIdMutex);
    uint32_t id = m_soapId++;
    // 0 is never handed out: after 4294967295 the counter wraps to 0 and is moved on to 1.
    if (m_soapId == 0) {
        m_soapId = 1;
    }
    return id;
}

UpnpCpDeviceFactory* UpnpGenericCP::createDeviceFactory(UpnpGenericCP* cp)
{
    return new (std::nothrow) UpnpCpDeviceFactory(cp);
}

upnpCpStateManager* UpnpGenericCP::daemonManager()
{
    // The ports are set while stopped, so the daemon of this control point's path counts
    // as well as an attached state manager.
    upnpCpStateManager* manager = m_stateManager.load();
    if (manager == nullptr && upnpCpDaemonPath::IsEqual(m_daemonPath.CStr())) {
        manager = upnpCpStateManager::GetInstance();
    }
    return manager;
}

void UpnpGenericCP::SetObserver(UpnpCpObserver* observer)
{
    m_observer.store(observer);
}

int UpnpGenericCP::SetEventPort(int port)
{
    if (isStarted()) {
        return UPNP_CP_ERR_RUNNING;
    }
    // 0 is refused because GetEventPortIF and initGena read a port of 0 as "use the default", so
    // the default itself cannot be 0.
    if (port == 0) {
        return UPNP_ERR_INVALID;
    }
    m_defaultEventPort = port;
    return 0;
}

int UpnpGenericCP::SetEventPortIF(int port, const char* interfaceName)
{
    if (isStarted()) {
        return UPNP_CP_ERR_RUNNING;
    }
    upnpCpStateManager* manager = daemonManager();
    return manager != nullptr ? manager->SetEventPortIF(port, interfaceName) : UPNP_ERR_NOT_INITIALISED;
}

int UpnpGenericCP::GetEventPortIF(const char* interfaceName, int* error)
{
    int ignored = 0;
    if (error == nullptr) {
        error = &ignored;
    }
    upnpCpStateManager* manager = daemonManager();
    if (manager == nullptr) {
        *error = UPNP_ERR_NOT_INITIALISED;
        return 0;
    }
    int port = manager->GetEventPortIF(interfaceName, error);
    if (*error != 0) {
        return 0;
    }
    // An interface without a port of its own reports the default, the same choice that initGena
    // makes when it starts the callback server.
    return port == 0 ? m_defaultEventPort : port;
}

int UpnpGenericCP::SetSoapNum(int count)
{
    if (isStarted()) {
        return UPNP_CP_ERR_RUNNING;
    }
    // The count is stored unchecked; Start uses 1 in place of zero or a negative number.
    m_soapNum = count;
    return 0;
}

int UpnpGenericCP::SetClientInfo(const PometDeviceInformation* info)
{
    if (isStarted()) {
        return UPNP_CP_ERR_RUNNING;
    }
    // The old copy goes first, so after a failed call no client information is held at all. A null
    // info just clears it.
    freeClientInfo(m_clientInfo);
    m_clientInfo = nullptr;
    if (info == nullptr) {
        return 0;
    }
    PometDeviceInformation* copy = new (std::nothrow) PometDeviceInformation();
    if (copy == nullptr) {
        return kClientInfoNoMemory;
    }
    const char* sources[] = {info->av, info->hn, info->cn, info->mn, info->mv, info->pa, info->pl};
    char** targets[] = {&copy->av, &copy->hn, &copy->cn, &copy->mn, &copy->mv, &copy->pa, &copy->pl};
    for (size_t i = 0; i < 7; ++i) {
        *targets[i] = copyText(sources[i]);
        if (sources[i] != nullptr && *targets[i] == nullptr) {
            freeClientInfo(copy);
            return kClientInfoNoMemory;
        }
    }
    m_clientInfo = copy;
    if (m_soapClient) {
        m_soapClient->SetXAvPhysicalUnitInfo(info->pa);
    }
    if (m_gena) {
        m_gena->SetXAvPhysicalUnitInfo(info->pa);
    }
    return 0;
}

int UpnpGenericCP::SetDaemonPath(const char* path)
{
    // Start, Stop and daemonManager each compare this path with the daemon's, and Start also
    // builds the view from it.
    m_daemonPath = path;
    return 0;
}

int UpnpGenericCP::GetXAvPhysicalUnitInfo(VaskString& value)
{
    upnpCpStateManager* manager = m_stateManager.load();
    return manager != nullptr ? manager->GetXAvPhysicalUnitInfo(value) : UPNP_ERR_NOT_INITIALISED;
}

int UpnpGenericCP::GetXAvClientInfo(VaskString& value)
{
    upnpCpStateManager* manager = m_stateManager.load();
    return manager != nullptr ? manager->GetXAvClientInfo(value) : UPNP_ERR_NOT_INITIALISED;
}

int UpnpGenericCP::Start()
{
    if (!IsMemoryAllocated()) {
        return VASK_ERR_NO_MEMORY;
    }
    // Held to the end, so two threads cannot both pass the started check, and a Stop waits until
    // the attach is complete or has failed.
    VaskLock operation(&m_operationLock);
    if (isStarted()) {
        return UPNP_CP_ERR_RUNNING;
    }
    // The daemon of this path has to be there already; Start does not launch it.
    if (!upnpCpDaemonPath::IsEqual(m_daemonPath.CStr())) {
        return UPNP_ERR_NOT_INITIALISED;
    }
    upnpCpDiscoveryPool* pool = upnpCpDiscoveryPool::GetInstance();
    upnpCpStateManager* manager = upnpCpStateManager::GetInstance();
    if (pool == nullptr || manager == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    m_pool = pool;
    m_stateManager.store(manager);
    m_view.reset(new (std::nothrow) upnpCpSsdp(m_daemonPath.CStr()));
    if (!m_view) {
        return VASK_ERR_NO_MEMORY;
    }
    // The factory is kept over a stop and a new start, so it is built and given the canceller list
    // only once.
    if (!m_factory) {
        m_factory.reset(createDeviceFactory(this));
        if (!m_factory) {
            return VASK_ERR_NO_MEMORY;
        }
        m_factory->SetCancellerList(m_cancellers.get());
    }
    // Lifts the CancelAll of an earlier Stop, so that new work is not cancelled from the outset.
    m_cancellers->UncancelAll();
    VaskString value(VaskString::NONE);
    // Failing to read either header value does not fail Start; the clients then keep what they
    // had.
    if (manager->GetXAvPhysicalUnitInfo(value) == 0) {
        m_soapClient->SetXAvPhysicalUnitInfo(value.CStr());
        if (m_gena) {
            m_gena->SetXAvPhysicalUnitInfo(value.CStr());
        }
    }
    value = VaskString::NONE;
    if (manager->GetXAvClientInfo(value) == 0) {
        m_soapClient->SetXAvClientInfo(value.CStr());
        if (m_gena) {
            m_gena->SetXAvClientInfo(value.CStr());
        }
    }
    int rc = m_soapClient->Initialize(m_soapNum > 0 ? static_cast<unsigned int>(m_soapNum) : 1);
    if (rc != 0) {
        return rc;
    }
    int count = 0;
    rc = manager->Attach(this, &count);
    if (rc != 0) {
        // Undoes the Initialize above, so a failed Start does not leave the SOAP client running.
        m_soapClient->Finalize();
        return rc;
    }
    manager->CompleteAttach(this);
    // Locked only after attaching, because HandleNotifyStateChange takes the same mutex.
    VaskMutexGuard guard(*m_flagMutex);
    m_started = true;
    return 0;
}

// The list holds plain pointers and never deletes a client. A client can be listed once, so one
// DetachGenaClient is enough to take it out.
int UpnpGenericCP::AttachGenaClient(UpnpCpGenaClient* client)
{
    VaskMutexGuard guard(m_genaClientMutex);
    if (client == nullptr || m_genaClients.contains(client)) {
        return VASK_ERR_INVALID;
    }
    return m_genaClients.add(client) ? 0 : VASK_ERR_NO_MEMORY;
}

bool UpnpGenericCP::DetachGenaClient(UpnpCpGenaClient* client)
{
    VaskMutexGuard guard(m_genaClientMutex);
    if (client == nullptr || !m_genaClients.remove(client)) {
        return false;
    }
    client->DetachGena();
    return true;
}

void UpnpGenericCP::detachGenaClients()
{
    // Under the mutex throughout: a client that is being deleted meanwhile waits in
    // DetachGenaClient and then finds itself detached.
    VaskMutexGuard guard(m_genaClientMutex);
    UpnpCpGenaClient* client = nullptr;
    // Index 0 is read again each time because the removal shortens the list; the loop ends when
    // nothing is left there.
    while (m_genaClients.get(0, &client)) {
        m_genaClients.remove(client);
        client->DetachGena();
    }
}

int UpnpGenericCP::Stop()
{
    // Subscriptions are detached first, so that none of them points into the GENA control
    // point when its owner frees it, whatever order the application ends them in.
    detachGenaClients();
    VaskLock operation(&m_operationLock);
    upnpCpStateManager* manager = m_stateManager.load();
    {
        // Cancelling and clearing m_started happen under one lock. A RefreshDeviceList that adds
        // its canceller too late for CancelAll then waits in isStarted and reads false, so it
        // gives up by itself.
        VaskMutexGuard guard(*m_flagMutex);
        if (!m_started) {
            return UPNP_CP_ERR_RUNNING;
        }
        // Work in flight (a search, a description or SCPD fetch) returns 2007.
        m_cancellers->CancelAll();
        m_started = false;
        // While this is set, a late STATE_UP is ignored; otherwise it would start the GENA server
        // and set m_started again.
        m_stopping = true;
    }
    int count = 0;
    // A daemon stopped first took its state manager with it: detach only from the one
    // that runs now (a restarted daemon's does not know this control point: 7000).
    manager = manager != nullptr && upnpCpDaemonPath::IsEqual(m_daemonPath.CStr())
                  ? upnpCpStateManager::GetInstance()
                  : nullptr;
    int detached = manager != nullptr ? manager->Detach(this, &count) : 0;
    int soap = m_soapClient->Finalize();
    m_stateManager.store(nullptr);
    VaskMutexGuard guard(*m_flagMutex);
    m_stopping = false;
    // Both steps have run by now; an error of the SOAP client takes precedence over one of the
    // detach.
    return soap != 0 ? soap : detached;
}

int UpnpGenericCP::HandleNotifyStateChange(int state)
{
    UpnpCpObserver* observer = m_observer.load();
    // Without an observer the control point's own NotifyStateChange is called, which a subclass
    // can override.
    if (observer == nullptr) {
        observer = this;
    }
    if (state == STATE_UP) {
        {
            VaskMutexGuard guard(*m_flagMutex);
            if (m_stopping) {
                return 0;
            }
        }
        // The callback server is started before the observer hears of the network, so an observer
        // that subscribes at once has an address for its events. Going down runs the other way
        // round: the observer is told first, then the server stops.
        initGena();
        {
            VaskMutexGuard guard(*m_flagMutex);
            m_started = true;
        }
        observer->NotifyStateChange(STATE_UP);
    } else if (state == STATE_DOWN) {
        observer->NotifyStateChange(STATE_DOWN);
        finishGena();
    }
    return 0;
}

int UpnpGenericCP::HandleNotifyAdvertisement(UpnpCpSsdpInfo* info, void* userData)
{
    UpnpCpObserver* observer = m_observer.load();
    (observer != nullptr ? observer : this)->NotifyAdvertisement(info, userData);
    return 0;
}

void UpnpGenericCP::initGena()
{
    upnpCpStateManager* manager = m_stateManager.load();
    if (!m_gena || manager == nullptr) {
        return;
    }
    UpnpAddress* list = nullptr;
    unsigned int count = 0;
    if (manager->GetAddresses(&list, &count, true) != 0 || list == nullptr) {
        return;
    }
    std::unique_ptr<UpnpAddress[]> addresses(new (std::nothrow) UpnpAddress[count > 0 ? count : 1]);
    unsigned int used = 0;
    // With a default of 5000, interfaces with ports 0 and 6000 listen on 5000 and 6000. An
    // interface whose port is still not positive is left out, so used can be less than count. If
    // the allocation failed, the loop does not run and used stays 0.
    for (unsigned int i = 0; addresses && i < count; ++i) {
        int port = list[i].port;
        if (port == 0) {
            port = m_defaultEventPort;
        }
        if (port > 0) {
            addresses[used].ipAddress = list[i].ipAddress;
            addresses[used].port = port;
            ++used;
        }
    }
    if (used > 0) {
        VaskMutexGuard guard(*m_flagMutex);
        // A repeated STATE_UP finds the flag set and leaves the running server alone. After a
        // failed start the flag stays false, so the next STATE_UP tries again.
        if (!m_genaStarted) {
            int rc = m_gena->Start(addresses.get(), used, nullptr);
            m_genaStarted = rc == 0;
            if (rc != 0) {
                UPNP_LOG(UPNP_LOG_WARN, "GENA callback server not started: %d", rc);
            }
        }
    }
    // The list belongs to the manager and goes back with its original count, not with used.
    manager->FreeAddresses(list, count);
}

// Can be called more than once: the flag makes sure that Stop reaches the server once for each
// successful start.
void UpnpGenericCP::finishGena()
{
    if (!m_gena || !m_flagMutex) {
        return;
    }
    VaskMutexGuard guard(*m_flagMutex);
    if (m_genaStarted) {
        m_gena->Stop();
        m_genaStarted = false;
    }
}

// The error pointer is optional; a local one takes its place, so the code below can write without
// asking.
UpnpCpGenericDevice* UpnpGenericCP::GetDevice(const char* udn, int* error)
{
    int ignored = 0;
    if (error == nullptr) {
        error = &ignored;
    }
    if (!isStarted() || !m_view) {
        *error = UPNP_ERR_NOT_INITIALISED;
        return nullptr;
    }
    return m_view->CreateDevice(udn, m_factory.get(), nullptr, 1, false, error);
}

bool UpnpGenericCP::IsAvailable(const char* udn)
{
    return isStarted() && m_view && m_view->IsAvailable(udn);
}

// A stopped control point reports 0, which a caller cannot tell from no new devices.
int UpnpGenericCP::HasDeviceCome()
{
    return isStarted() && m_view ? m_view->GetNewCount() : 0;
}

int UpnpGenericCP::HasDeviceGone()
{
    return isStarted() && m_view ? m_view->GetGoneCount() : 0;
}

int UpnpGenericCP::RefreshDeviceList(int mx, const char* target, void* userData)
{
    // Checked first, so a service type gets this code even when the control point is stopped.
    if (isServiceTarget(target)) {
        return UPNP_CP_ERR_SERVICE_SEARCH;
    }
    if (!isStarted() || !m_view) {
        return UPNP_ERR_NOT_INITIALISED;
    }
    // The canceller lives on this stack frame, so it has to leave the list before each return that
    // follows its Add. If the Add fails, the search still runs, but CancelAll cannot reach it.
    upnpCpRefreshCanceller canceller(this, m_pool);
    bool listed = m_cancellers->Add(&canceller) == 0;
    // A Stop between the check above and the Add would have missed this search.
    if (listed && !isStarted()) {
        m_cancellers->Remove(&canceller);
        return VASK_ERR_CANCELLED;
    }
    int rc = m_view->Refresh(mx, target, userData, this);
    if (listed) {
        m_cancellers->Remove(&canceller);
    }
    return rc;
}

int UpnpGenericCP::RestoreDevice(const char* text, unsigned int len, UpnpCpGenericDevice** device)
{
    if (device == nullptr) {
        return UPNP_ERR_INVALID;
    }
    *device = nullptr;
    if (!isStarted() || !m_factory) {
        return UPNP_ERR_NOT_INITIALISED;
    }
    *device = m_factory->CreateDevice(text, len);
    // The factory gives no reason for a failure, so each one is reported as invalid input.
    return *device != nullptr ? 0 : UPNP_ERR_INVALID;
}

int UpnpGenericCP::Serialize(unsigned int max, char** text, unsigned int* len)
{
    if (text == nullptr || len == nullptr) {
        return UPNP_ERR_INVALID;
    }
    *text = nullptr;
    *len = 0;
    if (!isStarted() || !m_view) {
        return UPNP_ERR_NOT_INITIALISED;
    }
    upnpCpSerializer out;
    int rc = m_view->Serialize(out);
    if (rc != 0) {
        return rc;
    }
    size_t length = out.Length();
    // max does not count the final zero byte. A text of 100 bytes with max 40 gives a buffer of
    // 41, *len 40 and UPNP_ERR_TRUNCATED; the caller still receives the shortened text and has to
    // delete[] it.
    size_t kept = length > max ? max : length;
    char* copy = new (std::nothrow) char[kept + 1];
    if (copy == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    memcpy(copy, out.CStr(), kept);
    copy[kept] = '\0';
    *text = copy;
    *len = static_cast<unsigned int>(kept);
    return length > max ? UPNP_ERR_TRUNCATED : 0;
}

int UpnpGenericCP::Restore(const char* text, unsigned long len)
{
    if (!isStarted() || !m_view) {
        return UPNP_ERR_NOT_INITIALISED;
    }
    VaskString form;
    // A null text is restored as an empty form, and len is then ignored.
    if (text != nullptr) {
        form.append(text, len);
    }
    upnpCpSerializer in(form);
    return m_view->Restore(in);
}

void UpnpGenericCP::SetAllDeviceState(UpnpCpDeviceState state)
{
    // The probe only tells whether discovery is initialised; if not, the pool is left alone.
    // m_started plays no part here.
    upnpCpSsdp probe(nullptr);
    if (!probe.IsInitialized()) {
        return;
    }
    upnpCpDiscoveryPool* pool = upnpCpDiscoveryPool::GetInstance();
    // The value is cast by number, so both enums must keep the same order up to
    // UPNP_CP_DEVICE_STATE_BACK. Anything above that becomes FREE.
    upnpCpDiscovery::deviceStatus status = state <= UPNP_CP_DEVICE_STATE_BACK
                                               ? static_cast<upnpCpDiscovery::deviceStatus>(state)
                                               : upnpCpDiscovery::FREE;
    // One lock spans the whole pass, so other users of the pool lock do not see half of the
    // records changed. The _NoLock calls rely on it.
    pool->Lock();
    for (int i = 0; i < upnpCpDiscoveryPool::POOL_SIZE; ++i) {
        if (pool->IsValid_NoLock(i)) {
            pool->SetStatus_NoLock(i, status);
        }
    }
    pool->Unlock();
}
