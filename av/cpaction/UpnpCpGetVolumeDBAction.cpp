// UpnpCpGetVolumeDBAction: binds "GetVolumeDB" and converts its arguments through the action frame.
#include "UpnpCpGetVolumeDBAction.h"

UpnpCpGetVolumeDBAction::UpnpCpGetVolumeDBAction(UpnpCpService* service, uint32_t instanceId,
                                                 const char* channel)
    : UpnpCpAvAction("GetVolumeDB", service), m_currentVolume(0)
{
    setInArgs(in("InstanceID", instanceId), in("Channel", channel));
}

int UpnpCpGetVolumeDBAction::storeOutArgs()
{
    return readOutArgs(out("CurrentVolume", m_currentVolume));
}
