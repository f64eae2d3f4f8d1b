// The device access control's table with its listeners and visitors.
#include "VaskDevNacCore.h"

#include "VaskDevNac.h"
#include "VaskDevNacEvent.h"

// Hands the table's set-up to the template base and empties the table in the destructor, while the
// object is still a complete VaskDevNacCore for removed events to refer to.
VaskDevNacCore::VaskDevNacCore(VaskDevNac& owner, VaskMapT<VaskString, void*>& map, int maxAllowed,
                               int maxDenied, int maxPending)
    : VaskNacCoreT(owner, map, maxAllowed, maxDenied, maxPending)
{
}

VaskDevNacCore::~VaskDevNacCore()
{
    removeAll();
}

int VaskDevNacCore::AddNacListener(VaskDevNacListener* listener, int mask)
{
    return listener == nullptr ? VASK_OK : addListener(listener, mask);
}
