// UpnpCpX_GetDeviceInfoAction: binds "X_GetDeviceInfo" and converts its arguments through the action frame.
#include "UpnpCpX_GetDeviceInfoAction.h"

UpnpCpX_GetDeviceInfoAction::UpnpCpX_GetDeviceInfoAction(UpnpCpService* service)
    : UpnpCpAvAction("X_GetDeviceInfo", service), m_singerCapability(0), m_transportPort(0)
{
}

int UpnpCpX_GetDeviceInfoAction::storeOutArgs()
{
    return readOutArgs(out("SingerCapability", m_singerCapability), out("TransportPort", m_transportPort));
}
