// The control point's access-control table: the table template over devices keyed by UDN,
// with the listeners (masked by whether an alive is being offered) and the visitors over a
// snapshot of the keys.
#ifndef CCL_NAC_CORE_H
#define CCL_NAC_CORE_H

#include "CclNacEntry.h"
#include "CclNacListener.h"
#include "CclNacVisitor.h"
#include "VaskArrayListT.h"
#include "VaskMutex.h"
#include "VaskNacT.h"
#include "VaskString.h"

class CclNac;

// Every operation except the listener registration runs with the owner's table mutex held
// by the caller. Lock order: table mutex, then the listener mutex.
class CclNacCore : public VaskNacT<VaskString, CclNacEntry*>
{
  public:
    // Listener mask bits.
    static const int m_MASK_IN_OFFER = 1; // events raised while OfferAlive runs
    static const int m_MASK_OTHER = 2;    // events raised at any other time

    struct CclNacListenerEntry {
        CclNacListener* listener;
        int mask;
        bool operator==(const CclNacListenerEntry& other) const { return listener == other.listener; }
    };

    CclNacCore(CclNac& owner, VaskMapT<VaskString, void*>& map, int maxAllowed, int maxDenied,
               int maxPending);
    // Removes every entry (removed events raised, entries deleted).
    ~CclNacCore() override;

    void EntryChanged(VaskNacEvent event, VaskString const& key, CclNacEntry* const& entry,
                      VaskNacState newState, VaskNacState oldState) override;
    // To every listener, whatever its mask.
    void ModeChanged(bool autoMode) override;
    bool GetOldestKey(VaskString& key) override;
    void Dispose(VaskString const& key, CclNacEntry* const& entry) override;

    int NumOfEntries() const { return GetTotalCount(); }
    // -1 for a value other than allowed, denied or pending.
    int NumOfEntries(VaskNacState state) const { return GetCount(state); }
    // Every entry in map order until the visitor returns false. 0, or VASK_ERR_FAILURE when
    // the key snapshot cannot be made.
    int AcceptVisitor(CclNacVisitor& visitor);
    // The one entry of the UDN; VASK_ERR_FAILURE when absent.
    int AcceptVisitor(VaskString const& udn, CclNacVisitor& visitor);

    // Only the listener mutex is taken. False for null, a listener already registered
    // (whatever its mask) or no room.
    bool AddNacListener(CclNacListener* listener, int mask);
    // False when not registered.
    bool RemoveNacListener(CclNacListener* listener);

    // Set and cleared by the owner under the table mutex around an offer.
    void SetInOffer(bool inOffer) { m_inOffer = inOffer; }
    bool IsInOffer() const { return m_inOffer; }

  private:
    CclNac& m_owner;
    VaskMutex m_listenerMutex;
    VaskArrayListT<CclNacListenerEntry> m_listeners;
    bool m_inOffer;
};

#endif
