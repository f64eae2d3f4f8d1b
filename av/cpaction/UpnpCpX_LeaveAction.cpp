// UpnpCpX_LeaveAction: binds "X_Leave" and converts its arguments through the action frame.
#include "UpnpCpX_LeaveAction.h"

UpnpCpX_LeaveAction::UpnpCpX_LeaveAction(UpnpCpService* service, uint32_t singerSessionId,
                                         const VaskCsvString& listenerList)
    : UpnpCpAvAction("X_Leave", service)
{
    setInArgs(in("SingerSessionID", singerSessionId), in("ListenerList", listenerList));
}

int UpnpCpX_LeaveAction::storeOutArgs()
{
    return 0;
}
