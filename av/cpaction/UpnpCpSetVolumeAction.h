// The SetVolume action of a remote RenderingControl service, one call per object.
#ifndef UPNP_CP_SET_VOLUME_ACTION_H
#define UPNP_CP_SET_VOLUME_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpSetVolumeAction : public UpnpCpAvAction
{
  public:
    UpnpCpSetVolumeAction(UpnpCpService* service, uint32_t instanceId, const char* channel,
                          uint32_t desiredVolume);
    ~UpnpCpSetVolumeAction() override {}

  protected:
    int storeOutArgs() override;
};

#endif
