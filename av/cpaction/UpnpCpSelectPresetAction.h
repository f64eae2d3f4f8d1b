// The SelectPreset action of a remote RenderingControl service, one call per object.
#ifndef UPNP_CP_SELECT_PRESET_ACTION_H
#define UPNP_CP_SELECT_PRESET_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpSelectPresetAction : public UpnpCpAvAction
{
  public:
    UpnpCpSelectPresetAction(UpnpCpService* service, uint32_t instanceId, const char* presetName);
    ~UpnpCpSelectPresetAction() override {}

  protected:
    int storeOutArgs() override;
};

#endif
