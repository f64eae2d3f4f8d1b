// UpnpCpSetMuteAction: binds "SetMute" and converts its arguments through the action frame.
#include "UpnpCpSetMuteAction.h"

UpnpCpSetMuteAction::UpnpCpSetMuteAction(UpnpCpService* service, uint32_t instanceId, const char* channel,
                                         bool desiredMute)
    : UpnpCpAvAction("SetMute", service)
{
    setInArgs(in("InstanceID", instanceId), in("Channel", channel), in("DesiredMute", desiredMute));
}

int UpnpCpSetMuteAction::storeOutArgs()
{
    return 0;
}
