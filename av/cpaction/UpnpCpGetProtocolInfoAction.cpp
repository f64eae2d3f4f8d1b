// UpnpCpGetProtocolInfoAction: binds "GetProtocolInfo" and converts its arguments through the action frame.
#include "UpnpCpGetProtocolInfoAction.h"

UpnpCpGetProtocolInfoAction::UpnpCpGetProtocolInfoAction(UpnpCpService* service)
    : UpnpCpAvAction("GetProtocolInfo", service)
{
}

int UpnpCpGetProtocolInfoAction::storeOutArgs()
{
    return readOutArgs(out("Source", m_source), out("Sink", m_sink));
}
