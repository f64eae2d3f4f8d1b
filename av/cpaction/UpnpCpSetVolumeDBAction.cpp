// UpnpCpSetVolumeDBAction: binds "SetVolumeDB" and converts its arguments through the action frame.
#include "UpnpCpSetVolumeDBAction.h"

UpnpCpSetVolumeDBAction::UpnpCpSetVolumeDBAction(UpnpCpService* service, uint32_t instanceId,
                                                 const char* channel, int32_t desiredVolume)
    : UpnpCpAvAction("SetVolumeDB", service)
{
    setInArgs(in("InstanceID", instanceId), in("Channel", channel), in("DesiredVolume", desiredVolume));
}

int UpnpCpSetVolumeDBAction::storeOutArgs()
{
    return 0;
}
