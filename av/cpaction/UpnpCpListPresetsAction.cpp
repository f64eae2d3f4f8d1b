// UpnpCpListPresetsAction: binds "ListPresets" and converts its arguments through the action frame.
#include "UpnpCpListPresetsAction.h"

UpnpCpListPresetsAction::UpnpCpListPresetsAction(UpnpCpService* service, uint32_t instanceId)
    : UpnpCpAvAction("ListPresets", service)
{
    setInArgs(in("InstanceID", instanceId));
}

int UpnpCpListPresetsAction::storeOutArgs()
{
    return readOutArgs(out("CurrentPresetNameList", m_currentPresetNameList));
}
