// UpnpCpConnectionCompleteAction: binds "ConnectionComplete" and converts its arguments through the action
// frame.
#include "UpnpCpConnectionCompleteAction.h"

UpnpCpConnectionCompleteAction::UpnpCpConnectionCompleteAction(UpnpCpService* service, int32_t connectionId)
    : UpnpCpAvAction("ConnectionComplete", service)
{
    setInArgs(in("ConnectionID", connectionId));
}

int UpnpCpConnectionCompleteAction::storeOutArgs()
{
    return 0;
}
