// UpnpCpRecordAction: binds "Record" and converts its arguments through the action frame.
#include "UpnpCpRecordAction.h"

UpnpCpRecordAction::UpnpCpRecordAction(UpnpCpService* service, uint32_t instanceId)
    : UpnpCpAvAction("Record", service)
{
    setInArgs(in("InstanceID", instanceId));
}

int UpnpCpRecordAction::storeOutArgs()
{
    return 0;
}
