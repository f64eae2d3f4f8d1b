// UpnpCpX_EntryAction: binds "X_Entry" and converts its arguments through the action frame.
#include "UpnpCpX_EntryAction.h"

UpnpCpX_EntryAction::UpnpCpX_EntryAction(UpnpCpService* service, uint32_t singerSessionId,
                                         const VaskCsvString& listenerList)
    : UpnpCpAvAction("X_Entry", service)
{
    setInArgs(in("SingerSessionID", singerSessionId), in("ListenerList", listenerList));
}

int UpnpCpX_EntryAction::storeOutArgs()
{
    return 0;
}
