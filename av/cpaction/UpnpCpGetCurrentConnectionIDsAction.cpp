// UpnpCpGetCurrentConnectionIDsAction: binds "GetCurrentConnectionIDs" and converts its arguments through the
// action frame.
#include "UpnpCpGetCurrentConnectionIDsAction.h"

UpnpCpGetCurrentConnectionIDsAction::UpnpCpGetCurrentConnectionIDsAction(UpnpCpService* service)
    : UpnpCpAvAction("GetCurrentConnectionIDs", service)
{
}

int UpnpCpGetCurrentConnectionIDsAction::storeOutArgs()
{
    return readOutArgs(out("ConnectionIDs", m_connectionIds));
}
