// UpnpCpGetCurrentTransportActionsAction: binds "GetCurrentTransportActions" and converts its arguments
// through the action frame.
#include "UpnpCpGetCurrentTransportActionsAction.h"

UpnpCpGetCurrentTransportActionsAction::UpnpCpGetCurrentTransportActionsAction(UpnpCpService* service,
                                                                               uint32_t instanceId)
    : UpnpCpAvAction("GetCurrentTransportActions", service)
{
    setInArgs(in("InstanceID", instanceId));
}

int UpnpCpGetCurrentTransportActionsAction::storeOutArgs()
{
    return readOutArgs(out("Actions", m_actions));
}
