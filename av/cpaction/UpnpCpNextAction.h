// The Next action of a remote AVTransport service, one call per object.
#ifndef UPNP_CP_NEXT_ACTION_H
#define UPNP_CP_NEXT_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpNextAction : public UpnpCpAvAction
{
  public:
    UpnpCpNextAction(UpnpCpService* service, uint32_t instanceId);
    ~UpnpCpNextAction() override {}

  protected:
    int storeOutArgs() override;
};

#endif
