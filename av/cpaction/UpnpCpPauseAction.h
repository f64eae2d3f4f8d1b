// The Pause action of a remote AVTransport service, one call per object.
#ifndef UPNP_CP_PAUSE_ACTION_H
#define UPNP_CP_PAUSE_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpPauseAction : public UpnpCpAvAction
{
  public:
    UpnpCpPauseAction(UpnpCpService* service, uint32_t instanceId);
    ~UpnpCpPauseAction() override {}

  protected:
    int storeOutArgs() override;
};

#endif
