// upnpCpSsdp: the control point's operations on the discovery pool.
#include "upnpCpSsdp.h"

#include <ctype.h>
#include <string.h>

#include "UpnpCpDeviceFactory.h"
#include "UpnpCpGenericDevice.h"
#include "UpnpCpStatus.h"
#include "VaskStatus.h"
#include "upnpCpDaemonPath.h"
#include "upnpCpDiscoveryPool.h"
#include "upnpCpSerializer.h"

namespace
{
// Turns a pooled UDN into a device tree and answers questions about the records in the discovery
// pool. CreateDevice copies the record under the pool lock, fetches the description unlocked,
// locks again to register the described devices and choose one, then builds the tree unlocked and
// lets markKnown settle the record. CreateNewDevice drives it by claiming new records one after
// another. The pool can change in each unlocked gap, so records are looked up by UDN again after
// the lock is retaken. A slot is freed by writing a default-constructed record over it.
const unsigned int kMacBufferSize = UpnpCpGenericDevice::MAC_MAX + 1;

// Holds the pool lock for a scope, so that early returns release it too. The pointer is used
// unchecked: callers rule out a null m_pool first.
class PoolLock
{
  public:
    explicit PoolLock(upnpCpDiscoveryPool* pool) : m_pool(pool) { m_pool->Lock(); }
    ~PoolLock() { m_pool->Unlock(); }
    PoolLock(const PoolLock&) = delete;
    PoolLock& operator=(const PoolLock&) = delete;

  private:
    upnpCpDiscoveryPool* m_pool;
};
} // namespace

// m_pool stays null when the path is not the running daemon's, and the other methods test for that
// null. A null daemonPath is compared as "daemon".
upnpCpSsdp::upnpCpSsdp(const char* daemonPath) : m_pool(nullptr), m_path(daemonPath)
{
    if (upnpCpDaemonPath::IsEqual(daemonPath != nullptr ? daemonPath : "daemon")) {
        m_pool = upnpCpDiscoveryPool::GetInstance();
    }
}

bool upnpCpSsdp::IsInitialized() const
{
    return m_pool != nullptr && m_pool->IsInitialized();
}

// With claimedOnly the result can be another device of the same description than udn: the first
// claimed one that passes typeFilter. Without it, the record must match udn, and typeFilter and
// version play no part.
UpnpCpGenericDevice* upnpCpSsdp::CreateDevice(const char* udn, const UpnpCpDeviceFactory* factory,
                                              const char* typeFilter, int version, bool claimedOnly,
                                              int* error)
{
    int ignored = 0;
    if (error == nullptr) {
        error = &ignored;
    }
    if (m_pool == nullptr) {
        *error = UPNP_ERR_NOT_INITIALISED;
        return nullptr;
    }
    if (factory == nullptr) {
        *error = VASK_ERR_NO_MEMORY;
        return nullptr;
    }
    if (udn == nullptr) {
        *error = UPNP_CP_ERR_NO_DEVICE;
        return nullptr;
    }
    // The fetch works from this copy, because the pool's own record may change once the lock is
    // released.
    upnpCpDiscovery record;
    {
        PoolLock guard(m_pool);
        if (!m_pool->IsInitialized()) {
            *error = UPNP_ERR_NOT_INITIALISED;
            return nullptr;
        }
        if (!m_pool->Find_NoLock(udn, nullptr, &record)) {
            *error = UPNP_CP_ERR_NO_DEVICE;
            return nullptr;
        }
    }
    int fetchError = 0;
    upnpCpDeviceInfo* info = factory->GetDescription(record, &fetchError);
    if (info == nullptr || info->discovery == nullptr) {
        // The record is freed, so the device comes back as new with its next announcement.
        PoolLock guard(m_pool);
        int slot = 0;
        // The pool may have been shut down during the fetch, so its slots are touched only after a
        // second check.
        if (!m_pool->IsInitialized()) {
            *error = UPNP_ERR_NOT_INITIALISED;
        } else {
            if (m_pool->Find_NoLock(udn, &slot, nullptr)) {
                upnpCpDiscovery freed;
                m_pool->Set_NoLock(slot, &freed);
            }
            *error = info == nullptr ? fetchError : UPNP_CP_ERR_DESCRIPTION;
        }
        factory->GetDescriptionFree(info);
        return nullptr;
    }
    int chosen = -1;
    upnpCpDiscovery chosenRecord;
    {
        PoolLock guard(m_pool);
        if (!m_pool->IsInitialized()) {
            *error = UPNP_ERR_NOT_INITIALISED;
        } else {
            chosen = chooseRecord_NoLock(udn, info, typeFilter, version, claimedOnly, &chosenRecord, error);
        }
    }
    // The tree is built without the pool lock: its services read the state manager, whose
    // SSDP lock is held while SSDP stops and takes the pool lock.
    UpnpCpGenericDevice* device = nullptr;
    if (chosen >= 0) {
        // The index is the chosen device's position in info->devices, stored by
        // addAllDiscoveries_NoLock, or 0 when the description has no device list.
        device = factory->CreateDevice(info, static_cast<int>(chosenRecord.GetIndex()));
        *error = device != nullptr ? 0 : VASK_ERR_NO_MEMORY;
    }
    if (device != nullptr) {
        // The record becomes known only once a tree exists for it.
        markKnown(chosenRecord);
        // The extra byte in kMacBufferSize leaves room for the terminator after MAC_MAX
        // characters.
        char mac[kMacBufferSize];
        factory->GetMacAddress(device->m_host, mac, sizeof(mac));
        device->SetMacAddress(mac);
    }
    // Reached with or without a device. The description has to live until here, since the factory
    // builds the tree from it.
    factory->GetDescriptionFree(info);
    return device;
}

// Gives the described devices a record each and returns how many slots it collected. That can be
// fewer than info->count, as entries without a UDN, with a failing SetInfo or without room in the
// pool are left out. The caller supplies slots with room for POOL_SIZE entries.
int upnpCpSsdp::addAllDiscoveries_NoLock(int rootSlot, upnpCpDeviceInfo* info, int* slots)
{
    upnpCpDiscovery root;
    if (!m_pool->Get_NoLock(rootSlot, &root)) {
        return 0;
    }
    int secondsLeft = root.GetExpire();
    // Without a device list the fetched record stands for the only device, at index 0.
    if (info->count <= 0 || info->devices == nullptr) {
        root.SetIndex(0);
        m_pool->Set_NoLock(rootSlot, &root);
        slots[0] = rootSlot;
        return 1;
    }
    int collected = 0;
    for (int i = 0; i < info->count && i < UPNP_DESC_DEVICE_SLOTS; ++i) {
        const UpnpDescDevice* desc = info->devices[i].device;
        if (desc == nullptr || desc->UDN == nullptr || desc->UDN[0] == '\0') {
            continue;
        }
        int slot = 0;
        upnpCpDiscovery record;
        if (m_pool->Find_NoLock(desc->UDN, &slot, &record)) {
            // The index counts skipped entries as well. If devices[1] has no UDN, devices[2] still
            // gets index 2 and not 1, so that it keeps pointing at the right entry.
            record.SetIndex(static_cast<unsigned int>(i));
            // A type that the record already carries wins; the description only fills an empty
            // one. The type filter in chooseRecord_NoLock depends on this step.
            if (record.GetDeviceType()[0] == '\0') {
                record.SetDeviceType(desc->deviceType);
            }
            m_pool->Set_NoLock(slot, &record);
        } else {
            // An embedded device that the pool has not seen shares the root's location and gets
            // the root's expiry value.
            if (record.SetInfo(desc->UDN, desc->deviceType, nullptr, root.GetLocation(), secondsLeft,
                               nullptr) != 0) {
                continue;
            }
            record.SetIndex(static_cast<unsigned int>(i));
            // A full pool skips only the devices that do not fit.
            if (!m_pool->Add_NoLock(&record, &slot)) {
                continue;
            }
        }
        if (collected < upnpCpDiscoveryPool::POOL_SIZE) {
            slots[collected++] = slot;
        }
    }
    return collected;
}

int upnpCpSsdp::chooseRecord_NoLock(const char* udn, upnpCpDeviceInfo* info, const char* typeFilter,
                                    int version, bool claimedOnly, upnpCpDiscovery* chosenRecord, int* error)
{
    int rootSlot = 0;
    upnpCpDiscovery root;
    // The description was fetched without the lock, so the record it belongs to may be gone by
    // now.
    if (!m_pool->Find_NoLock(info->discovery->GetUDN(), &rootSlot, &root)) {
        *error = UPNP_CP_ERR_NO_DEVICE;
        return -1;
    }
    // A description that does not list the record's device is not that device's: nothing
    // of it is registered.
    bool listed = info->count <= 0 || info->devices == nullptr;
    // The loop is skipped when there is no device list, because listed is then already true.
    for (int i = 0; !listed && i < info->count && i < UPNP_DESC_DEVICE_SLOTS; ++i) {
        const UpnpDescDevice* desc = info->devices[i].device;
        listed = desc != nullptr && desc->UDN != nullptr && root.IsEqual(desc->UDN);
    }
    int slots[upnpCpDiscoveryPool::POOL_SIZE];
    int count = listed ? addAllDiscoveries_NoLock(rootSlot, info, slots) : 0;
    int chosen = -1;
    upnpCpDiscovery record;
    // The loop stops at the first match, which leaves that match's copy in record for the caller.
    for (int k = 0; k < count && chosen < 0; ++k) {
        if (!m_pool->Get_NoLock(slots[k], &record)) {
            continue;
        }
        if (claimedOnly) {
            // A claimed record whose type was empty when getNewDeviceUDN took it is tested against
            // the filter here, now that the description has supplied the type.
            if (record.GetStatus() == upnpCpDiscovery::CLAIMED &&
                (typeFilter == nullptr || IsDeviceTypeValid(record.GetDeviceType(), typeFilter, version))) {
                chosen = slots[k];
            }
        } else if (record.IsEqual(udn)) {
            chosen = slots[k];
        }
    }
    if (chosen < 0) {
        // Nothing else is touched; a record this call claimed is freed, as after a failed
        // fetch, so it returns with its next announcement.
        int slot = 0;
        upnpCpDiscovery mine;
        // Only a record that is still claimed is freed. One whose status has changed since, or a
        // call without claimedOnly, leaves the slot as it is.
        if (claimedOnly && m_pool->Find_NoLock(udn, &slot, &mine) &&
            mine.GetStatus() == upnpCpDiscovery::CLAIMED) {
            upnpCpDiscovery freed;
            m_pool->Set_NoLock(slot, &freed);
        }
        *error = UPNP_CP_ERR_NO_DEVICE;
        return -1;
    }
    *chosenRecord = record;
    *error = 0;
    return chosen;
}

void upnpCpSsdp::markKnown(const upnpCpDiscovery& chosen)
{
    // A message that changed the record while the tree was built (a byebye, a new location)
    // stands: only the record as it was chosen becomes known.
    PoolLock guard(m_pool);
    int slot = 0;
    upnpCpDiscovery current;
    // The slot is looked up again by UDN, since it may hold another record by now. If the record
    // was chosen as CLAIMED and has since become GONE, the statuses differ and GONE stays.
    if (m_pool->Find_NoLock(chosen.GetUDN(), &slot, &current) && current.GetStatus() == chosen.GetStatus()) {
        m_pool->SetStatus_NoLock(slot, upnpCpDiscovery::KNOWN);
    }
}

UpnpCpGenericDevice* upnpCpSsdp::CreateNewDevice(const char* typeFilter, int version,
                                                 const UpnpCpDeviceFactory* factory)
{
    // Expiry runs first, so that the search below sees up-to-date statuses.
    if (IsInitialized()) {
        m_pool->ExpireAll();
    }
    char udn[upnpCpDiscovery::UDN_SIZE];
    // A record that fails is no longer NEW, because getNewDeviceUDN claimed it. The next turn
    // therefore moves on to another record, and the loop ends when no new one fits.
    while (getNewDeviceUDN(typeFilter, version, udn, sizeof(udn)) == 0) {
        int error = 0;
        UpnpCpGenericDevice* device = CreateDevice(udn, factory, typeFilter, version, true, &error);
        if (device != nullptr) {
            return device;
        }
    }
    return nullptr;
}

int upnpCpSsdp::getNewDeviceUDN(const char* typeFilter, int version, char* buffer, unsigned int length)
{
    if (m_pool == nullptr) {
        return UPNP_ERR_NOT_INITIALISED;
    }
    if (buffer == nullptr || length == 0) {
        return VASK_ERR_INVALID;
    }
    // Finding the record and claiming it happen under one lock, so two callers cannot be given the
    // same new record.
    PoolLock guard(m_pool);
    if (!m_pool->IsInitialized()) {
        return UPNP_ERR_NOT_INITIALISED;
    }
    upnpCpDiscovery record;
    for (int i = 0; i < upnpCpDiscoveryPool::POOL_SIZE; ++i) {
        if (!m_pool->Get_NoLock(i, &record) || record.GetStatus() != upnpCpDiscovery::NEW) {
            continue;
        }
        // An empty type passes the filter here, because it can only be judged once the description
        // is fetched. A type that does not fit leaves the record NEW for other callers.
        if (typeFilter != nullptr && record.GetDeviceType()[0] != '\0' &&
            !IsDeviceTypeValid(record.GetDeviceType(), typeFilter, version)) {
            continue;
        }
        // A UDN of 10 characters with length 8 is cut to 7, and buffer[7] takes the terminator.
        size_t kept = strlen(record.GetUDN());
        if (kept > length - 1) {
            kept = length - 1;
        }
        memcpy(buffer, record.GetUDN(), kept);
        buffer[kept] = '\0';
        m_pool->SetStatus_NoLock(i, upnpCpDiscovery::CLAIMED);
        return 0;
    }
    return VASK_ERR_FAILURE;
}

// Compares everything before the version and then asks for at least the given version. Type
// "urn:schemas-upnp-org:device:BinaryLight:1" fits the same text with or without ":1" as filter
// when version is 1, but not when version is 2. A version in the filter itself is ignored.
bool upnpCpSsdp::IsDeviceTypeValid(const char* type, const char* filter, int version)
{
    if (type == nullptr || filter == nullptr || type[0] == '\0' || filter[0] == '\0' ||
        type[0] != filter[0]) {
        return false;
    }
    size_t p = 0;
    int colons = 0;
    bool atFourth = false;
    // The walk stops at the first difference, or at the fourth colon, which stands before the
    // version.
    while (type[p] != '\0' && type[p] == filter[p]) {
        if (type[p] == ':' && ++colons == 4) {
            atFourth = true;
            break;
        }
        ++p;
    }
    // A filter without a version ends after three matching colons. Fewer mean that the texts
    // differ before the device name is reached.
    if (!atFourth && colons != 3 && colons != 4) {
        return false;
    }
    // The filter must end exactly where the name does: "BinaryLight" does not fit a type named
    // "Binary", and the next test turns down the opposite case.
    if (filter[p] != '\0' && filter[p] != ':') {
        return false;
    }
    if (type[p] != ':' || !isdigit(static_cast<unsigned char>(type[p + 1])) || version < 1) {
        return false;
    }
    return type[p + 1] - '0' >= version;
}

bool upnpCpSsdp::IsAvailable(const char* udn)
{
    if (m_pool == nullptr || udn == nullptr) {
        return false;
    }
    PoolLock guard(m_pool);
    upnpCpDiscovery copy;
    if (!m_pool->IsInitialized() || !m_pool->Find_NoLock(udn, nullptr, &copy)) {
        return false;
    }
    // Expiry is applied to the local copy, so the answer reflects the time of the call even if the
    // pool has not been expired yet.
    m_pool->Expire_NoLock(&copy);
    upnpCpDiscovery::deviceStatus status = copy.GetStatus();
    return status == upnpCpDiscovery::NEW || status == upnpCpDiscovery::KNOWN ||
           status == upnpCpDiscovery::BACK;
}

bool upnpCpSsdp::IsUpdated(const char* udn)
{
    if (m_pool == nullptr || udn == nullptr) {
        return false;
    }
    PoolLock guard(m_pool);
    upnpCpDiscovery copy;
    if (!m_pool->IsInitialized() || !m_pool->Find_NoLock(udn, nullptr, &copy)) {
        return false;
    }
    m_pool->Expire_NoLock(&copy);
    return copy.GetStatus() == upnpCpDiscovery::BACK;
}

int upnpCpSsdp::GetCount()
{
    if (!IsInitialized()) {
        return 0;
    }
    // ExpireAll is called before the guard is taken, unlike the _NoLock calls below, which need
    // the lock held.
    m_pool->ExpireAll();
    PoolLock guard(m_pool);
    int count = 0;
    for (int i = 0; i < upnpCpDiscoveryPool::POOL_SIZE; ++i) {
        count += m_pool->IsValid_NoLock(i) ? 1 : 0;
    }
    return count;
}

int upnpCpSsdp::GetCount(upnpCpDiscovery::deviceStatus status)
{
    if (!IsInitialized()) {
        return 0;
    }
    m_pool->ExpireAll();
    PoolLock guard(m_pool);
    int count = 0;
    for (int i = 0; i < upnpCpDiscoveryPool::POOL_SIZE; ++i) {
        count += m_pool->GetStatus_NoLock(i) == status ? 1 : 0;
    }
    return count;
}

int upnpCpSsdp::Refresh(int mx, const char* target, void* userData, const UpnpGenericCP* cp)
{
    if (m_pool == nullptr) {
        return UPNP_ERR_NOT_INITIALISED;
    }
    if (mx == -1) {
        return m_pool->MarkAsNew(target);
    }
    return m_pool->Refresh(mx, target, userData, cp);
}

void upnpCpSsdp::freeGone_NoLock(const UpnpCpGenericDevice* device)
{
    if (device == nullptr) {
        return;
    }
    int slot = 0;
    upnpCpDiscovery record;
    // Only GONE records are freed, so a device that has come back in the meantime keeps its
    // record. The caller holds the pool lock through the whole recursion.
    if (device->m_UDN != nullptr && m_pool->Find_NoLock(device->m_UDN, &slot, &record) &&
        record.GetStatus() == upnpCpDiscovery::GONE) {
        upnpCpDiscovery freed;
        m_pool->Set_NoLock(slot, &freed);
    }
    for (int i = 0; i < device->GetChildCount(); ++i) {
        freeGone_NoLock(device->GetChild(i));
    }
}

void upnpCpSsdp::FreeAllDiscoveries(const UpnpCpGenericDevice* device)
{
    if (device == nullptr || m_pool == nullptr) {
        return;
    }
    // Any device of the tree may be passed in, as the walk climbs to the root first.
    while (device->GetParent() != nullptr) {
        device = device->GetParent();
    }
    PoolLock guard(m_pool);
    if (m_pool->IsInitialized()) {
        freeGone_NoLock(device);
    }
}

int upnpCpSsdp::Serialize(upnpCpSerializer& out)
{
    if (!IsInitialized()) {
        return UPNP_ERR_NOT_INITIALISED;
    }
    m_pool->Serialize(out);
    // The pool's Serialize result is not used; a null serializer afterwards is what signals
    // failure.
    return out.IsNull() ? VASK_ERR_NO_MEMORY : 0;
}

int upnpCpSsdp::Restore(upnpCpSerializer& in)
{
    if (!IsInitialized()) {
        return UPNP_ERR_NOT_INITIALISED;
    }
    return m_pool->Restore(in);
}
