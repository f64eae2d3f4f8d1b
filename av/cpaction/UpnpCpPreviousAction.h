// The Previous action of a remote AVTransport service, one call per object.
#ifndef UPNP_CP_PREVIOUS_ACTION_H
#define UPNP_CP_PREVIOUS_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpPreviousAction : public UpnpCpAvAction
{
  public:
    UpnpCpPreviousAction(UpnpCpService* service, uint32_t instanceId);
    ~UpnpCpPreviousAction() override {}

  protected:
    int storeOutArgs() override;
};

#endif
