// The ListPresets action of a remote RenderingControl service, one call per object.
#ifndef UPNP_CP_LIST_PRESETS_ACTION_H
#define UPNP_CP_LIST_PRESETS_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpListPresetsAction : public UpnpCpAvAction
{
  public:
    UpnpCpListPresetsAction(UpnpCpService* service, uint32_t instanceId);
    ~UpnpCpListPresetsAction() override {}

    VaskCsvString* GetCurrentPresetNameList() { return take(m_currentPresetNameList); } // hands over

  protected:
    int storeOutArgs() override;

  private:
    std::unique_ptr<VaskCsvString> m_currentPresetNameList;
};

#endif
