// The Stop action of a remote AVTransport service, one call per object.
#ifndef UPNP_CP_STOP_ACTION_H
#define UPNP_CP_STOP_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpStopAction : public UpnpCpAvAction
{
  public:
    UpnpCpStopAction(UpnpCpService* service, uint32_t instanceId);
    ~UpnpCpStopAction() override {}

  protected:
    int storeOutArgs() override;
};

#endif
