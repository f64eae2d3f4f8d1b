// The SetVolumeDB action of a remote RenderingControl service, one call per object.
#ifndef UPNP_CP_SET_VOLUME_DBACTION_H
#define UPNP_CP_SET_VOLUME_DBACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpSetVolumeDBAction : public UpnpCpAvAction
{
  public:
    UpnpCpSetVolumeDBAction(UpnpCpService* service, uint32_t instanceId, const char* channel,
                            int32_t desiredVolume);
    ~UpnpCpSetVolumeDBAction() override {}

  protected:
    int storeOutArgs() override;
};

#endif
