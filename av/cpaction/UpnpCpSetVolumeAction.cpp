// UpnpCpSetVolumeAction: binds "SetVolume" and converts its arguments through the action frame.
#include "UpnpCpSetVolumeAction.h"

UpnpCpSetVolumeAction::UpnpCpSetVolumeAction(UpnpCpService* service, uint32_t instanceId, const char* channel,
                                             uint32_t desiredVolume)
    : UpnpCpAvAction("SetVolume", service)
{
    setInArgs(in("InstanceID", instanceId), in("Channel", channel), in("DesiredVolume", desiredVolume));
}

int UpnpCpSetVolumeAction::storeOutArgs()
{
    return 0;
}
