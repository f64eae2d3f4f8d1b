// The device access control's table: the table template over clients keyed by MAC, with
// the listeners (masked by whether an offer runs) and the visitors over a key snapshot.
#ifndef VASK_DEV_NAC_CORE_H
#define VASK_DEV_NAC_CORE_H

#include "VaskDevNacEntry.h"
#include "VaskDevNacEvent.h"
#include "VaskDevNacListener.h"
#include "VaskDevNacVisitor.h"
#include "VaskNacCoreT.h"

class VaskDevNac;
class VaskDevNacCore;

// Every operation except the listener registration runs with the owner's table mutex
// held by the caller. Lock order: table mutex, then the listener mutex.
class VaskDevNacCore : public VaskNacCoreT<VaskDevNacCore, VaskDevNac, VaskDevNacEntry, VaskDevNacListener,
                                           VaskDevNacVisitor, VaskDevNacEvent>
{
  public:
    VaskDevNacCore(VaskDevNac& owner, VaskMapT<VaskString, void*>& map, int maxAllowed, int maxDenied,
                   int maxPending);
    // Removes every entry (removed events raised, entries deleted).
    ~VaskDevNacCore() override;

    // Only the listener mutex is taken. 0 (also for null, which is not registered);
    // VASK_ERR_INVALID when already registered; VASK_ERR_LISTENER when there is no room.
    int AddNacListener(VaskDevNacListener* listener, int mask);
    // 0, or VASK_ERR_FAILURE when not registered.
    int RemoveNacListener(VaskDevNacListener* listener) { return removeListener(listener); }
};

#endif
