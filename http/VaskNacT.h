// The access-control table template: entries keyed by K in three lists (allowed, denied,
// pending), each with a limit, kept as records {entry, state} in a caller's map. The device
// access control (clients by MAC) and the control point's table (devices by UDN) derive from it.
#ifndef VASK_NAC_T_H
#define VASK_NAC_T_H

#include <stdint.h>

#include <new>

#include "VaskArrayListT.h"
#include "VaskMapT.h"
#include "VaskStatus.h"

enum VaskNacState : int {
    VASK_NAC_STATE_NONE = 0,
    VASK_NAC_STATE_ALLOWED = 1,
    VASK_NAC_STATE_DENIED = 2,
    VASK_NAC_STATE_PENDING = 3,
};

enum VaskNacEvent : int {
    VASK_NAC_EVENT_ADDED = 0,
    VASK_NAC_EVENT_REMOVED = 1,
    VASK_NAC_EVENT_CHANGED = 2,
};

// Not thread-safe: the owner serialises every call with its table mutex. The hooks run
// inside the operations, with whatever the caller holds.
template <typename K, typename E> class VaskNacT
{
  public:
    // One per key, owned by the table and stored in the map as its value. The state is
    // never VASK_NAC_STATE_NONE while stored.
    struct Record {
        E entry;
        VaskNacState state;
    };

    VaskNacT(VaskMapT<K, void*>& map, int maxAllowed, int maxDenied, int maxPending)
        : m_map(map), m_autoMode(true), m_maxAllowed(maxAllowed), m_maxDenied(maxDenied),
          m_maxPending(maxPending), m_countAllowed(0), m_countDenied(0), m_countPending(0)
    {
    }

    // Frees records still stored, without events or Dispose: a derived table empties itself
    // through removeAll() in its own destructor, while its hooks still exist.
    virtual ~VaskNacT()
    {
        VaskArrayListT<K> keys(m_map.size());
        if (!m_map.getKeys(keys)) {
            return; // cannot happen short of memory; the records are then lost, not corrupted
        }
        for (int i = 0; i < keys.size(); ++i) {
            Record* record = findRecord(keys.get(i));
            if (record != nullptr && m_map.remove(keys.get(i))) {
                delete record;
            }
        }
    }

    VaskNacT(const VaskNacT&) = delete;
    VaskNacT& operator=(const VaskNacT&) = delete;

    // Raised after every change: added (old state NONE), removed (new state NONE), changed.
    virtual void EntryChanged(VaskNacEvent event, K const& key, E const& entry, VaskNacState newState,
                              VaskNacState oldState)
    {
        (void)event;
        (void)key;
        (void)entry;
        (void)newState;
        (void)oldState;
    }
    virtual void ModeChanged(bool autoMode) { (void)autoMode; }
    // The key of the pending entry that makes way when the pending list is full.
    virtual bool GetOldestKey(K& key) = 0;
    // Called when a removed entry leaves the table; the table owns entries it stores.
    virtual void Dispose(K const& key, E const& entry)
    {
        (void)key;
        (void)entry;
    }

    // 0; VASK_ERR_FAILURE for a state other than allowed, denied or pending, a full list of
    // that state, a present key or a map that refuses; VASK_ERR_NO_MEMORY. On failure the
    // caller keeps the entry.
    int AddEntry(K const& key, E const& entry, VaskNacState state)
    {
        int32_t* count = countOf(state);
        if (count == nullptr || *count >= maximumOf(state) || m_map.containsKey(key)) {
            return VASK_ERR_FAILURE;
        }
        Record* record = new (std::nothrow) Record;
        if (record == nullptr) {
            return VASK_ERR_NO_MEMORY;
        }
        record->entry = entry;
        record->state = state;
        if (!m_map.put(key, record)) {
            delete record;
            return VASK_ERR_FAILURE;
        }
        ++*count;
        EntryChanged(VASK_NAC_EVENT_ADDED, key, entry, state, VASK_NAC_STATE_NONE);
        return VASK_OK;
    }

    // Removes the key's entry, raises removed and disposes of it. 0 or VASK_ERR_FAILURE.
    int RemoveEntry(K const& key)
    {
        // The key may be a reference into a caller's snapshot, never into the map itself;
        // a copy keeps it valid across the removal anyway.
        K copy(key);
        Record* record = findRecord(copy);
        if (record == nullptr || !m_map.remove(copy)) {
            return VASK_ERR_FAILURE;
        }
        int32_t* count = countOf(record->state);
        if (count != nullptr) {
            --*count;
        }
        EntryChanged(VASK_NAC_EVENT_REMOVED, copy, record->entry, VASK_NAC_STATE_NONE, record->state);
        Dispose(copy, record->entry);
        delete record;
        return VASK_OK;
    }

    // Moves the key's entry to another list. 0 (also for the same state, with no event);
    // VASK_ERR_FAILURE for no entry, a state other than allowed, denied or pending, or a
    // full target list.
    int ChangeEntryState(K const& key, VaskNacState newState)
    {
        Record* record = findRecord(key);
        if (record == nullptr) {
            return VASK_ERR_FAILURE;
        }
        if (record->state == newState) {
            return VASK_OK;
        }
        int32_t* newCount = countOf(newState);
        if (newCount == nullptr || *newCount >= maximumOf(newState)) {
            return VASK_ERR_FAILURE;
        }
        VaskNacState oldState = record->state;
        int32_t* oldCount = countOf(oldState);
        if (oldCount != nullptr) {
            --*oldCount;
        }
        record->state = newState;
        ++*newCount;
        EntryChanged(VASK_NAC_EVENT_CHANGED, key, record->entry, newState, oldState);
        return VASK_OK;
    }

    // The key's record, null when absent. Valid until the key is removed.
    Record* findRecord(K const& key) const
    {
        void* const* value = nullptr;
        if (!m_map.get(key, value) || value == nullptr) {
            return nullptr;
        }
        return static_cast<Record*>(*value);
    }

    VaskNacState GetEntryState(K const& key) const
    {
        Record* record = findRecord(key);
        return record != nullptr ? record->state : VASK_NAC_STATE_NONE;
    }

    bool IsAutoMode() const { return m_autoMode; }
    // Stores the mode and raises ModeChanged when it differs.
    void SetAutoMode(bool autoMode)
    {
        if (autoMode != m_autoMode) {
            m_autoMode = autoMode;
            ModeChanged(autoMode);
        }
    }

    // The count of one state; -1 for another value.
    int GetCount(VaskNacState state) const
    {
        switch (state) {
        case VASK_NAC_STATE_ALLOWED:
            return m_countAllowed;
        case VASK_NAC_STATE_DENIED:
            return m_countDenied;
        case VASK_NAC_STATE_PENDING:
            return m_countPending;
        default:
            return -1;
        }
    }
    // The limit of one state; -1 for another value.
    int GetMaximum(VaskNacState state) const { return countOfConst(state) ? maximumOf(state) : -1; }
    // True when the state's list holds its maximum (or more); true for another value.
    bool IsFull(VaskNacState state) const
    {
        return !countOfConst(state) || GetCount(state) >= maximumOf(state);
    }
    int GetTotalCount() const { return m_countAllowed + m_countDenied + m_countPending; }

    VaskMapT<K, void*>& GetMap() { return m_map; }

  protected:
    // Removes every entry (snapshot of the keys): count lowered, removed raised, entry
    // disposed of, record freed. For the destructor of a derived table.
    void removeAll()
    {
        VaskArrayListT<K> keys(m_map.size());
        if (!m_map.getKeys(keys)) {
            return;
        }
        for (int i = 0; i < keys.size(); ++i) {
            (void)RemoveEntry(keys.get(i));
        }
    }

  private:
    int32_t* countOf(VaskNacState state)
    {
        switch (state) {
        case VASK_NAC_STATE_ALLOWED:
            return &m_countAllowed;
        case VASK_NAC_STATE_DENIED:
            return &m_countDenied;
        case VASK_NAC_STATE_PENDING:
            return &m_countPending;
        default:
            return nullptr;
        }
    }
    static bool countOfConst(VaskNacState state)
    {
        return state == VASK_NAC_STATE_ALLOWED || state == VASK_NAC_STATE_DENIED ||
               state == VASK_NAC_STATE_PENDING;
    }
    int32_t maximumOf(VaskNacState state) const
    {
        switch (state) {
        case VASK_NAC_STATE_ALLOWED:
            return m_maxAllowed;
        case VASK_NAC_STATE_DENIED:
            return m_maxDenied;
        case VASK_NAC_STATE_PENDING:
            return m_maxPending;
        default:
            return 0;
        }
    }

    VaskMapT<K, void*>& m_map;
    bool m_autoMode;
    int32_t m_maxAllowed;
    int32_t m_maxDenied;
    int32_t m_maxPending;
    int32_t m_countAllowed;
    int32_t m_countDenied;
    int32_t m_countPending;
};

#endif
