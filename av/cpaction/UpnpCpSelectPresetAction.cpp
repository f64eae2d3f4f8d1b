// UpnpCpSelectPresetAction: binds "SelectPreset" and converts its arguments through the action frame.
#include "UpnpCpSelectPresetAction.h"

UpnpCpSelectPresetAction::UpnpCpSelectPresetAction(UpnpCpService* service, uint32_t instanceId,
                                                   const char* presetName)
    : UpnpCpAvAction("SelectPreset", service)
{
    setInArgs(in("InstanceID", instanceId), in("PresetName", presetName));
}

int UpnpCpSelectPresetAction::storeOutArgs()
{
    return 0;
}
