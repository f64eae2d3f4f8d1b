// The X_Abort action of a remote Fesca service, one call per object.
#ifndef UPNP_CP_X_ABORT_ACTION_H
#define UPNP_CP_X_ABORT_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpX_AbortAction : public UpnpCpAvAction
{
  public:
    UpnpCpX_AbortAction(UpnpCpService* service, uint32_t singerSessionId);
    ~UpnpCpX_AbortAction() override {}

  protected:
    int storeOutArgs() override;
};

#endif
