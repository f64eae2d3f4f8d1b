// The control point's access-control table: the table template over devices keyed by UDN,
// with the listeners (masked by whether an alive is being offered) and the visitors over a
// snapshot of the keys.
#ifndef CCL_NAC_CORE_H
#define CCL_NAC_CORE_H

#include "CclNacEntry.h"
#include "CclNacEvent.h"
#include "CclNacListener.h"
#include "CclNacVisitor.h"
#include "VaskNacCoreT.h"

class CclNac;
class CclNacCore;

// Every operation except the listener registration runs with the owner's table mutex held
// by the caller. Lock order: table mutex, then the listener mutex. The in-offer mask bit
// marks events raised while OfferAlive runs.
class CclNacCore
    : public VaskNacCoreT<CclNacCore, CclNac, CclNacEntry, CclNacListener, CclNacVisitor, CclNacEvent>
{
  public:
    CclNacCore(CclNac& owner, VaskMapT<VaskString, void*>& map, int maxAllowed, int maxDenied,
               int maxPending);
    // Removes every entry (removed events raised, entries deleted).
    ~CclNacCore() override;

    // Only the listener mutex is taken. False for null, a listener already registered
    // (whatever its mask) or no room.
    bool AddNacListener(CclNacListener* listener, int mask) { return addListener(listener, mask) == VASK_OK; }
    // False when not registered.
    bool RemoveNacListener(CclNacListener* listener)
    {
        return listener != nullptr && removeListener(listener) == VASK_OK;
    }
};

#endif
