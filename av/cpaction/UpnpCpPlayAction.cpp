// UpnpCpPlayAction: binds "Play" and converts its arguments through the action frame.
#include "UpnpCpPlayAction.h"

UpnpCpPlayAction::UpnpCpPlayAction(UpnpCpService* service, uint32_t instanceId, const char* speed)
    : UpnpCpAvAction("Play", service)
{
    setInArgs(in("InstanceID", instanceId), in("Speed", speed));
}

int UpnpCpPlayAction::storeOutArgs()
{
    return 0;
}
