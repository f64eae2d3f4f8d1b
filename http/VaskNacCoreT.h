// The machinery shared by the access-control tables: the table template with listeners
// masked by whether an offer runs, visitors over a snapshot of the keys, and the entry add,
// put and move that their owners run under the table mutex.
// Core is the derived table (it is the source of its events), Owner answers GetOldestKey.
#ifndef VASK_NAC_CORE_T_H
#define VASK_NAC_CORE_T_H

#include <stdint.h>

#include "VaskArrayListT.h"
#include "VaskMutex.h"
#include "VaskNacT.h"
#include "VaskStatus.h"
#include "VaskString.h"

// Every operation except the listener registration runs with the owner's table mutex held
// by the caller. Lock order: table mutex, then the listener mutex. The derived table calls
// removeAll() in its own destructor, while it is still the source of the removed events.
template <class Core, class Owner, class Entry, class Listener, class Visitor, class Event>
class VaskNacCoreT : public VaskNacT<VaskString, Entry*>
{
    typedef VaskNacT<VaskString, Entry*> Base;

  public:
    // Listener mask bits.
    static const int m_MASK_IN_OFFER = 1; // events raised while an offer runs
    static const int m_MASK_OTHER = 2;    // events raised at any other time

    struct ListenerEntry {
        Listener* listener;
        int mask;
        bool operator==(const ListenerEntry& other) const { return listener == other.listener; }
    };

    // The rank and its name (a literal) go to the listener mutex.
    VaskNacCoreT(Owner& owner, VaskMapT<VaskString, void*>& map, int maxAllowed, int maxDenied,
                 int maxPending, VaskLockRank listenerRank = VASK_LOCK_RANK_NONE,
                 const char* listenerName = nullptr)
        : Base(map, maxAllowed, maxDenied, maxPending), m_owner(owner),
          m_listenerMutex(listenerRank, listenerName), m_listeners(1), m_inOffer(false)
    {
    }

    void EntryChanged(VaskNacEvent event, VaskString const& key, Entry* const& entry, VaskNacState newState,
                      VaskNacState oldState) override
    {
        (void)key;
        const int bit = m_inOffer ? m_MASK_IN_OFFER : m_MASK_OTHER;
        VaskMutexGuard guard(m_listenerMutex);
        for (int i = 0; i < m_listeners.size(); ++i) {
            const ListenerEntry& registered = m_listeners.get(i);
            if ((registered.mask & bit) != 0) {
                Event record(event, entry, newState, oldState, static_cast<Core*>(this));
                registered.listener->EntryChanged(record);
            }
        }
    }
    // To every listener, whatever its mask.
    void ModeChanged(bool autoMode) override
    {
        VaskMutexGuard guard(m_listenerMutex);
        for (int i = 0; i < m_listeners.size(); ++i) {
            m_listeners.get(i).listener->ModeChanged(autoMode);
        }
    }
    bool GetOldestKey(VaskString& key) override { return m_owner.GetOldestKey(key); }
    void Dispose(VaskString const& key, Entry* const& entry) override
    {
        (void)key;
        delete entry;
    }

    int NumOfEntries() const { return this->GetTotalCount(); }
    // -1 for a value other than allowed, denied or pending.
    int NumOfEntries(VaskNacState state) const { return this->GetCount(state); }
    // Every entry in map order until the visitor returns false. 0, or VASK_ERR_FAILURE when
    // the key snapshot cannot be made.
    int AcceptVisitor(Visitor& visitor)
    {
        VaskMapT<VaskString, void*>& map = this->GetMap();
        VaskArrayListT<VaskString> keys(map.size());
        if (!map.getKeys(keys)) {
            return VASK_ERR_FAILURE;
        }
        for (int i = 0; i < keys.size(); ++i) {
            typename Base::Record* record = this->findRecord(keys.get(i));
            if (record == nullptr) {
                continue;
            }
            if (!visitor.Visit(keys.get(i), *record->entry, record->state)) {
                break;
            }
        }
        return VASK_OK;
    }
    // The one entry of the key; VASK_ERR_FAILURE when absent.
    int AcceptVisitor(VaskString const& key, Visitor& visitor)
    {
        typename Base::Record* record = this->findRecord(key);
        if (record == nullptr) {
            return VASK_ERR_FAILURE;
        }
        (void)visitor.Visit(key, *record->entry, record->state);
        return VASK_OK;
    }

    // The table operations the owners share; each runs with the owner's table mutex held.

    // Stamps the entry with the owner's next access sequence, then adds it, so listeners of
    // the added event see the stamp. A refused add gives the entry its old stamp back.
    int AddStampedEntry(VaskString const& key, Entry* const& entry, VaskNacState state, uint32_t& sequence)
    {
        const uint32_t before = entry->GetAccessSequence();
        entry->SetAccessSequence(sequence++);
        const int result = this->AddEntry(key, entry, state);
        if (result != VASK_OK) {
            entry->SetAccessSequence(before);
        }
        return result;
    }
    // Puts an entry under a key: added when the key is new (a refused add leaves the entry
    // with the caller); otherwise moved to the state and swapped in, the entry it replaces
    // going to previous unless it is the very entry given.
    int PutEntry(VaskString const& key, Entry* const& entry, VaskNacState state, Entry const*& previous)
    {
        typename Base::Record* record = this->findRecord(key);
        if (record == nullptr) {
            return this->AddEntry(key, entry, state);
        }
        if (record->state != state && this->ChangeEntryState(key, state) != VASK_OK) {
            return VASK_ERR_FAILURE;
        }
        // Handing back the entry the caller gives again would have it deleted under the table.
        previous = record->entry != entry ? record->entry : nullptr;
        record->entry = entry;
        EntryChanged(VASK_NAC_EVENT_CHANGED, key, record->entry, record->state, record->state);
        return VASK_OK;
    }
    // Moves a present entry to allowed, denied or pending; a full pending list first evicts
    // its oldest entry. VASK_ERR_FAILURE for an absent key, another state or a full target.
    int MoveEntry(VaskString const& key, VaskNacState state)
    {
        const VaskNacState current = this->GetEntryState(key);
        if (current == VASK_NAC_STATE_NONE) {
            return VASK_ERR_FAILURE;
        }
        if (current == state) {
            return VASK_OK;
        }
        if (state != VASK_NAC_STATE_ALLOWED && state != VASK_NAC_STATE_DENIED &&
            state != VASK_NAC_STATE_PENDING) {
            return VASK_ERR_FAILURE;
        }
        if (state != VASK_NAC_STATE_PENDING && this->IsFull(state)) {
            return VASK_ERR_FAILURE;
        }
        if (state == VASK_NAC_STATE_PENDING && this->IsFull(VASK_NAC_STATE_PENDING)) {
            // The entry being moved is not pending, so it is never the one evicted.
            VaskString oldest;
            if (!GetOldestKey(oldest) || this->RemoveEntry(oldest) != VASK_OK) {
                return VASK_ERR_FAILURE;
            }
        }
        return this->ChangeEntryState(key, state);
    }

    // Set and cleared by the owner under the table mutex around an offer.
    void SetInOffer(bool inOffer) { m_inOffer = inOffer; }
    bool IsInOffer() const { return m_inOffer; }

  protected:
    // Only the listener mutex is taken. 0; VASK_ERR_INVALID for null or a listener already
    // registered (whatever its mask); VASK_ERR_LISTENER when there is no room.
    int addListener(Listener* listener, int mask)
    {
        if (listener == nullptr) {
            return VASK_ERR_INVALID;
        }
        ListenerEntry entry = {listener, mask};
        VaskMutexGuard guard(m_listenerMutex);
        if (m_listeners.contains(entry)) {
            return VASK_ERR_INVALID;
        }
        return m_listeners.add(entry) ? VASK_OK : VASK_ERR_LISTENER;
    }
    // 0, or VASK_ERR_FAILURE when not registered.
    int removeListener(Listener* listener)
    {
        ListenerEntry entry = {listener, 0};
        VaskMutexGuard guard(m_listenerMutex);
        return m_listeners.remove(entry) ? VASK_OK : VASK_ERR_FAILURE;
    }

  private:
    Owner& m_owner;
    VaskMutex m_listenerMutex;
    VaskArrayListT<ListenerEntry> m_listeners;
    bool m_inOffer;
};

#endif
