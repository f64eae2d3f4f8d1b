// The GetMute action of a remote RenderingControl service, one call per object.
#ifndef UPNP_CP_GET_MUTE_ACTION_H
#define UPNP_CP_GET_MUTE_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpGetMuteAction : public UpnpCpAvAction
{
  public:
    UpnpCpGetMuteAction(UpnpCpService* service, uint32_t instanceId, const char* channel);
    ~UpnpCpGetMuteAction() override {}

    bool GetCurrentMute() const { return m_currentMute; }

  protected:
    int storeOutArgs() override;

  private:
    bool m_currentMute;
};

#endif
