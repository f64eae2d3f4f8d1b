// The control point's access-control table with its listeners and visitors.
#include "CclNacCore.h"

#include "CclNac.h"
#include "CclNacEvent.h"

CclNacCore::CclNacCore(CclNac& owner, VaskMapT<VaskString, void*>& map, int maxAllowed, int maxDenied,
                       int maxPending)
    : VaskNacCoreT(owner, map, maxAllowed, maxDenied, maxPending, VASK_LOCK_RANK_CCL_NAC_LISTENER,
                   "CclNacCore listeners")
{
}

CclNacCore::~CclNacCore()
{
    removeAll();
}
