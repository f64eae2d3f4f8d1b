// The device access control's table: the table template over clients keyed by MAC, with
// the listeners (masked by whether an offer runs) and the visitors over a key snapshot.
#ifndef VASK_DEV_NAC_CORE_H
#define VASK_DEV_NAC_CORE_H

#include "VaskArrayListT.h"
#include "VaskDevNacEntry.h"
#include "VaskDevNacListener.h"
#include "VaskDevNacVisitor.h"
#include "VaskMutex.h"
#include "VaskNacT.h"
#include "VaskString.h"

class VaskDevNac;

// Every operation except the listener registration runs with the owner's table mutex
// held by the caller. Lock order: table mutex, then the listener mutex.
class VaskDevNacCore : public VaskNacT<VaskString, VaskDevNacEntry*>
{
  public:
    // Listener mask bits.
    static const int m_MASK_IN_OFFER = 1; // events raised while an access is offered
    static const int m_MASK_OTHER = 2;    // events raised at any other time

    struct VaskNacListenerEntry {
        VaskDevNacListener* listener;
        int mask;
        bool operator==(const VaskNacListenerEntry& other) const { return listener == other.listener; }
    };

    VaskDevNacCore(VaskDevNac& owner, VaskMapT<VaskString, void*>& map, int maxAllowed, int maxDenied,
                   int maxPending);
    // Removes every entry (removed events raised, entries deleted).
    ~VaskDevNacCore() override;

    void EntryChanged(VaskNacEvent event, VaskString const& key, VaskDevNacEntry* const& entry,
                      VaskNacState newState, VaskNacState oldState) override;
    void ModeChanged(bool autoMode) override;
    bool GetOldestKey(VaskString& key) override;
    void Dispose(VaskString const& key, VaskDevNacEntry* const& entry) override;

    int NumOfEntries() const { return GetTotalCount(); }
    // -1 for a value other than allowed, denied or pending.
    int NumOfEntries(VaskNacState state) const { return GetCount(state); }
    // Every entry in map order until the visitor returns false. 0, or VASK_ERR_FAILURE when
    // the key snapshot cannot be made.
    int AcceptVisitor(VaskDevNacVisitor& visitor);
    // The one entry of the key; VASK_ERR_FAILURE when absent.
    int AcceptVisitor(VaskString const& key, VaskDevNacVisitor& visitor);

    // Only the listener mutex is taken. 0 (also for null, which is not registered);
    // VASK_ERR_INVALID when already registered; VASK_ERR_LISTENER when there is no room.
    int AddNacListener(VaskDevNacListener* listener, int mask);
    // 0, or VASK_ERR_FAILURE when not registered.
    int RemoveNacListener(VaskDevNacListener* listener);

    // Set and cleared by the owner under the table mutex around an offer.
    void SetInOffer(bool inOffer) { m_inOffer = inOffer; }
    bool IsInOffer() const { return m_inOffer; }

  private:
    VaskDevNac& m_owner;
    VaskMutex m_listenerMutex;
    VaskArrayListT<VaskNacListenerEntry> m_listeners;
    bool m_inOffer;
};

#endif
