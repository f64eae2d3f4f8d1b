// The Record action of a remote AVTransport service, one call per object.
#ifndef UPNP_CP_RECORD_ACTION_H
#define UPNP_CP_RECORD_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpRecordAction : public UpnpCpAvAction
{
  public:
    UpnpCpRecordAction(UpnpCpService* service, uint32_t instanceId);
    ~UpnpCpRecordAction() override {}

  protected:
    int storeOutArgs() override;
};

#endif
