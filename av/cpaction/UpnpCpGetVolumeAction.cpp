// UpnpCpGetVolumeAction: binds "GetVolume" and converts its arguments through the action frame.
#include "UpnpCpGetVolumeAction.h"

UpnpCpGetVolumeAction::UpnpCpGetVolumeAction(UpnpCpService* service, uint32_t instanceId, const char* channel)
    : UpnpCpAvAction("GetVolume", service), m_currentVolume(0)
{
    setInArgs(in("InstanceID", instanceId), in("Channel", channel));
}

int UpnpCpGetVolumeAction::storeOutArgs()
{
    return readOutArgs(out("CurrentVolume", m_currentVolume));
}
