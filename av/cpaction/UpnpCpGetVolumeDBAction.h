// The GetVolumeDB action of a remote RenderingControl service, one call per object.
#ifndef UPNP_CP_GET_VOLUME_DBACTION_H
#define UPNP_CP_GET_VOLUME_DBACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpGetVolumeDBAction : public UpnpCpAvAction
{
  public:
    UpnpCpGetVolumeDBAction(UpnpCpService* service, uint32_t instanceId, const char* channel);
    ~UpnpCpGetVolumeDBAction() override {}

    int32_t GetCurrentVolume() const { return m_currentVolume; }

  protected:
    int storeOutArgs() override;

  private:
    int32_t m_currentVolume;
};

#endif
