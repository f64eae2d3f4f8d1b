// The core's placeholder X_GetTrovelInfo action.
#include "VaskImsCdsX_GetTrovelInfo.h"

#include "UpnpStatus.h"

// Ignores its arguments and fails each call, so the caller must clear the outputs before calling.
int VaskImsCdsX_GetTrovelInfo::DoX_GetTrovelInfo(const char*, const char*, char**, char**, char**, char**,
                                                 char**, char**, uint32_t*, uint32_t*, uint32_t*)
{
    return UPNP_ERR_DEV_ACTION_FAILED;
}
