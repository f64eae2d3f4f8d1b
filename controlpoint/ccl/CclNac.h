// The control point's access control by UDN: every device it has heard of, allowed, denied
// or pending, each with limits. An alive offered for a new UDN is admitted while auto mode is
// on and there is room, and otherwise waits as pending (the longest-untouched pending entry
// making way); listeners hear of every change, visitors walk the entries.
#ifndef CCL_NAC_H
#define CCL_NAC_H

#include <stdint.h>

#include "CclNacAliveHandler.h"
#include "CclNacCore.h"
#include "CclNacEntry.h"
#include "CclNacListener.h"
#include "CclNacVisitor.h"
#include "VaskMapT.h"
#include "VaskMutex.h"
#include "VaskNacT.h"
#include "VaskString.h"

class CclDevice;

// The table mutex serialises every operation except the listener registration and
// GetOldestKey. Listener events, the alive handler and visitors run on the caller's thread
// with the table mutex held (events also with the listener mutex inside it): they must not
// call this object's locking operations. Lock order: table mutex, listener mutex, then what
// the listeners take.
class CclNac
{
  public:
    // Unless stated otherwise: 0; VASK_ERR_FAILURE refused or not found; VASK_ERR_NO_MEMORY;
    // VASK_ERR_INVALID for a bad argument.

    // A null map makes the table create its own (room for max(1, sum of the maxima)) and own
    // it; a given map is used and never deleted.
    CclNac(VaskMapT<VaskString, void*>* map, int maxAllowed, int maxDenied, int maxPending);
    // Deletes the core (every entry removed, a removed event per entry to the listeners still
    // registered) and, when owned, the map.
    virtual ~CclNac();

    CclNac(const CclNac&) = delete;
    CclNac& operator=(const CclNac&) = delete;

    // Called when a byebye command has run; does nothing here.
    virtual void OfferByebye(char const* udn);
    // The pending entry with the smallest access sequence. Takes no lock: the caller holds
    // the table mutex (it is called from inside the table operations).
    virtual bool GetOldestKey(VaskString& key);
    // A new entry for the device (the caller owns it), null when out of memory.
    virtual CclNacEntry* CreateNacEntry(CclDevice const& device) = 0;
    // Copies what the device tells into the entry; true when anything changed.
    virtual bool UpdateNacEntry(CclNacEntry& entry, CclDevice const& device) = 0;
    // False keeps the device out of the table; true here.
    virtual bool IsAvailable(CclDevice const& device);

    bool IsMemoryAllocated() const { return m_map != nullptr && m_core != nullptr; }

    // Offers a device whose alive was fetched. A known UDN keeps its state (its entry is
    // refreshed, a changed event raised when that changed it); a new one becomes allowed or
    // pending. 0: the handler was called and owns the device, whatever the state (without a
    // handler the caller keeps it). VASK_ERR_FAILURE: no handler was called and the caller
    // keeps the device (null device, null or empty UDN, IsAvailable false, no entry made,
    // no room left).
    int OfferAlive(VaskString const& udn, CclDevice* device, CclNacAliveHandler* handler);
    // Stamps the UDN's entry with the next access sequence and returns its state; NONE
    // (nothing stamped, the sequence not advanced) when absent.
    VaskNacState TouchEntry(VaskString const& udn);
    VaskNacState GetEntryState(VaskString const& udn);
    // Stamps the entry with the next access sequence, then adds it. On success the table
    // owns the entry; on failure the caller keeps it (its old stamp restored).
    int AddEntry(VaskString const& udn, CclNacEntry* const& entry, VaskNacState state);
    // Puts an entry under a UDN. An entry already there goes to previous (the caller takes it
    // over), except when it is the very entry given. On success the table owns entry; on
    // failure (previous then null) the caller keeps it. VASK_ERR_INVALID for a null entry or
    // state NONE (previous untouched).
    int SetEntry(VaskString const& udn, CclNacEntry* const& entry, VaskNacState state,
                 CclNacEntry const*& previous);
    // A move to a full pending list first evicts the oldest pending entry. VASK_ERR_FAILURE
    // for NONE or another value than 1-3, an absent UDN, or a full target list.
    int ChangeEntryState(VaskString const& udn, VaskNacState state);
    int RemoveEntry(VaskString const& udn);
    // Every entry in map order until the visitor returns false.
    int AcceptVisitor(CclNacVisitor& visitor);
    int AcceptVisitor(VaskString const& udn, CclNacVisitor& visitor);
    // Auto mode starts on. Always 0; ModeChanged reaches every listener when the mode changes.
    int SetAutoMode(bool autoMode);
    bool IsAutoMode();
    int NumOfEntries();
    // -1 for a value other than allowed, denied or pending.
    int NumOfEntries(VaskNacState state);

    // Only the listener mutex is taken. Masks: CclNacCore::m_MASK_IN_OFFER (events during
    // OfferAlive), m_MASK_OTHER (all others). A listener stays registered until removed, and
    // the destructor's removed events still reach it. False for null, a listener already
    // registered (whatever its mask) or no room.
    bool AddNacListener(CclNacListener* listener, int mask);
    // False when not registered.
    bool RemoveNacListener(CclNacListener* listener);

  protected:
    void stamp(CclNacEntry& entry) { entry.SetAccessSequence(m_touchSequence++); }

    VaskMapT<VaskString, void*>* m_map;
    VaskMutex m_mutex;
    CclNacCore* m_core;
    bool m_ownsMap;
    uint32_t m_touchSequence; // wraps modulo 2^32
};

#endif
