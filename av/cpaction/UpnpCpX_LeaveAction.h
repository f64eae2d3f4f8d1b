// The X_Leave action of a remote Fesca service, one call per object.
#ifndef UPNP_CP_X_LEAVE_ACTION_H
#define UPNP_CP_X_LEAVE_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpX_LeaveAction : public UpnpCpAvAction
{
  public:
    UpnpCpX_LeaveAction(UpnpCpService* service, uint32_t singerSessionId, const VaskCsvString& listenerList);
    ~UpnpCpX_LeaveAction() override {}

  protected:
    int storeOutArgs() override;
};

#endif
