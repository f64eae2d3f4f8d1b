// UpnpCpPauseAction: binds "Pause" and converts its arguments through the action frame.
#include "UpnpCpPauseAction.h"

UpnpCpPauseAction::UpnpCpPauseAction(UpnpCpService* service, uint32_t instanceId)
    : UpnpCpAvAction("Pause", service)
{
    setInArgs(in("InstanceID", instanceId));
}

int UpnpCpPauseAction::storeOutArgs()
{
    return 0;
}
