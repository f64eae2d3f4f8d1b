// UpnpCpStopAction: binds "Stop" and converts its arguments through the action frame.
#include "UpnpCpStopAction.h"

UpnpCpStopAction::UpnpCpStopAction(UpnpCpService* service, uint32_t instanceId)
    : UpnpCpAvAction("Stop", service)
{
    setInArgs(in("InstanceID", instanceId));
}

int UpnpCpStopAction::storeOutArgs()
{
    return 0;
}
