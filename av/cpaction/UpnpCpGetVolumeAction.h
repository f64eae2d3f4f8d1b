// The GetVolume action of a remote RenderingControl service, one call per object.
#ifndef UPNP_CP_GET_VOLUME_ACTION_H
#define UPNP_CP_GET_VOLUME_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpGetVolumeAction : public UpnpCpAvAction
{
  public:
    UpnpCpGetVolumeAction(UpnpCpService* service, uint32_t instanceId, const char* channel);
    ~UpnpCpGetVolumeAction() override {}

    uint32_t GetCurrentVolume() const { return m_currentVolume; }

  protected:
    int storeOutArgs() override;

  private:
    uint32_t m_currentVolume;
};

#endif
