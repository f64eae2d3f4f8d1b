// UpnpCpGetSystemUpdateIDAction: binds "GetSystemUpdateID" and converts its arguments through the action
// frame.
#include "UpnpCpGetSystemUpdateIDAction.h"

UpnpCpGetSystemUpdateIDAction::UpnpCpGetSystemUpdateIDAction(UpnpCpService* service)
    : UpnpCpAvAction("GetSystemUpdateID", service), m_id(0)
{
}

int UpnpCpGetSystemUpdateIDAction::storeOutArgs()
{
    return readOutArgs(out("Id", m_id));
}
