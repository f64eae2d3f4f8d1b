// upnpCpDiscoveryPool: the message handlers and the byebye and expiry rules. Every handler
// drops what cannot concern the pool, does its read-modify-write under the pool lock,
// releases it, and only then calls the notify callback, which may read the pool again.
#include "upnpCpDiscoveryPool.h"

#include <string.h>

#include <new>

#include "UpnpCpSsdpInfo.h"
#include "UpnpCpStatus.h"
#include "upnpCpSerializer.h"
#include "upnpSsdpControlPoint.h"

upnpCpDiscoveryPool* upnpCpDiscoveryPool::m_pInstance = nullptr;
void* upnpCpDiscoveryPool::m_pUserData = nullptr;

namespace
{
// A UDN the pool can hold: present and at most 68 characters.
bool fitsUdn(const char* udn)
{
    // The scan stops at 69, so 68 characters pass and anything longer fails. A longer UDN would be
    // stored cut to 68 and never equal its full text in IsEqual, so each alive would add another
    // record for the same device.
    return udn != nullptr && strnlen(udn, upnpCpDiscovery::UDN_SIZE) < upnpCpDiscovery::UDN_SIZE;
}

// Holds the pool lock for one scope, early returns included. The semaphore is not recursive, so
// code under a guard must keep to the _NoLock operations; calling ExpireAll or MarkAsNew there
// would block forever.
class PoolGuard
{
  public:
    explicit PoolGuard(upnpCpDiscoveryPool* pool) : m_pool(pool) { m_pool->Lock(); }
    ~PoolGuard() { m_pool->Unlock(); }
    PoolGuard(const PoolGuard&) = delete;
    PoolGuard& operator=(const PoolGuard&) = delete;

  private:
    upnpCpDiscoveryPool* m_pool;
};
} // namespace

upnpCpDiscoveryPool::upnpCpDiscoveryPool()
    : m_setup(SETUP_MADE), m_started(false), m_callback(nullptr), m_name(VaskString::NONE)
{
    // A failed semaphore does not make the construction fail: GetInstance still returns the
    // object, and Init is what reports the failure with 7005.
    if (PplSemInit(&m_lock, 1) != PPL_STATUS_OK) {
        m_setup = SETUP_FAILED;
    }
}

upnpCpDiscoveryPool::~upnpCpDiscoveryPool()
{
    // Finish takes the lock, so it has to run before the semaphore is destroyed.
    if (m_setup == SETUP_READY) {
        Finish();
    }
    if (m_setup != SETUP_FAILED) {
        PplSemDestroy(&m_lock);
    }
}

upnpCpDiscoveryPool* upnpCpDiscoveryPool::GetInstance()
{
    if (m_pInstance == nullptr) {
        m_pInstance = new (std::nothrow) upnpCpDiscoveryPool();
    }
    return m_pInstance;
}

void upnpCpDiscoveryPool::Destroy()
{
    delete m_pInstance;
    m_pInstance = nullptr;
}

int upnpCpDiscoveryPool::AdvertiseHandler(UpnpCpSsdpInfo* info, void* userData)
{
    upnpCpDiscoveryPool* pool = GetInstance();
    if (pool != nullptr) {
        pool->AdvertiseHandlerForInstance(info, userData);
    }
    return 0;
}

int upnpCpDiscoveryPool::AdvertiseHandlerForInstance(UpnpCpSsdpInfo* info, void* userData)
{
    // This early test without the lock only saves work. Stop can still come between it and the
    // handler, so each handler tests m_started again once it holds the lock.
    if (info == nullptr || !m_started.load()) {
        return 0;
    }
    switch (info->GetNotificationType()) {
    case UpnpCpSsdpInfo::NOTIFICATION_ALIVE:
        aliveNotify(info, userData);
        break;
    case UpnpCpSsdpInfo::NOTIFICATION_BYEBYE:
        byebyeNotify(info, userData);
        break;
    case UpnpCpSsdpInfo::NOTIFICATION_SEARCH_RESPONSE:
        searchResponse(info, userData);
        break;
    default:
        break;
    }
    return 0;
}

int upnpCpDiscoveryPool::RegisterNotifyCallback(NotifyCallback callback, const char* name, void* userData)
{
    m_callback.store(callback);
    m_name = name;
    m_pUserData = userData;
    return 0;
}

int upnpCpDiscoveryPool::Init()
{
    if (m_setup == SETUP_FAILED) {
        return UPNP_ERR_NOT_INITIALISED;
    }
    // Initialising empties the table, so records read by Restore survive only when Init ran before
    // it. It does not start the pool; Start sets that flag separately.
    PoolGuard guard(this);
    m_name = VaskString::NONE;
    for (upnpCpDiscovery& record : m_records) {
        record.Clear();
    }
    m_setup = SETUP_READY;
    return 0;
}

void upnpCpDiscoveryPool::Finish()
{
    if (m_setup == SETUP_FAILED) {
        return;
    }
    PoolGuard guard(this);
    m_setup = SETUP_MADE;
    for (upnpCpDiscovery& record : m_records) {
        record.Clear();
    }
    m_name = VaskString::NONE;
}

bool upnpCpDiscoveryPool::IsInitialized() const
{
    return m_setup == SETUP_READY && m_started.load();
}

// Without its semaphore the pool never starts, so nothing it guards is ever shared.
void upnpCpDiscoveryPool::Lock()
{
    if (m_setup != SETUP_FAILED) {
        PplSemWait(&m_lock); // retries when interrupted
    }
}

void upnpCpDiscoveryPool::Unlock()
{
    if (m_setup != SETUP_FAILED) {
        PplSemSignal(&m_lock);
    }
}

int upnpCpDiscoveryPool::TryLock()
{
    if (m_setup == SETUP_FAILED) {
        return UPNP_ERR_INVALID;
    }
    return PplSemPoll(&m_lock) == PPL_STATUS_OK ? 0 : UPNP_ERR_INVALID;
}

void upnpCpDiscoveryPool::Start()
{
    if (m_setup == SETUP_FAILED) {
        return;
    }
    PoolGuard guard(this);
    m_started.store(true);
}

void upnpCpDiscoveryPool::Stop()
{
    if (m_setup == SETUP_FAILED) {
        return;
    }
    // Taking the lock waits for a handler that is changing records. Once Stop returns, no message
    // handler changes a record until the next Start, because each one tests the flag under this
    // lock.
    PoolGuard guard(this);
    m_started.store(false);
}

bool upnpCpDiscoveryPool::Find_NoLock(const char* udn, int* index, upnpCpDiscovery* copy)
{
    // Free slots never match, because IsEqual refuses them. When nothing matches, index and copy
    // keep their old values.
    for (int i = 0; i < POOL_SIZE; ++i) {
        if (m_records[i].IsEqual(udn)) {
            if (index != nullptr) {
                *index = i;
            }
            if (copy != nullptr) {
                *copy = m_records[i];
            }
            return true;
        }
    }
    return false;
}

// A free slot is copied out as well and gives true; the caller has to look at the status of the
// copy, or ask IsValid_NoLock.
bool upnpCpDiscoveryPool::Get_NoLock(int i, upnpCpDiscovery* out)
{
    if (i < 0 || i >= POOL_SIZE || out == nullptr) {
        return false;
    }
    *out = m_records[i];
    return true;
}

bool upnpCpDiscoveryPool::Set_NoLock(int i, upnpCpDiscovery* in)
{
    if (i < 0 || i >= POOL_SIZE || in == nullptr) {
        return false;
    }
    // The whole record is replaced, status and clock included, so storing a free record empties
    // the slot. Nothing checks whether another slot holds the same UDN.
    m_records[i] = *in;
    return true;
}

// The UDN is not looked up here. Callers use Find_NoLock first, or one device would take two
// slots.
bool upnpCpDiscoveryPool::Add_NoLock(upnpCpDiscovery* record, int* index)
{
    if (record == nullptr) {
        return false;
    }
    for (int i = 0; i < POOL_SIZE; ++i) {
        if (m_records[i].GetStatus() == upnpCpDiscovery::FREE) {
            m_records[i] = *record;
            if (index != nullptr) {
                *index = i;
            }
            return true;
        }
    }
    return false;
}

bool upnpCpDiscoveryPool::addAnnounced_NoLock(upnpCpDiscovery* record, int* index)
{
    if (Add_NoLock(record, index)) {
        return true;
    }
    // Full: a gone record, else one whose max-age has passed, makes room. Without this the
    // pool stays full for good once it is filled (by forged announcements, say), since gone
    // records are freed only by an expiry pass. Claimed records are being fetched: kept.
    int chosen = -1;
    // This pass covers the whole table before expiry is considered, so a gone record in slot 100
    // is chosen ahead of an expired one in slot 3.
    for (int i = 0; i < POOL_SIZE && chosen < 0; ++i) {
        if (m_records[i].GetStatus() == upnpCpDiscovery::GONE) {
            chosen = i;
        }
    }
    for (int i = 0; i < POOL_SIZE && chosen < 0; ++i) {
        upnpCpDiscovery::deviceStatus status = m_records[i].GetStatus();
        // An unset or zero max-age also gives 0 left, so such a record can be replaced at once. A
        // known record chosen here is overwritten without becoming gone first.
        if (status != upnpCpDiscovery::CLAIMED && status != upnpCpDiscovery::FREE &&
            m_records[i].GetExpire() == 0) {
            chosen = i;
        }
    }
    if (chosen < 0) {
        return false;
    }
    m_records[chosen] = *record;
    if (index != nullptr) {
        *index = chosen;
    }
    return true;
}

bool upnpCpDiscoveryPool::IsValid_NoLock(int i)
{
    return i >= 0 && i < POOL_SIZE && m_records[i].GetStatus() != upnpCpDiscovery::FREE;
}

upnpCpDiscovery::deviceStatus upnpCpDiscoveryPool::GetStatus_NoLock(int i)
{
    if (i < 0 || i >= POOL_SIZE) {
        return upnpCpDiscovery::FREE;
    }
    return m_records[i].GetStatus();
}

int upnpCpDiscoveryPool::SetStatus_NoLock(int i, upnpCpDiscovery::deviceStatus status)
{
    if (i >= 0 && i < POOL_SIZE) {
        m_records[i].SetStatus(status);
    }
    // The index comes back even when it was out of range and nothing was set, so the result does
    // not tell whether the status changed.
    return i;
}

void upnpCpDiscoveryPool::byebye_NoLock(upnpCpDiscovery* record)
{
    // A device that a control point has already taken stays in the table as gone, which lets a
    // later alive at the same location turn it into back. A new one was taken by nobody, so its
    // slot is freed at once.
    switch (record->GetStatus()) {
    case upnpCpDiscovery::KNOWN:
    case upnpCpDiscovery::BACK:
        record->SetStatus(upnpCpDiscovery::GONE);
        break;
    case upnpCpDiscovery::NEW:
        record->Clear();
        break;
    default: // gone, free and claimed stay
        break;
    }
}

void upnpCpDiscoveryPool::Expire_NoLock(upnpCpDiscovery* record)
{
    if (record == nullptr) {
        return;
    }
    switch (record->GetStatus()) {
    case upnpCpDiscovery::FREE:
        return;
    // Removal takes two passes: a known record whose time is up becomes gone in one, and the next
    // frees it. A gone record is freed whatever time it has left, unless an alive revived it in
    // between.
    case upnpCpDiscovery::GONE:
        record->Clear();
        return;
    default:
        break;
    }
    if (record->GetExpire() != 0) {
        return;
    }
    // A claimed record gets this far when its time is up, but byebye_NoLock leaves it alone, so
    // the running fetch keeps its slot.
    byebye_NoLock(record);
}

void upnpCpDiscoveryPool::ExpireAll()
{
    PoolGuard guard(this);
    if (!m_started.load()) {
        return;
    }
    for (upnpCpDiscovery& record : m_records) {
        Expire_NoLock(&record);
    }
}

int upnpCpDiscoveryPool::MarkAsNew(const char*)
{
    PoolGuard guard(this);
    if (!m_started.load()) {
        return UPNP_ERR_NOT_INITIALISED;
    }
    for (upnpCpDiscovery& record : m_records) {
        switch (record.GetStatus()) {
        case upnpCpDiscovery::KNOWN:
        case upnpCpDiscovery::BACK:
        case upnpCpDiscovery::CLAIMED:
            // Only the status changes and the max-age clock runs on, so a record already out of
            // time is freed by the next expiry pass instead of waiting as new.
            record.SetStatus(upnpCpDiscovery::NEW);
            break;
        case upnpCpDiscovery::GONE:
            record.Clear();
            break;
        default:
            break;
        }
    }
    return 0;
}

int upnpCpDiscoveryPool::Refresh(int mx, const char* target, void* userData, const UpnpGenericCP*)
{
    // ExpireAll takes and releases the lock itself, and the search below must also start without
    // it: responses can be handled on the searching thread, where searchResponse takes the same
    // non-recursive lock. The expiry pass happens even when a negative mx is then refused.
    ExpireAll();
    if (!IsInitialized()) {
        return UPNP_ERR_NOT_INITIALISED;
    }
    if (mx < 0) {
        return UPNP_CP_ERR_REFRESH_MX;
    }
    return UpnpSsdpSearch(target != nullptr ? target : "upnp:rootdevice", mx, userData);
}

int upnpCpDiscoveryPool::CancelRefresh(const UpnpGenericCP*)
{
    return UpnpSsdpSearchCancel();
}

void upnpCpDiscoveryPool::notify(UpnpCpSsdpInfo* info, void* userData)
{
    // The pointer is loaded once, so the one tested is the one called even if another callback is
    // registered meanwhile.
    NotifyCallback callback = m_callback.load();
    if (callback != nullptr) {
        callback(info, m_pUserData, userData);
    }
}

int upnpCpDiscoveryPool::aliveNotify(UpnpCpSsdpInfo* info, void* userData)
{
    const char* location = info->GetLocation();
    // A message lacking any of these is dropped entirely: the table stays as it is and the
    // callback is not called.
    if (info->GetDeviceType() == nullptr || !fitsUdn(info->GetUDN()) || location == nullptr) {
        return 0;
    }
    {
        PoolGuard guard(this);
        if (!m_started.load()) {
            return UPNP_ERR_NOT_INITIALISED;
        }
        int i = 0;
        upnpCpDiscovery* record = nullptr;
        if (Find_NoLock(info->GetUDN(), &i, nullptr)) {
            // The pointer into the table is good only while the guard is held, since another
            // thread could reuse the slot afterwards.
            record = &m_records[i];
        }
        if (record == nullptr) {
            upnpCpDiscovery added;
            if (added.SetInfo(info) == 0) {
                addAnnounced_NoLock(&added, nullptr); // a full table without stale slots drops it
            }
        } else {
            // searchResponse accepts a message without a device type and stores it empty; the
            // first alive for that device fills it in.
            if (record->GetDeviceType()[0] == '\0') {
                record->SetDeviceType(info->GetDeviceType());
            }
            // The stored location is cut to 1023 characters, so only that many are compared. A
            // longer URL would otherwise differ from its own stored copy and look like a move on
            // each alive.
            bool sameLocation =
                strncmp(record->GetLocation(), location, upnpCpDiscovery::LOCATION_SIZE - 1) == 0;
            upnpCpDiscovery::deviceStatus status = record->GetStatus();
            if (sameLocation) {
                // For new, known, back and claimed this restart is the only effect, so a known
                // device is not offered again merely because it repeats its announcement.
                record->SetExpire(info->GetExpireTime());
                if (status == upnpCpDiscovery::GONE) {
                    record->SetStatus(upnpCpDiscovery::BACK);
                }
            } else if (status == upnpCpDiscovery::KNOWN || status == upnpCpDiscovery::GONE ||
                       status == upnpCpDiscovery::BACK) {
                byebye_NoLock(record);
                // Freeing the old slot first guarantees room for the moved device, though the
                // first free slot may be another: a record in slot 5 moves to slot 2 if that is
                // free. An index kept from an earlier lookup may therefore no longer belong to
                // this device.
                record->Clear();
                upnpCpDiscovery moved;
                int slot = 0;
                if (moved.SetInfo(info) == 0 && addAnnounced_NoLock(&moved, &slot)) {
                    // SetInfo left the stored copy as new, so back has to be set afterwards, on
                    // the table's own record.
                    m_records[slot].SetStatus(upnpCpDiscovery::BACK);
                }
            } else if (status == upnpCpDiscovery::NEW) {
                // Left out until its next alive adds it as new.
                byebye_NoLock(record);
            }
            // claimed: a control point is fetching it; keep it as it is
        }
    }
    // The callback runs after the guard's scope, and also for a device that found no room in the
    // table.
    notify(info, userData);
    return 0;
}

int upnpCpDiscoveryPool::byebyeNotify(UpnpCpSsdpInfo* info, void* userData)
{
    // No location is asked for, because a byebye is matched by its UDN alone.
    if (info->GetDeviceType() == nullptr || !fitsUdn(info->GetUDN())) {
        return 0;
    }
    {
        PoolGuard guard(this);
        if (!m_started.load()) {
            return UPNP_ERR_NOT_INITIALISED;
        }
        int i = 0;
        if (Find_NoLock(info->GetUDN(), &i, nullptr)) {
            byebye_NoLock(&m_records[i]);
        }
    }
    // A byebye for a device the pool does not hold is passed on too.
    notify(info, userData);
    return 0;
}

int upnpCpDiscoveryPool::searchResponse(UpnpCpSsdpInfo* info, void* userData)
{
    // Unlike the alive and byebye handlers, this one does not require a device type.
    if (!fitsUdn(info->GetUDN())) {
        return 0;
    }
    {
        PoolGuard guard(this);
        if (!m_started.load()) {
            return UPNP_ERR_NOT_INITIALISED;
        }
        int i = 0;
        if (Find_NoLock(info->GetUDN(), &i, nullptr)) {
            // The old record goes whatever its status, claimed included, so the device returns as
            // new with a fresh clock. Clearing it first also keeps one record per UDN, as adding
            // does not look for duplicates.
            m_records[i].Clear();
        }
        upnpCpDiscovery found;
        if (found.SetInfo(info) == 0) {
            addAnnounced_NoLock(&found, nullptr);
        }
    }
    notify(info, userData);
    return 0;
}

void upnpCpDiscoveryPool::Serialize(upnpCpSerializer& out)
{
    PoolGuard guard(this);
    // No count is written: all 128 slots go out, free ones as a bare flag, and Restore reads the
    // same number. A record from slot 7 thus comes back in slot 7.
    for (const upnpCpDiscovery& record : m_records) {
        record.Serialize(out);
    }
}

int upnpCpDiscoveryPool::Restore(upnpCpSerializer& in)
{
    PoolGuard guard(this);
    for (upnpCpDiscovery& record : m_records) {
        // The record changes only when its whole slot was read.
        int rc = record.Restore(in);
        if (rc != 0) {
            return rc;
        }
    }
    return 0;
}
