// The Play action of a remote AVTransport service, one call per object.
#ifndef UPNP_CP_PLAY_ACTION_H
#define UPNP_CP_PLAY_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpPlayAction : public UpnpCpAvAction
{
  public:
    UpnpCpPlayAction(UpnpCpService* service, uint32_t instanceId, const char* speed);
    ~UpnpCpPlayAction() override {}

  protected:
    int storeOutArgs() override;
};

#endif
