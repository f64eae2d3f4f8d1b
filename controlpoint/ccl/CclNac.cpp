// The control point's access control by UDN: offers of alive devices, stamps, and the table
// operations under the table mutex.
#include "CclNac.h"

#include <limits.h>

#include <new>

#include "CclDevice.h"
#include "VaskArrayMapT.h"
#include "VaskStatus.h"
#include "cclOldestKeyVisitor.h"

namespace
{

// Adds in long long because the sum of three int limits can exceed INT_MAX, and counts a negative
// limit as 0. Limits 10, -1 and 5 give 15, three zeros give 1, and INT_MAX with 1 and 0 is cut to
// INT_MAX - 1.
int mapRoom(int maxAllowed, int maxDenied, int maxPending)
{
    long long sum = 0;
    sum += maxAllowed > 0 ? maxAllowed : 0;
    sum += maxDenied > 0 ? maxDenied : 0;
    sum += maxPending > 0 ? maxPending : 0;
    if (sum < 1) {
        return 1;
    }
    return sum > INT_MAX - 1 ? INT_MAX - 1 : static_cast<int>(sum);
}

// Clears the in-offer flag on every way out of an offer.
class InOffer
{
  public:
    explicit InOffer(CclNacCore& core) : m_core(core) { m_core.SetInOffer(true); }
    ~InOffer() { m_core.SetInOffer(false); }
    InOffer(const InOffer&) = delete;
    InOffer& operator=(const InOffer&) = delete;

  private:
    CclNacCore& m_core;
};

} // namespace

CclNac::CclNac(VaskMapT<VaskString, void*>* map, int maxAllowed, int maxDenied, int maxPending)
    : m_map(map), m_mutex(VASK_LOCK_RANK_CCL_NAC_TABLE, "CclNac table"), m_core(nullptr), m_ownsMap(false),
      m_touchSequence(0)
{
    if (m_map == nullptr) {
        m_map =
            new (std::nothrow) VaskArrayMapT<VaskString, void*>(mapRoom(maxAllowed, maxDenied, maxPending));
        m_ownsMap = m_map != nullptr;
    }
    // If either allocation fails, m_core stays null; the operations below test for that before
    // they use the table.
    if (m_map != nullptr) {
        m_core = new (std::nothrow) CclNacCore(*this, *m_map, maxAllowed, maxDenied, maxPending);
    }
}

CclNac::~CclNac()
{
    {
        // The core's removed events reach listeners that expect the table mutex held.
        VaskMutexGuard guard(m_mutex);
        delete m_core;
        m_core = nullptr;
    }
    // The map goes last because the core works on it by reference and its destructor still removes
    // the entries through it.
    if (m_ownsMap) {
        delete m_map;
    }
}

void CclNac::OfferByebye(char const* udn)
{
    (void)udn;
}

bool CclNac::GetOldestKey(VaskString& key)
{
    if (m_core == nullptr) {
        return false;
    }
    cclOldestKeyVisitor visitor;
    // Goes to the core directly: this class's own AcceptVisitor would take m_mutex again, which
    // OfferAlive already holds when it calls here.
    if (m_core->AcceptVisitor(visitor) != VASK_OK) {
        return false;
    }
    return visitor.GetOldestKey(key);
}

bool CclNac::IsAvailable(CclDevice const& device)
{
    (void)device;
    return true;
}

int CclNac::OfferAlive(VaskString const& udn, CclDevice* device, CclNacAliveHandler* handler)
{
    // An empty UDN would take a slot for good and show in every visit.
    if (m_core == nullptr || device == nullptr || udn.Length() == 0 || !IsAvailable(*device)) {
        return VASK_ERR_FAILURE;
    }
    VaskMutexGuard guard(m_mutex);
    // Declared after the guard and therefore destroyed before it, so the flag is cleared while the
    // table mutex is still held and no other thread's operation raises its events as in-offer
    // ones.
    InOffer inOffer(*m_core);

    CclNacCore::Record* record = m_core->findRecord(udn);
    // A known UDN is not judged again: a denied device stays denied even in auto mode with room to
    // spare. Its access sequence is not advanced here either; TouchEntry does that.
    if (record != nullptr) {
        if (UpdateNacEntry(*record->entry, *device)) {
            // The state is passed twice because only the entry's contents changed.
            m_core->EntryChanged(VASK_NAC_EVENT_CHANGED, udn, record->entry, record->state, record->state);
        }
        if (handler != nullptr) {
            handler->HandleAlive(udn, record->state, *record->entry, device);
        }
        return VASK_OK;
    }

    CclNacEntry* entry = CreateNacEntry(*device);
    if (entry == nullptr) {
        return VASK_ERR_FAILURE;
    }
    VaskNacState state = VASK_NAC_STATE_ALLOWED;
    // With auto mode on and 2 of 2 allowed places taken, the newcomer becomes pending; if 3 of 3
    // pending places are taken too, one pending entry is removed first and the newcomer takes its
    // place.
    if (!m_core->IsAutoMode() || m_core->IsFull(VASK_NAC_STATE_ALLOWED)) {
        state = VASK_NAC_STATE_PENDING;
        if (m_core->IsFull(VASK_NAC_STATE_PENDING)) {
            VaskString oldest;
            // Among pending entries with sequences 7, 0 and 4 the one with 0 goes. When no key is
            // found nothing is evicted, and the AddEntry below decides whether the newcomer fits.
            if (GetOldestKey(oldest)) {
                (void)m_core->RemoveEntry(oldest);
            }
        }
    }
    // No stamp: a new entry keeps sequence 0 until its next alive touches it.
    if (m_core->AddEntry(udn, entry, state) != VASK_OK) {
        // The table did not take the entry, so it is freed here; the handler has not run, so the
        // device remains the caller's.
        delete entry;
        return VASK_ERR_FAILURE;
    }
    if (handler != nullptr) {
        handler->HandleAlive(udn, state, *entry, device);
    }
    return VASK_OK;
}

VaskNacState CclNac::TouchEntry(VaskString const& udn)
{
    if (m_core == nullptr) {
        return VASK_NAC_STATE_NONE;
    }
    VaskMutexGuard guard(m_mutex);
    CclNacCore::Record* record = m_core->findRecord(udn);
    if (record == nullptr) {
        return VASK_NAC_STATE_NONE;
    }
    // With the counter at 5 the entry gets 5 and the counter moves to 6, so the entry touched last
    // carries the highest number until the counter wraps.
    stamp(*record->entry);
    return record->state;
}

VaskNacState CclNac::GetEntryState(VaskString const& udn)
{
    if (m_core == nullptr) {
        return VASK_NAC_STATE_NONE;
    }
    VaskMutexGuard guard(m_mutex);
    return m_core->GetEntryState(udn);
}

int CclNac::AddEntry(VaskString const& udn, CclNacEntry* const& entry, VaskNacState state)
{
    if (m_core == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    if (entry == nullptr) {
        return VASK_ERR_INVALID;
    }
    VaskMutexGuard guard(m_mutex);
    // Hands over the counter so that the entry is stamped as it is added, unlike the plain core
    // AddEntry that OfferAlive uses.
    return m_core->AddStampedEntry(udn, entry, state, m_touchSequence);
}

int CclNac::SetEntry(VaskString const& udn, CclNacEntry* const& entry, VaskNacState state,
                     CclNacEntry const*& previous)
{
    if (entry == nullptr || state == VASK_NAC_STATE_NONE) {
        return VASK_ERR_INVALID;
    }
    // Cleared before the core is tested, so that the out-of-memory return also leaves it null.
    previous = nullptr;
    if (m_core == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    VaskMutexGuard guard(m_mutex);
    return m_core->PutEntry(udn, entry, state, previous);
}

int CclNac::ChangeEntryState(VaskString const& udn, VaskNacState state)
{
    // NONE is no way to delete an entry; RemoveEntry does that.
    if (state == VASK_NAC_STATE_NONE || m_core == nullptr) {
        return VASK_ERR_FAILURE;
    }
    VaskMutexGuard guard(m_mutex);
    return m_core->MoveEntry(udn, state);
}

int CclNac::RemoveEntry(VaskString const& udn)
{
    if (m_core == nullptr) {
        return VASK_ERR_FAILURE;
    }
    VaskMutexGuard guard(m_mutex);
    return m_core->RemoveEntry(udn);
}

int CclNac::AcceptVisitor(CclNacVisitor& visitor)
{
    if (m_core == nullptr) {
        return VASK_ERR_FAILURE;
    }
    VaskMutexGuard guard(m_mutex);
    return m_core->AcceptVisitor(visitor);
}

int CclNac::AcceptVisitor(VaskString const& udn, CclNacVisitor& visitor)
{
    if (m_core == nullptr) {
        return VASK_ERR_FAILURE;
    }
    VaskMutexGuard guard(m_mutex);
    return m_core->AcceptVisitor(udn, visitor);
}

int CclNac::SetAutoMode(bool autoMode)
{
    // Without a table the call succeeds but the mode is not kept: IsAutoMode then returns false
    // whatever was set.
    if (m_core == nullptr) {
        return VASK_OK;
    }
    VaskMutexGuard guard(m_mutex);
    m_core->SetAutoMode(autoMode);
    return VASK_OK;
}

bool CclNac::IsAutoMode()
{
    if (m_core == nullptr) {
        return false;
    }
    VaskMutexGuard guard(m_mutex);
    return m_core->IsAutoMode();
}

int CclNac::NumOfEntries()
{
    if (m_core == nullptr) {
        return 0;
    }
    VaskMutexGuard guard(m_mutex);
    return m_core->NumOfEntries();
}

int CclNac::NumOfEntries(VaskNacState state)
{
    // The same -1 as for an invalid state, whereas the total above is 0 without a table.
    if (m_core == nullptr) {
        return -1;
    }
    VaskMutexGuard guard(m_mutex);
    return m_core->NumOfEntries(state);
}

bool CclNac::AddNacListener(CclNacListener* listener, int mask)
{
    return m_core != nullptr && m_core->AddNacListener(listener, mask);
}

bool CclNac::RemoveNacListener(CclNacListener* listener)
{
    // Events are delivered under the listener mutex that removal takes, so a removal from another
    // thread waits for a delivery in progress.
    return m_core != nullptr && m_core->RemoveNacListener(listener);
}
