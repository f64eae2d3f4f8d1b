// upnpCpStateManager: interface list, SSDP start and stop on the enabled set, and the
// fan-out to attached control points. Enable and Disable release the interface lock around
// stopSsdp and hold it across startSsdp; stopSsdp releases the control-point lock before it
// joins the SSDP listener, so a listener that is delivering a message cannot block it.
#include "upnpCpStateManager.h"

#include <string.h>

#include <new>

#include "UpnpCpStatus.h"
#include "UpnpMmUtil.h"
#include "VaskNwif.h"
#include "upnpCpAttachedCP.h"
#include "upnpCpDiscoveryPool.h"
#include "upnpSsdpControlPoint.h"

// Keeps the list of network interfaces and the array of attached control points, and runs one SSDP
// control point on the addresses of the enabled interfaces. A change to the enabled set stops
// SSDP, edits the flags and starts it again from a fresh address list, with the control points
// told of both steps. Messages travel from the SSDP control point through the discovery pool to
// notifyCallback, and from there to each attached control point. The pool has to be initialised
// before SSDP and finished after it. m_ssdpStarted, changed under the SSDP lock, tells whether a
// start is in effect.
upnpCpStateManager* upnpCpStateManager::m_pInstance = nullptr;

void upnpCpOwnedLock::Lock()
{
    m_lock.Lock();
    m_owner = PplThreadSelf();
    m_held.store(true);
}

void upnpCpOwnedLock::Unlock()
{
    // Cleared while the lock is still held. Clearing it after the release could wipe out the flag
    // that the next holder had just set.
    m_held.store(false);
    m_lock.Unlock();
}

bool upnpCpOwnedLock::HeldByCaller() const
{
    // Only the holder itself can see its own id here: it wrote it before setting the flag.
    return m_held.load() && PplThreadEqual(m_owner.load(), PplThreadSelf());
}

namespace
{
// Scoped lock that does not ask who holds it, for the paths that change state or deliver
// notifications.
class Guard
{
  public:
    explicit Guard(upnpCpOwnedLock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~Guard() { m_lock.Unlock(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

  private:
    upnpCpOwnedLock& m_lock;
};

// For readers that may run inside a state change on the thread that holds the lock.
class ReadGuard
{
  public:
    // The decision is made once and remembered. Asking HeldByCaller again in the destructor would
    // say yes even for a lock taken here, and could not tell the two cases apart.
    explicit ReadGuard(upnpCpOwnedLock& lock) : m_lock(lock), m_taken(!lock.HeldByCaller())
    {
        if (m_taken) {
            m_lock.Lock();
        }
    }
    ~ReadGuard()
    {
        if (m_taken) {
            m_lock.Unlock();
        }
    }
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;

  private:
    upnpCpOwnedLock& m_lock;
    bool m_taken;
};

// An empty name marks an unused slot, so it must not enter the list as an interface.
bool usableName(const char* name)
{
    return name != nullptr && name[0] != '\0';
}
} // namespace

upnpCpStateManager::upnpCpStateManager()
    : m_ssdpStarted(false), m_lastResult(0), m_cpCount(0), m_physicalUnitInfo(VaskString::NONE),
      m_clientInfo(VaskString::NONE), m_callbackPath("daemon")
{
    for (int i = 0; i < MAX_CONTROL_POINTS; ++i) {
        m_cps[i] = nullptr;
    }
    // NwIfList has no constructor, so its fields are indeterminate until they are set here.
    m_nwIfs.count = 0;
    for (NwIf& slot : m_nwIfs.slots) {
        slot.name[0] = '\0';
        slot.disabled = 1;
        slot.eventPort = 0;
    }
    initSsdp();
}

upnpCpStateManager::~upnpCpStateManager()
{
    // Stopping comes first: it sends STATE_DOWN to control points that are still attached and
    // joins the listener before the SSDP control point and the pool are taken down.
    stopSsdp();
    finishSsdp();
}

upnpCpStateManager* upnpCpStateManager::GetInstance()
{
    // A failed allocation leaves the pointer null, so the next call tries again.
    if (m_pInstance == nullptr) {
        m_pInstance = new (std::nothrow) upnpCpStateManager();
    }
    return m_pInstance;
}

void upnpCpStateManager::Destroy()
{
    delete m_pInstance;
    m_pInstance = nullptr;
}

int upnpCpStateManager::initSsdp()
{
    upnpCpDiscoveryPool* pool = upnpCpDiscoveryPool::GetInstance();
    if (pool == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    int rc = pool->Init();
    if (rc != 0) {
        return rc;
    }
    // this is handed over as the pool's user data, and notifyCallback casts it back. Registering
    // before SSDP is initialised means the route is complete before a message can arrive.
    pool->RegisterNotifyCallback(&upnpCpStateManager::notifyCallback, nullptr, this);
    if (UpnpSsdpControlPointInitialize(&upnpCpDiscoveryPool::AdvertiseHandler) != 0) {
        pool->RegisterNotifyCallback(nullptr, nullptr, nullptr);
        UpnpSsdpControlPointFinalize();
        pool->Finish();
        return UPNP_CP_ERR_SSDP;
    }
    return 0;
}

void upnpCpStateManager::finishSsdp()
{
    upnpCpDiscoveryPool* pool = upnpCpDiscoveryPool::GetInstance();
    if (pool != nullptr) {
        // The callback is cleared first so that nothing more is forwarded to this object. The pool
        // goes last because the SSDP control point was given its AdvertiseHandler.
        pool->RegisterNotifyCallback(nullptr, nullptr, nullptr);
    }
    UpnpSsdpControlPointFinalize();
    if (pool != nullptr) {
        pool->Finish();
    }
}

void upnpCpStateManager::notifyCallback(UpnpCpSsdpInfo* info, void* poolUserData, void* ssdpUserData)
{
    upnpCpStateManager* self = static_cast<upnpCpStateManager*>(poolUserData);
    if (self != nullptr) {
        self->HandleNotifyAdvertisement(info, ssdpUserData);
    }
}

// The caller holds m_cpLock. During a start the handlers also run under the interface and SSDP
// locks, which is the case ReadGuard exists for.
void upnpCpStateManager::notifyStateChange_NoLock(int state)
{
    for (int i = 0; i < m_cpCount; ++i) {
        m_cps[i]->HandleNotifyStateChange(state);
    }
}

int upnpCpStateManager::startSsdp()
{
    Guard ssdp(m_ssdpLock);
    // An SSDP that already runs counts as success; it keeps the addresses it was started with.
    if (m_ssdpStarted.load()) {
        return 0;
    }
    UpnpAddress* list = nullptr;
    unsigned count = 0;
    // This needs the interface lock held by the caller. Ports are not requested, so every enabled
    // interface is included whatever its event port.
    int rc = getAddresses_NoLock(&list, &count, false);
    if (rc != 0) {
        m_lastResult = rc;
        return rc;
    }
    // The SSDP control point keeps these pointers; the values stay fixed while it runs.
    UpnpSsdpControlPointSetXAvPhysicalUnitInfo(m_physicalUnitInfo.CStr());
    UpnpSsdpControlPointSetXAvClientInfo(m_clientInfo.CStr());
    rc = UpnpSsdpControlPointStart(list, count, MULTICAST_TTL);
    // Freed on success and on failure alike, so the list is valid only during the Start call.
    FreeAddresses(list, count);
    if (rc != 0) {
        m_lastResult = UPNP_CP_ERR_SSDP;
        return UPNP_CP_ERR_SSDP;
    }
    upnpCpDiscoveryPool* pool = upnpCpDiscoveryPool::GetInstance();
    if (pool == nullptr) {
        UpnpSsdpControlPointStop();
        m_lastResult = VASK_ERR_NO_MEMORY;
        return VASK_ERR_NO_MEMORY;
    }
    pool->Start();
    // Set before the notification, so a control point that calls IsInitialized from its STATE_UP
    // handler gets true.
    m_ssdpStarted.store(true);
    {
        Guard cp(m_cpLock);
        notifyStateChange_NoLock(upnpCpAttachedCP::STATE_UP);
    }
    m_lastResult = 0;
    return 0;
}

void upnpCpStateManager::stopSsdp()
{
    Guard ssdp(m_ssdpLock);
    if (m_ssdpStarted.load()) {
        {
            Guard cp(m_cpLock);
            notifyStateChange_NoLock(upnpCpAttachedCP::STATE_DOWN);
        }
        // Cancels a search in progress and joins the listener.
        UpnpSsdpControlPointStop();
    }
    // Reached even when SSDP was not running, for example from the destructor, so the pool's Stop
    // has to accept that.
    upnpCpDiscoveryPool* pool = upnpCpDiscoveryPool::GetInstance();
    if (pool != nullptr) {
        pool->Stop();
    }
    // Cleared last: IsInitialized still returns true while STATE_DOWN is delivered and the
    // listener is joined.
    m_ssdpStarted.store(false);
}

int upnpCpStateManager::Attach(upnpCpAttachedCP* cp, int* count)
{
    if (cp == nullptr) {
        return UPNP_ERR_INVALID;
    }
    // The interface lock is held across startSsdp by its callers, so a control point cannot join
    // in the middle of a start.
    Guard nwIf(m_ifLock);
    Guard cps(m_cpLock);
    int rc = 0;
    // When the array is full, count still receives the unchanged number, 8.
    if (m_cpCount >= MAX_CONTROL_POINTS) {
        rc = UPNP_ERR_INVALID;
    } else {
        m_cps[m_cpCount++] = cp;
    }
    if (count != nullptr) {
        *count = m_cpCount;
    }
    return rc;
}

int upnpCpStateManager::CompleteAttach(upnpCpAttachedCP* cp)
{
    Guard nwIf(m_ifLock);
    Guard cps(m_cpLock);
    // Control points attached before a start hear STATE_UP from startSsdp. This gives the same
    // signal to one that attached when interfaces were already enabled.
    if (enabledCount_NoLock() == 0) {
        return 0;
    }
    for (int i = 0; i < m_cpCount; ++i) {
        if (m_cps[i] == cp) {
            cp->HandleNotifyStateChange(upnpCpAttachedCP::STATE_UP);
            break;
        }
    }
    return 0;
}

int upnpCpStateManager::Detach(upnpCpAttachedCP* cp, int* count)
{
    Guard nwIf(m_ifLock);
    Guard cps(m_cpLock);
    // STATE_DOWN goes out before the removal. A null cp skips it and then matches no entry, since
    // Attach refuses null.
    if (cp != nullptr && enabledCount_NoLock() > 0) {
        cp->HandleNotifyStateChange(upnpCpAttachedCP::STATE_DOWN);
    }
    int rc = UPNP_ERR_INVALID;
    for (int i = 0; i < m_cpCount; ++i) {
        if (m_cps[i] == cp) {
            // Closes the gap: removing A from A, B, C leaves B, C and a null in the third place.
            for (int j = i + 1; j < m_cpCount; ++j) {
                m_cps[j - 1] = m_cps[j];
            }
            m_cps[--m_cpCount] = nullptr;
            rc = 0;
            break;
        }
    }
    if (count != nullptr) {
        *count = m_cpCount;
    }
    return rc;
}

int upnpCpStateManager::find_NoLock(const char* name) const
{
    if (name == nullptr) {
        return -1;
    }
    for (int i = 0; i < m_nwIfs.count; ++i) {
        // A 20-character name matches the entry that was stored from its first 16 characters.
        // Shorter names must match in full, because the comparison includes the NUL: "eth0" does
        // not match "eth01".
        if (strncmp(m_nwIfs.slots[i].name, name, NAME_LENGTH) == 0) {
            return i;
        }
    }
    return -1;
}

int upnpCpStateManager::enabledCount_NoLock() const
{
    int n = 0;
    for (int i = 0; i < m_nwIfs.count; ++i) {
        n += m_nwIfs.slots[i].disabled == 0 ? 1 : 0;
    }
    return n;
}

void upnpCpStateManager::disableAll_NoLock()
{
    // Only the flags change; names and event ports survive, so an interface enabled again keeps
    // its port.
    for (int i = 0; i < m_nwIfs.count; ++i) {
        m_nwIfs.slots[i].disabled = 1;
    }
}

int upnpCpStateManager::AddNwIf(const char* name)
{
    if (!usableName(name)) {
        return UPNP_ERR_INVALID;
    }
    Guard nwIf(m_ifLock);
    // Looked up before adding, because add_NoLock does not check for duplicates. A listed name
    // returns 0 with its state unchanged, even when the list is full.
    if (find_NoLock(name) >= 0) {
        return 0;
    }
    return add_NoLock(name) >= 0 ? 0 : UPNP_ERR_INVALID;
}

int upnpCpStateManager::add_NoLock(const char* name)
{
    if (m_nwIfs.count >= MAX_INTERFACES) {
        return -1;
    }
    NwIf& slot = m_nwIfs.slots[m_nwIfs.count];
    strncpy(slot.name, name, NAME_LENGTH); // longer names are cut to 16
    slot.name[NAME_LENGTH] = '\0';
    // eventPort is not set here: the constructor and RemoveAllNwIf leave unused slots at 0.
    slot.disabled = 1;
    return m_nwIfs.count++;
}

int upnpCpStateManager::RemoveAllNwIf()
{
    int rc = DisableAll();
    // DisableAll answers UPNP_ERR_INVALID for an empty list, which is no obstacle to emptying it.
    if (rc != 0 && rc != UPNP_ERR_INVALID) {
        return rc;
    }
    Guard nwIf(m_ifLock);
    for (NwIf& slot : m_nwIfs.slots) {
        slot.name[0] = '\0';
        slot.disabled = 1;
        // An interface added later into this slot must not inherit the old port.
        slot.eventPort = 0;
    }
    m_nwIfs.count = 0;
    return 0;
}

int upnpCpStateManager::Enable(const char* name)
{
    if (!usableName(name)) {
        return UPNP_ERR_INVALID;
    }
    int before = 0;
    {
        Guard nwIf(m_ifLock);
        // Taken before the change: it tells whether SSDP has to be stopped first. With eth0
        // enabled, enabling wlan0 finds 1 here, so SSDP stops and then starts again with both
        // addresses.
        before = enabledCount_NoLock();
        int i = find_NoLock(name);
        if (i < 0) {
            i = add_NoLock(name);
        }
        if (i < 0 || m_nwIfs.slots[i].disabled == 0) { // list full, or already enabled
            return UPNP_ERR_INVALID;
        }
    }
    // The interface lock is free at this point. stopSsdp waits for the listener, and a handler on
    // that thread may itself be waiting for the interface lock in a getter such as GetAddresses.
    if (before > 0) {
        stopSsdp();
    }
    Guard nwIf(m_ifLock);
    int i = find_NoLock(name); // it may have gone while the lock was released
    if (i < 0) {
        return UPNP_CP_ERR_NO_INTERFACE;
    }
    m_nwIfs.slots[i].disabled = 0;
    int rc = startSsdp();
    if (rc != 0) {
        // SSDP is down after a failed start. Flags left enabled would make CompleteAttach announce
        // STATE_UP with nothing running.
        disableAll_NoLock();
    }
    return rc;
}

int upnpCpStateManager::Disable(const char* name)
{
    {
        Guard nwIf(m_ifLock);
        // A null name is simply not found and gives UPNP_CP_ERR_NO_INTERFACE, whereas Enable
        // answers it with UPNP_ERR_INVALID.
        int i = find_NoLock(name);
        if (i < 0) {
            return UPNP_CP_ERR_NO_INTERFACE;
        }
        if (m_nwIfs.slots[i].disabled != 0) {
            return UPNP_CP_ERR_RUNNING;
        }
    }
    stopSsdp();
    Guard nwIf(m_ifLock);
    int i = find_NoLock(name);
    if (i < 0) {
        return UPNP_CP_ERR_NO_INTERFACE;
    }
    m_nwIfs.slots[i].disabled = 1;
    // After the last interface is disabled SSDP stays stopped, and that is success. Otherwise it
    // starts again on those that remain.
    if (enabledCount_NoLock() == 0) {
        return 0;
    }
    int rc = startSsdp();
    if (rc != 0) {
        disableAll_NoLock();
    }
    return rc;
}

int upnpCpStateManager::EnableAll()
{
    Guard nwIf(m_ifLock);
    if (m_nwIfs.count == 0) {
        return UPNP_ERR_INVALID;
    }
    for (int i = 0; i < m_nwIfs.count; ++i) {
        m_nwIfs.slots[i].disabled = 0;
    }
    return startSsdp();
}

int upnpCpStateManager::DisableAll()
{
    {
        Guard nwIf(m_ifLock);
        if (m_nwIfs.count == 0) {
            return UPNP_ERR_INVALID;
        }
    }
    // Called between the two guarded blocks so that the interface lock is not held while the
    // listener is joined.
    stopSsdp();
    Guard nwIf(m_ifLock);
    disableAll_NoLock();
    return 0;
}

int upnpCpStateManager::GetNwIfCount()
{
    ReadGuard nwIf(m_ifLock);
    return m_nwIfs.count;
}

char* upnpCpStateManager::GetNwIfName(int i)
{
    ReadGuard nwIf(m_ifLock);
    if (i < 0 || i >= m_nwIfs.count || m_nwIfs.slots[i].disabled != 0) {
        return nullptr;
    }
    // A copy, because the slot may change as soon as the lock is released.
    return UpnpMmUtilCreateCopyString(m_nwIfs.slots[i].name);
}

int upnpCpStateManager::GetAddresses(UpnpAddress** list, unsigned* count, bool withPorts)
{
    ReadGuard nwIf(m_ifLock);
    return getAddresses_NoLock(list, count, withPorts);
}

int upnpCpStateManager::getAddresses_NoLock(UpnpAddress** list, unsigned* count, bool withPorts)
{
    if (list == nullptr || count == nullptr) {
        return UPNP_ERR_INVALID;
    }
    *list = nullptr;
    *count = 0;
    int n = m_nwIfs.count;
    // At least one element is allocated, so success yields a non-null array even when count is 0.
    UpnpAddress* addresses = new (std::nothrow) UpnpAddress[n > 0 ? n : 1];
    if (addresses == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    unsigned filled = 0;
    for (int i = 0; i < n; ++i) {
        const NwIf& slot = m_nwIfs.slots[i];
        // The result is packed, so filled can lag behind i: event ports 0, -1 and 8080 give two
        // entries with ports, but three without.
        if (slot.disabled != 0 || (withPorts && slot.eventPort < 0)) {
            continue;
        }
        char ip[VASK_NWIF_IP_SIZE];
        if (VaskNwifGetIpAddressIF(slot.name, ip) != 0) {
            // One interface without an address fails the whole call. Only the first filled entries
            // own a string, so just those are freed.
            FreeAddresses(addresses, filled);
            return UPNP_CP_ERR_SSDP;
        }
        char* copy = UpnpMmUtilCreateCopyString(ip);
        if (copy == nullptr) {
            FreeAddresses(addresses, filled);
            return VASK_ERR_NO_MEMORY;
        }
        addresses[filled].ipAddress = copy;
        addresses[filled].port = withPorts ? slot.eventPort : -1;
        ++filled;
    }
    *list = addresses;
    *count = filled;
    return 0;
}

void upnpCpStateManager::FreeAddresses(UpnpAddress* list, unsigned count)
{
    if (list == nullptr) {
        return;
    }
    for (unsigned i = 0; i < count; ++i) {
        // Each address is a copy made by getAddresses_NoLock. The const_cast only undoes the const
        // of the field so that the copy can be deleted.
        delete[] const_cast<char*>(list[i].ipAddress);
    }
    delete[] list;
}

int upnpCpStateManager::SetEventPortIF(int port, const char* name)
{
    Guard nwIf(m_ifLock);
    int i = find_NoLock(name);
    if (i < 0) {
        return UPNP_CP_ERR_NO_INTERFACE;
    }
    // SSDP is not restarted, because it is started without ports. The new value shows up in the
    // next GetAddresses with ports.
    m_nwIfs.slots[i].eventPort = port;
    return 0;
}

int upnpCpStateManager::GetEventPortIF(const char* name, int* error)
{
    ReadGuard nwIf(m_ifLock);
    int i = find_NoLock(name);
    if (error != nullptr) {
        *error = i < 0 ? UPNP_CP_ERR_NO_INTERFACE : 0;
    }
    // 0 is also a valid stored port, so only error tells an unlisted interface from one that uses
    // the default.
    return i < 0 ? 0 : m_nwIfs.slots[i].eventPort;
}

namespace
{
int replaceValue(VaskString& stored, const char* value)
{
    VaskString copy(value);
    // A null copy is a failure only when there was something to copy; a null value clears the
    // stored one. On failure the stored value stays as it was.
    if (value != nullptr && copy.IsNull()) {
        return VASK_ERR_NO_MEMORY;
    }
    stored.Swap(copy);
    return 0;
}
} // namespace

int upnpCpStateManager::SetXAvPhysicalUnitInfo(const char* value)
{
    // Holding the SSDP lock over both the check and the swap keeps startSsdp from handing out a
    // pointer to a string that is being replaced.
    Guard ssdp(m_ssdpLock);
    if (m_ssdpStarted.load()) {
        return UPNP_CP_ERR_RUNNING;
    }
    return replaceValue(m_physicalUnitInfo, value);
}

int upnpCpStateManager::GetXAvPhysicalUnitInfo(VaskString& value)
{
    // A control point may ask for this from its state handler, on the thread that already holds
    // the SSDP lock.
    ReadGuard ssdp(m_ssdpLock);
    value = m_physicalUnitInfo;
    return 0;
}

int upnpCpStateManager::SetXAvClientInfo(const char* value)
{
    Guard ssdp(m_ssdpLock);
    if (m_ssdpStarted.load()) {
        return UPNP_CP_ERR_RUNNING;
    }
    return replaceValue(m_clientInfo, value);
}

int upnpCpStateManager::GetXAvClientInfo(VaskString& value)
{
    ReadGuard ssdp(m_ssdpLock);
    value = m_clientInfo;
    return 0;
}

bool upnpCpStateManager::IsInitialized()
{
    return m_ssdpStarted.load();
}

int upnpCpStateManager::SetCallbackPath(const char* path)
{
    // "cp1" is stored as "cp1/Callback". On either error below, the previous path stays in place.
    VaskString joined = VaskString(path) + "/Callback";
    if (path == nullptr) {
        return UPNP_ERR_INVALID;
    }
    if (joined.IsNull()) {
        return VASK_ERR_NO_MEMORY;
    }
    m_callbackPath.Swap(joined);
    return 0;
}

int upnpCpStateManager::HandleNotifyAdvertisement(UpnpCpSsdpInfo* info, void* userData)
{
    // Detach takes the same lock, so it waits for this loop to end and cannot shift the array
    // during a delivery.
    Guard cps(m_cpLock);
    for (int i = 0; i < m_cpCount; ++i) {
        m_cps[i]->HandleNotifyAdvertisement(info, userData);
    }
    return 0;
}
