// UpnpCpNextAction: binds "Next" and converts its arguments through the action frame.
#include "UpnpCpNextAction.h"

UpnpCpNextAction::UpnpCpNextAction(UpnpCpService* service, uint32_t instanceId)
    : UpnpCpAvAction("Next", service)
{
    setInArgs(in("InstanceID", instanceId));
}

int UpnpCpNextAction::storeOutArgs()
{
    return 0;
}
