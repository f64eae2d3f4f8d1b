// The SetMute action of a remote RenderingControl service, one call per object.
#ifndef UPNP_CP_SET_MUTE_ACTION_H
#define UPNP_CP_SET_MUTE_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpSetMuteAction : public UpnpCpAvAction
{
  public:
    UpnpCpSetMuteAction(UpnpCpService* service, uint32_t instanceId, const char* channel, bool desiredMute);
    ~UpnpCpSetMuteAction() override {}

  protected:
    int storeOutArgs() override;
};

#endif
