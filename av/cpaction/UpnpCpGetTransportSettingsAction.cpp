// UpnpCpGetTransportSettingsAction: binds "GetTransportSettings" and converts its arguments through the
// action frame.
#include "UpnpCpGetTransportSettingsAction.h"

UpnpCpGetTransportSettingsAction::UpnpCpGetTransportSettingsAction(UpnpCpService* service,
                                                                   uint32_t instanceId)
    : UpnpCpAvAction("GetTransportSettings", service)
{
    setInArgs(in("InstanceID", instanceId));
}

int UpnpCpGetTransportSettingsAction::storeOutArgs()
{
    return readOutArgs(out("PlayMode", m_playMode), out("RecQualityMode", m_recQualityMode));
}
