// The device access control: the interface check, the MAC lookup, the classification of a
// request and the offer of trigger accesses to the table.
#include "VaskDevNac.h"

#include <limits.h>
#include <string.h>

#include <new>

#include "PplInet.h"
#include "PplLog.h"
#include "PplNetIf.h"
#include "VaskArrayMapT.h"
#include "VaskDevNacOldestKeyVisitor.h"
#include "VaskStatus.h"

namespace
{

// Dotted IPv4 text; a local interface address fits 16 bytes.
const unsigned int kIpTextSize = 16;

// Decides whether the client of an HTTP request may go on. CheckAccess matches the local address
// to a configured interface, sends requests from the device itself to OfferLocalAccess, and
// otherwise finds the client's MAC address and offers the request by its kind: triggering kinds go
// to the table in m_core, keyed by MAC address, the others are allowed without it. The outcome
// goes to the observer, and a denial also sets the response status and a body limit. CheckAccess
// holds m_mutex neither during the ARP lookup nor while it calls the observer.
int mapRoom(int maxAllowed, int maxDenied, int maxPending)
{
    // The sum is wider than int so that three large limits cannot overflow it before the cap
    // below. A negative limit adds nothing: 10, -1 and 5 make room for 15.
    long long sum = 0;
    sum += maxAllowed > 0 ? maxAllowed : 0;
    sum += maxDenied > 0 ? maxDenied : 0;
    sum += maxPending > 0 ? maxPending : 0;
    if (sum < 1) {
        return 1;
    }
    return sum > INT_MAX - 1 ? INT_MAX - 1 : static_cast<int>(sum);
}

const char* ipOf(const VaskAddress* address)
{
    return address != nullptr ? address->GetIpAddress() : nullptr;
}

bool sameIp(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr) {
        return false;
    }
    in_addr x, y;
    // Comparing the binary addresses makes two spellings of one address equal; the texts decide
    // only when one of them does not parse. A missing address equals nothing, not even another
    // missing one.
    if (PplInetAToN(a, &x) == PPL_STATUS_OK && PplInetAToN(b, &y) == PPL_STATUS_OK) {
        return x.s_addr == y.s_addr;
    }
    return strcmp(a, b) == 0;
}

const char* requestHeader(const VaskHttpAccessInfo& info, const char* name)
{
    const VaskHttpRequest* request = info.GetRequest();
    return request != nullptr ? request->GetHeader(name) : nullptr;
}

} // namespace

// A map passed in stays the caller's; one created here is owned and sized for all three limits
// together. If the map or the core cannot be allocated, m_core stays null, which the other methods
// check: trigger accesses are then denied.
VaskDevNac::VaskDevNac(VaskDevNacAccessClassifier& classifier, VaskDeviceObserver* observer,
                       VaskMapT<VaskString, void*>* map, int maxAllowed, int maxDenied, int maxPending,
                       unsigned int arpTimeoutMs, unsigned int arpRetries)
    : m_classifier(classifier), m_observer(observer), m_interfaces(nullptr), m_map(map), m_core(nullptr),
      m_ownsMap(false), m_accessSequence(0), m_arpTimeoutMs(arpTimeoutMs), m_arpRetries(arpRetries)
{
    if (m_map == nullptr) {
        m_map =
            new (std::nothrow) VaskArrayMapT<VaskString, void*>(mapRoom(maxAllowed, maxDenied, maxPending));
        m_ownsMap = m_map != nullptr;
    }
    if (m_map != nullptr) {
        m_core = new (std::nothrow) VaskDevNacCore(*this, *m_map, maxAllowed, maxDenied, maxPending);
    }
}

VaskDevNac::~VaskDevNac()
{
    delete m_interfaces;
    {
        // The core's removed events reach listeners that expect the table mutex held.
        VaskMutexGuard guard(m_mutex);
        delete m_core;
        m_core = nullptr;
    }
    // The core was given the map by reference, so the map may go only after the core.
    if (m_ownsMap) {
        delete m_map;
    }
}

int VaskDevNac::CheckAccess(VaskHttpAccessInfo& info)
{
    if (GetAccessedInterface(info, nullptr) < 0) {
        return deny(info);
    }

    // A request whose two ends have the same address comes from this device, so no MAC lookup is
    // made for it. A result other than allowed or denied does not settle the matter, and the
    // request goes on to the lookup like a remote one.
    if (sameIp(ipOf(info.GetClientAddress()), ipOf(info.GetLocalAddress()))) {
        int result = OfferLocalAccess(info);
        if (result == VASK_ACCESS_ALLOWED || result == VASK_ERR_ACCESS_DENIED) {
            NotifyAccessInfo(info, result);
            return result == VASK_ACCESS_ALLOWED ? result : completeDenial(info);
        }
    }

    // The table is keyed by the MAC address, so a client without one cannot be looked up and is
    // denied, whatever the kind of request.
    if (GetClientMacAddress(info) != VASK_OK || info.GetMacAddress().Length() == 0) {
        return deny(info);
    }

    int result;
    if (!offerByKind(info, &result)) {
        return deny(info);
    }
    // The observer is told here, so the denial below uses completeDenial; deny would report the
    // same request twice.
    NotifyAccessInfo(info, result);
    if (result == VASK_ACCESS_ALLOWED) {
        return result;
    }
    if (result != VASK_ERR_ACCESS_DENIED) {
        // Fail closed: only an explicit allowance lets a request through.
        PPL_LOG(PPL_LOG_WARN, "access offer gave %d; denied", result);
    }
    return completeDenial(info);
}

// Returns false, with *result unset, for a kind not listed here; CheckAccess then denies. A new
// kind therefore stays blocked until it is given a case.
bool VaskDevNac::offerByKind(VaskHttpAccessInfo& info, int* result)
{
    switch (m_classifier.Classify(info)) {
    case VASK_DEV_NAC_KIND_SEARCH:
    case VASK_DEV_NAC_KIND_DESCRIPTION:
    case VASK_DEV_NAC_KIND_EVENTING:
        *result = OfferNonTriggerAccess(info);
        return true;
    case VASK_DEV_NAC_KIND_CONTROL:
    case VASK_DEV_NAC_KIND_STREAM_GET:
    case VASK_DEV_NAC_KIND_STREAM_POST:
    case VASK_DEV_NAC_KIND_STREAM_OTHER:
        *result = OfferTriggerAccess(info);
        return true;
    default:
        return false;
    }
}

// Takes no lock itself; OfferTriggerAccess calls it with m_mutex held. False means that there is
// no core, that the visit failed or that the visitor has no key to give.
bool VaskDevNac::GetOldestKey(VaskString& key)
{
    if (m_core == nullptr) {
        return false;
    }
    VaskDevNacOldestKeyVisitor visitor;
    if (m_core->AcceptVisitor(visitor) != VASK_OK) {
        return false;
    }
    return visitor.GetOldestKey(key);
}

int VaskDevNac::OfferLocalAccess(VaskHttpAccessInfo& info)
{
    (void)info;
    return VASK_ACCESS_ALLOWED;
}

int VaskDevNac::OfferNonTriggerAccess(VaskHttpAccessInfo& info)
{
    (void)info;
    return VASK_ACCESS_ALLOWED;
}

// A known MAC address gets the answer of its entry's state. An unknown one gets a new entry:
// allowed at once in auto mode while the allowed state has room, otherwise pending and denied for
// now. Lookup, eviction and add run under one lock, so two first requests of the same device
// cannot both add an entry.
int VaskDevNac::OfferTriggerAccess(VaskHttpAccessInfo& info)
{
    if (m_core == nullptr) {
        return VASK_ERR_ACCESS_DENIED;
    }
    const VaskString key = info.GetMacAddress();
    if (key.Length() == 0) {
        return VASK_ERR_ACCESS_DENIED;
    }

    VaskMutexGuard guard(m_mutex);
    // The early returns lie before this line and all later paths meet at the reset below. A return
    // added in between would leave the flag set.
    m_core->SetInOffer(true);
    int result = VASK_ERR_ACCESS_DENIED;

    VaskDevNacCore::Record* record = m_core->findRecord(key);
    if (record != nullptr) {
        // The entry takes over what this request says about the device, and listeners hear of it
        // only if something changed. The state is the same before and after, hence passed twice.
        if (UpdateNacEntry(*record->entry, info)) {
            m_core->EntryChanged(VASK_NAC_EVENT_CHANGED, key, record->entry, record->state, record->state);
        }
        stamp(*record->entry);
        // Only the allowed state lets the request through; a pending device is denied like a
        // denied one.
        result = record->state == VASK_NAC_STATE_ALLOWED ? VASK_ACCESS_ALLOWED : VASK_ERR_ACCESS_DENIED;
    } else {
        VaskDevNacEntry* entry = CreateNacEntry(info);
        if (entry != nullptr) {
            // In auto mode with the allowed state full, a new device falls to the pending branch
            // rather than displacing an allowed one.
            if (m_core->IsAutoMode() && !m_core->IsFull(VASK_NAC_STATE_ALLOWED)) {
                if (m_core->AddEntry(key, entry, VASK_NAC_STATE_ALLOWED) == VASK_OK) {
                    stamp(*entry);
                    result = VASK_ACCESS_ALLOWED;
                    entry = nullptr;
                }
            } else {
                // Makes room by removing the oldest entry. A failed removal is not handled here,
                // because the add below then decides whether the new entry gets in.
                if (m_core->IsFull(VASK_NAC_STATE_PENDING)) {
                    VaskString oldest;
                    if (GetOldestKey(oldest)) {
                        (void)m_core->RemoveEntry(oldest);
                    }
                }
                // After a successful add the table owns the entry, so the pointer is cleared to
                // keep the delete below away from it. The result stays denied, as pending is no
                // permission.
                if (m_core->AddEntry(key, entry, VASK_NAC_STATE_PENDING) == VASK_OK) {
                    stamp(*entry);
                    entry = nullptr;
                }
            }
            // A refused add leaves the entry with us.
            delete entry;
        }
    }

    m_core->SetInOffer(false);
    return result;
}

// The request is classified again to choose the reported kind; the three stream kinds become one
// content kind. The result is reduced to 1 for VASK_ACCESS_ALLOWED and 0 for everything else,
// errors included.
void VaskDevNac::NotifyAccessInfo(VaskHttpAccessInfo& info, int result)
{
    if (m_observer == nullptr) {
        return;
    }
    __VaskAccessInfo record;
    switch (m_classifier.Classify(info)) {
    case VASK_DEV_NAC_KIND_SEARCH:
        record.kind = VASK_ACCESS_KIND_SEARCH;
        break;
    case VASK_DEV_NAC_KIND_DESCRIPTION:
        record.kind = VASK_ACCESS_KIND_DESCRIPTION;
        break;
    case VASK_DEV_NAC_KIND_CONTROL:
        record.kind = VASK_ACCESS_KIND_CONTROL;
        break;
    case VASK_DEV_NAC_KIND_STREAM_GET:
    case VASK_DEV_NAC_KIND_STREAM_POST:
    case VASK_DEV_NAC_KIND_STREAM_OTHER:
        record.kind = VASK_ACCESS_KIND_CONTENT;
        break;
    default:
        return; // eventing and unknown kinds are not reported
    }
    record.allowed = result == VASK_ACCESS_ALLOWED ? 1 : 0;
    record.clientInfo = requestHeader(info, "X-AV-Client-Info");
    record.physicalUnitInfo = requestHeader(info, "X-AV-Physical-Unit-Info");
    record.macAddress = info.GetMacAddress().Length() > 0 ? info.GetMacAddress().CStr() : nullptr;
    record.ipAddress = ipOf(info.GetClientAddress());
    // The record lives on this stack frame, so an observer must copy what it wants to keep beyond
    // the call.
    m_observer->Notify(&record);
}

// Works in separate steps: find the interface, copy its name, ask for the MAC address, store it in
// info. The name is copied because the list may be replaced by SetInterface while the lookup waits
// without the lock.
int VaskDevNac::GetClientMacAddress(VaskHttpAccessInfo& info)
{
    int error = VASK_ERR_FAILURE;
    int index = GetAccessedInterface(info, &error);
    if (index < 0) {
        return error;
    }
    char name[PPL_NETIF_NAME_MAX + 1];
    int result = copyInterfaceName(index, name, sizeof(name));
    if (result != VASK_OK) {
        return result;
    }
    const char* client = ipOf(info.GetClientAddress());
    if (client == nullptr) {
        return VASK_ERR_FAILURE;
    }
    // May block for the ARP time-out: no lock is held here.
    char mac[m_MAC_BUFFER_SIZE] = {};
    if (PplGetMacAddress(name, client, mac, sizeof(mac), m_arpTimeoutMs, m_arpRetries) != PPL_STATUS_OK) {
        return VASK_ERR_FAILURE;
    }
    return info.SetMacAddress(mac);
}

// Swaps in a private copy, built before the lock is taken; the old list is deleted after the lock
// is released. A failed copy replaces the old list too, with null: GetAccessedInterface then
// reports VASK_ERR_STATE and CheckAccess denies every request until a list is set.
int VaskDevNac::SetInterface(VaskCsvString const& interfaces)
{
    VaskCsvString* copy = new (std::nothrow) VaskCsvString(interfaces);
    int result = VASK_OK;
    if (copy == nullptr) {
        result = VASK_ERR_NO_MEMORY;
    } else if (copy->GetStatus() != VASK_OK) {
        result = copy->GetStatus() == VASK_ERR_NO_MEMORY ? VASK_ERR_NO_MEMORY : VASK_ERR_INVALID;
        delete copy;
        copy = nullptr;
    }
    VaskCsvString* old;
    {
        VaskMutexGuard guard(m_mutex);
        old = m_interfaces;
        m_interfaces = copy;
    }
    delete old;
    return result;
}

// Returns the index of the first listed interface whose current address equals the local address
// of the request, or -1. The error tells a missing list (VASK_ERR_STATE) from a list without a
// match (VASK_ERR_FAILURE). The addresses are queried on each call, so an interface that changes
// its address is followed.
int VaskDevNac::GetAccessedInterface(VaskHttpAccessInfo const& info, int* error)
{
    int dummy;
    int& rc = error != nullptr ? *error : dummy;
    const char* local = ipOf(info.GetLocalAddress());
    VaskMutexGuard guard(m_mutex);
    if (m_interfaces == nullptr) {
        rc = VASK_ERR_STATE;
        return -1;
    }
    rc = VASK_ERR_FAILURE;
    if (local == nullptr) {
        return -1;
    }
    const int count = m_interfaces->GetCount();
    for (int i = 0; i < count; ++i) {
        const char* name = m_interfaces->GetElement(i);
        if (name == nullptr) {
            continue;
        }
        char address[kIpTextSize] = {};
        if (PplGetLocalIpAddress(name, address, sizeof(address)) == PPL_STATUS_OK && sameIp(address, local)) {
            rc = VASK_OK;
            return i;
        }
    }
    return -1;
}

int VaskDevNac::copyInterfaceName(int index, char* out, unsigned int size)
{
    if (out == nullptr || size == 0) {
        return VASK_ERR_INVALID;
    }
    out[0] = '\0';
    VaskMutexGuard guard(m_mutex);
    if (m_interfaces == nullptr) {
        return VASK_ERR_STATE;
    }
    // The index comes from an earlier locked section and the list may have been replaced since, so
    // its bounds are checked again.
    const char* name =
        index >= 0 && index < m_interfaces->GetCount() ? m_interfaces->GetElement(index) : nullptr;
    if (name == nullptr) {
        return VASK_ERR_FAILURE;
    }
    size_t length = strlen(name);
    // A name that does not fit is refused rather than cut, since a cut name could mean another
    // interface. With a size of 16, 15 characters still fit with the NUL.
    if (length == 0 || length >= size) {
        return VASK_ERR_FAILURE;
    }
    memcpy(out, name, length + 1);
    return VASK_OK;
}

// Returns the denial code in every case, so callers can pass it straight on. The body limit is set
// even when there is no response to carry the status.
int VaskDevNac::completeDenial(VaskHttpAccessInfo& info)
{
    if (info.GetResponse() != nullptr) {
        info.GetResponse()->SetStatusCode(m_DENIED_STATUS);
    }
    info.SetBodyDropLimit(m_DENIED_BODY_DROP_LIMIT);
    return VASK_ERR_ACCESS_DENIED;
}

// For denials decided before any offer was made, which the observer has not heard of yet.
int VaskDevNac::deny(VaskHttpAccessInfo& info)
{
    NotifyAccessInfo(info, VASK_ERR_ACCESS_DENIED);
    return completeDenial(info);
}

int VaskDevNac::SetAutoMode(bool autoMode)
{
    // Without a core there is nowhere to keep the mode: the call still returns VASK_OK, and
    // IsAutoMode goes on answering false.
    if (m_core == nullptr) {
        return VASK_OK;
    }
    VaskMutexGuard guard(m_mutex);
    m_core->SetAutoMode(autoMode);
    return VASK_OK;
}

bool VaskDevNac::IsAutoMode()
{
    if (m_core == nullptr) {
        return false;
    }
    VaskMutexGuard guard(m_mutex);
    return m_core->IsAutoMode();
}

VaskNacState VaskDevNac::GetEntryState(VaskString const& mac)
{
    if (m_core == nullptr) {
        return VASK_NAC_STATE_NONE;
    }
    VaskMutexGuard guard(m_mutex);
    return m_core->GetEntryState(mac);
}

int VaskDevNac::AddEntry(VaskString const& mac, VaskDevNacEntry* const& entry, VaskNacState state)
{
    if (m_core == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    if (entry == nullptr) {
        return VASK_ERR_INVALID;
    }
    VaskMutexGuard guard(m_mutex);
    // The access sequence is handed over while m_mutex is held, the same lock under which
    // OfferTriggerAccess stamps entries.
    return m_core->AddStampedEntry(mac, entry, state, m_accessSequence);
}

int VaskDevNac::SetEntry(VaskString const& mac, VaskDevNacEntry* const& entry, VaskNacState state,
                         VaskDevNacEntry const*& previous)
{
    if (entry == nullptr || state == VASK_NAC_STATE_NONE) {
        return VASK_ERR_INVALID;
    }
    // Cleared only after the argument check: previous is untouched on VASK_ERR_INVALID and null
    // when there is no core.
    previous = nullptr;
    if (m_core == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    VaskMutexGuard guard(m_mutex);
    return m_core->PutEntry(mac, entry, state, previous);
}

int VaskDevNac::ChangeEntryState(VaskString const& mac, VaskNacState state)
{
    // An entry cannot be moved to "no state"; RemoveEntry is the way to take it out of the table.
    if (state == VASK_NAC_STATE_NONE) {
        return VASK_ERR_FAILURE;
    }
    if (m_core == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    VaskMutexGuard guard(m_mutex);
    return m_core->MoveEntry(mac, state);
}

int VaskDevNac::RemoveEntry(VaskString const& mac)
{
    if (m_core == nullptr) {
        return VASK_ERR_FAILURE;
    }
    VaskMutexGuard guard(m_mutex);
    return m_core->RemoveEntry(mac);
}

int VaskDevNac::AcceptVisitor(VaskDevNacVisitor& visitor)
{
    if (m_core == nullptr) {
        return VASK_ERR_FAILURE;
    }
    VaskMutexGuard guard(m_mutex);
    return m_core->AcceptVisitor(visitor);
}

int VaskDevNac::AcceptVisitor(VaskString const& mac, VaskDevNacVisitor& visitor)
{
    if (m_core == nullptr) {
        return VASK_ERR_FAILURE;
    }
    VaskMutexGuard guard(m_mutex);
    return m_core->AcceptVisitor(mac, visitor);
}

int VaskDevNac::NumOfEntries()
{
    if (m_core == nullptr) {
        return 0;
    }
    VaskMutexGuard guard(m_mutex);
    return m_core->NumOfEntries();
}

int VaskDevNac::NumOfEntries(VaskNacState state)
{
    // A missing core gives -1 here, but 0 from the overload that counts all entries, so a caller
    // that adds up states must check for it.
    if (m_core == nullptr) {
        return -1;
    }
    VaskMutexGuard guard(m_mutex);
    return m_core->NumOfEntries(state);
}

int VaskDevNac::AddNacListener(VaskDevNacListener* listener, int mask)
{
    // Without a core no listener can be registered, and the two listener methods answer with
    // different codes: VASK_ERR_LISTENER here, VASK_ERR_FAILURE on removal.
    return m_core != nullptr ? m_core->AddNacListener(listener, mask) : VASK_ERR_LISTENER;
}

int VaskDevNac::RemoveNacListener(VaskDevNacListener* listener)
{
    return m_core != nullptr ? m_core->RemoveNacListener(listener) : VASK_ERR_FAILURE;
}
