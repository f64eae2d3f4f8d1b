// UpnpCpGetTransportInfoAction: binds "GetTransportInfo" and converts its arguments through the action frame.
#include "UpnpCpGetTransportInfoAction.h"

// The state starts as UPNP_AVT_STOPPED, so reading it before a reply has been stored looks the
// same as a device that really is stopped. The two strings start null instead.
UpnpCpGetTransportInfoAction::UpnpCpGetTransportInfoAction(UpnpCpService* service, uint32_t instanceId)
    : UpnpCpAvAction("GetTransportInfo", service), m_currentTransportState(UPNP_AVT_STOPPED)
{
    setInArgs(in("InstanceID", instanceId));
}

int UpnpCpGetTransportInfoAction::storeOutArgs()
{
    return readOutArgs(out("CurrentTransportState", m_currentTransportState),
                       out("CurrentTransportStatus", m_currentTransportStatus),
                       out("CurrentSpeed", m_currentSpeed));
}
