// UpnpCpX_GetConflictListAction: binds "X_GetConflictList" and converts its arguments through the action
// frame.
#include "UpnpCpX_GetConflictListAction.h"

UpnpCpX_GetConflictListAction::UpnpCpX_GetConflictListAction(UpnpCpService* service,
                                                             const UpnpXSrsResult& elements)
    : UpnpCpAvAction("X_GetConflictList", service)
{
    setInArgs(in("Elements", elements));
}

int UpnpCpX_GetConflictListAction::storeOutArgs()
{
    return readOutArgs(out("Result", m_result));
}
