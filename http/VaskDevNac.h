// The device access control: decides for every client request whether the client may use
// the device. Clients are known by MAC (from the ARP cache for their IPv4 address) and kept in
// a table with allowed, denied and pending lists; every decision goes to the device observer.
#ifndef VASK_DEV_NAC_H
#define VASK_DEV_NAC_H

#include <stdint.h>

#include "VaskCsvString.h"
#include "VaskDevNacAccessClassifier.h"
#include "VaskDevNacCore.h"
#include "VaskDevNacEntry.h"
#include "VaskDevNacListener.h"
#include "VaskDevNacVisitor.h"
#include "VaskDeviceObserver.h"
#include "VaskHttpNac.h"
#include "VaskMapT.h"
#include "VaskMutex.h"
#include "VaskNacT.h"
#include "VaskString.h"

// CheckAccess runs on HTTP workers and the SSDP search thread at once. The table mutex
// serialises the table operations and OfferTriggerAccess; the MAC lookup, the classifier and
// the observer run without it. Lock order: table mutex, then the listener mutex. Listener
// events and visitors run with the table mutex held (events also with the listener mutex):
// they must not call this object's operations.
class VaskDevNac : public VaskHttpNac
{
  public:
    // Body bytes the server reads and drops after a denial.
    static const int m_DENIED_BODY_DROP_LIMIT = 20480;
    static const int m_DENIED_STATUS = 403;
    // Size of the MAC text buffer given to the lookup.
    static const unsigned int m_MAC_BUFFER_SIZE = 21;

    // A null map makes the table create its own (room for max(1, sum of the maxima)) and own
    // it; a given map is used and never deleted. Neither classifier nor observer is owned.
    VaskDevNac(VaskDevNacAccessClassifier& classifier, VaskDeviceObserver* observer,
               VaskMapT<VaskString, void*>* map, int maxAllowed, int maxDenied, int maxPending,
               unsigned int arpTimeoutMs, unsigned int arpRetries);
    // Deletes the interface list, the core (every entry removed, removed events raised) and,
    // when owned, the map.
    ~VaskDevNac() override;

    VaskDevNac(const VaskDevNac&) = delete;
    VaskDevNac& operator=(const VaskDevNac&) = delete;

    // VASK_ACCESS_ALLOWED, else VASK_ERR_ACCESS_DENIED with the response status 403 and the
    // body drop limit set. Nothing else is returned.
    int CheckAccess(VaskHttpAccessInfo& info) override;
    // The pending entry with the smallest access sequence. Takes no lock: the caller holds
    // the table mutex (it is called from inside the table operations).
    virtual bool GetOldestKey(VaskString& key);
    virtual int OfferLocalAccess(VaskHttpAccessInfo& info);
    virtual int OfferTriggerAccess(VaskHttpAccessInfo& info);
    virtual int OfferNonTriggerAccess(VaskHttpAccessInfo& info);
    // Reports the decision to the observer (without one, nothing).
    virtual void NotifyAccessInfo(VaskHttpAccessInfo& info, int result);
    // Looks the client's MAC up on the accessed interface and stores it in the record. 0;
    // the errors of GetAccessedInterface; VASK_ERR_FAILURE (the interface list changed, or the
    // lookup failed); VASK_ERR_NO_MEMORY.
    virtual int GetClientMacAddress(VaskHttpAccessInfo& info);
    // A new entry for the request's client (the caller owns it), null when out of memory.
    virtual VaskDevNacEntry* CreateNacEntry(VaskHttpAccessInfo const& info) = 0;
    // Copies what the request tells about the client into the entry; true when anything changed.
    virtual bool UpdateNacEntry(VaskDevNacEntry& entry, VaskHttpAccessInfo const& info) = 0;

    bool IsMemoryAllocated() const { return m_map != nullptr && m_core != nullptr; }

    // Replaces the interface list with a copy. 0; VASK_ERR_NO_MEMORY or VASK_ERR_INVALID (an
    // invalid list): there is then no list, and every request is denied until a call succeeds.
    int SetInterface(VaskCsvString const& interfaces);
    // The index of the first configured interface whose current IPv4 address is the request's
    // local address; -1 with VASK_ERR_STATE (no list) or VASK_ERR_FAILURE (none matches).
    int GetAccessedInterface(VaskHttpAccessInfo const& info, int* error);

    // Table operations, each under the table mutex.
    int SetAutoMode(bool autoMode);
    bool IsAutoMode();
    VaskNacState GetEntryState(VaskString const& mac);
    // Stamps the entry with the next access sequence, then adds it. On success the table owns
    // the entry; on failure the caller keeps it. VASK_ERR_INVALID for a null entry.
    int AddEntry(VaskString const& mac, VaskDevNacEntry* const& entry, VaskNacState state);
    // Puts an entry under a MAC. An entry already there goes to previous (the caller takes it
    // over), except when it is the very entry given. On success the table owns entry; on
    // failure (previous then null) the caller keeps it. VASK_ERR_INVALID for a null entry or
    // state NONE (previous untouched); VASK_ERR_FAILURE; VASK_ERR_NO_MEMORY.
    int SetEntry(VaskString const& mac, VaskDevNacEntry* const& entry, VaskNacState state,
                 VaskDevNacEntry const*& previous);
    // A move to a full pending list first evicts the oldest pending entry.
    int ChangeEntryState(VaskString const& mac, VaskNacState state);
    int RemoveEntry(VaskString const& mac);
    int AcceptVisitor(VaskDevNacVisitor& visitor);
    int AcceptVisitor(VaskString const& mac, VaskDevNacVisitor& visitor);
    int NumOfEntries();
    int NumOfEntries(VaskNacState state);

    // A listener stays registered until removed, and the destructor's removed events still
    // reach it: it must outlive the table or be removed first.
    // Only the listener mutex is taken. Masks: VaskDevNacCore::m_MASK_IN_OFFER (events during
    // an offer), m_MASK_OTHER (all others). 0 (also for null, not registered);
    // VASK_ERR_INVALID when already registered; VASK_ERR_LISTENER when there is no room.
    int AddNacListener(VaskDevNacListener* listener, int mask);
    // 0, or VASK_ERR_FAILURE when not registered.
    int RemoveNacListener(VaskDevNacListener* listener);

  protected:
    // The name of the interface at index, copied under the table mutex (the list may have
    // been replaced since the index was found). VASK_ERR_STATE without a list;
    // VASK_ERR_FAILURE for an index out of range, a missing name or one that does not fit.
    int copyInterfaceName(int index, char* out, unsigned int size);
    // Sets the denial's status and drop limit; VASK_ERR_ACCESS_DENIED.
    int completeDenial(VaskHttpAccessInfo& info);
    // Notifies the denial and completes it.
    int deny(VaskHttpAccessInfo& info);
    // Offers the request to the trigger or non-trigger check its classified kind calls for;
    // false (result untouched) for a kind that neither covers.
    bool offerByKind(VaskHttpAccessInfo& info, int* result);
    void stamp(VaskDevNacEntry& entry) { entry.SetAccessSequence(m_accessSequence++); }

    VaskDevNacAccessClassifier& m_classifier;
    VaskDeviceObserver* m_observer;
    VaskCsvString* m_interfaces;
    VaskMapT<VaskString, void*>* m_map;
    VaskMutex m_mutex;
    VaskDevNacCore* m_core;
    bool m_ownsMap;
    uint32_t m_accessSequence;
    uint32_t m_arpTimeoutMs;
    uint32_t m_arpRetries;
};

#endif
