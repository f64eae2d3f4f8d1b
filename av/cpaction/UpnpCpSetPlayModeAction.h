// The SetPlayMode action of a remote AVTransport service, one call per object.
#ifndef UPNP_CP_SET_PLAY_MODE_ACTION_H
#define UPNP_CP_SET_PLAY_MODE_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpSetPlayModeAction : public UpnpCpAvAction
{
  public:
    UpnpCpSetPlayModeAction(UpnpCpService* service, uint32_t instanceId, const char* newPlayMode);
    ~UpnpCpSetPlayModeAction() override {}

  protected:
    int storeOutArgs() override;
};

#endif
