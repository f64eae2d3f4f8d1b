// UpnpCpGetDeviceCapabilitiesAction: binds "GetDeviceCapabilities" and converts its arguments through the
// action frame.
#include "UpnpCpGetDeviceCapabilitiesAction.h"

// Asks one transport instance for its media and recording capabilities and reads them as three
// comma-separated lists.
UpnpCpGetDeviceCapabilitiesAction::UpnpCpGetDeviceCapabilitiesAction(UpnpCpService* service,
                                                                     uint32_t instanceId)
    : UpnpCpAvAction("GetDeviceCapabilities", service)
{
    setInArgs(in("InstanceID", instanceId));
}

int UpnpCpGetDeviceCapabilitiesAction::storeOutArgs()
{
    // An empty argument gives an empty list, not null. If RecMedia fails, m_playMedia stays filled
    // and m_recQualityModes is not read.
    return readOutArgs(out("PlayMedia", m_playMedia), out("RecMedia", m_recMedia),
                       out("RecQualityModes", m_recQualityModes));
}
