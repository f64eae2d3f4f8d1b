// UpnpCpSeekAction: binds "Seek" and converts its arguments through the action frame.
#include "UpnpCpSeekAction.h"

UpnpCpSeekAction::UpnpCpSeekAction(UpnpCpService* service, uint32_t instanceId, UpnpAvtSeekMode unit,
                                   const char* target)
    : UpnpCpAvAction("Seek", service)
{
    setInArgs(in("InstanceID", instanceId), in("Unit", unit), in("Target", target));
}

int UpnpCpSeekAction::storeOutArgs()
{
    return 0;
}
