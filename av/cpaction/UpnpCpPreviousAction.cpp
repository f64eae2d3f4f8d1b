// UpnpCpPreviousAction: binds "Previous" and converts its arguments through the action frame.
#include "UpnpCpPreviousAction.h"

UpnpCpPreviousAction::UpnpCpPreviousAction(UpnpCpService* service, uint32_t instanceId)
    : UpnpCpAvAction("Previous", service)
{
    setInArgs(in("InstanceID", instanceId));
}

int UpnpCpPreviousAction::storeOutArgs()
{
    return 0;
}
