// The ConnectionComplete action of a remote ConnectionManager service, one call per object.
#ifndef UPNP_CP_CONNECTION_COMPLETE_ACTION_H
#define UPNP_CP_CONNECTION_COMPLETE_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpConnectionCompleteAction : public UpnpCpAvAction
{
  public:
    UpnpCpConnectionCompleteAction(UpnpCpService* service, int32_t connectionId);
    ~UpnpCpConnectionCompleteAction() override {}

  protected:
    int storeOutArgs() override;
};

#endif
