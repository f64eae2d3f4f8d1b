// UpnpCpGetMuteAction: binds "GetMute" and converts its arguments through the action frame.
#include "UpnpCpGetMuteAction.h"

UpnpCpGetMuteAction::UpnpCpGetMuteAction(UpnpCpService* service, uint32_t instanceId, const char* channel)
    : UpnpCpAvAction("GetMute", service), m_currentMute(false)
{
    setInArgs(in("InstanceID", instanceId), in("Channel", channel));
}

int UpnpCpGetMuteAction::storeOutArgs()
{
    return readOutArgs(out("CurrentMute", m_currentMute));
}
