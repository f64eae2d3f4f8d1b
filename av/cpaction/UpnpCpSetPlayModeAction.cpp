// UpnpCpSetPlayModeAction: binds "SetPlayMode" and converts its arguments through the action frame.
#include "UpnpCpSetPlayModeAction.h"

UpnpCpSetPlayModeAction::UpnpCpSetPlayModeAction(UpnpCpService* service, uint32_t instanceId,
                                                 const char* newPlayMode)
    : UpnpCpAvAction("SetPlayMode", service)
{
    setInArgs(in("InstanceID", instanceId), in("NewPlayMode", newPlayMode));
}

int UpnpCpSetPlayModeAction::storeOutArgs()
{
    return 0;
}
