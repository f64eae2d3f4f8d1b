// UpnpCpX_AbortAction: binds "X_Abort" and converts its arguments through the action frame.
#include "UpnpCpX_AbortAction.h"

UpnpCpX_AbortAction::UpnpCpX_AbortAction(UpnpCpService* service, uint32_t singerSessionId)
    : UpnpCpAvAction("X_Abort", service)
{
    setInArgs(in("SingerSessionID", singerSessionId));
}

int UpnpCpX_AbortAction::storeOutArgs()
{
    return 0;
}
