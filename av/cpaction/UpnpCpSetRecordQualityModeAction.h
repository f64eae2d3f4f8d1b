// The SetRecordQualityMode action of a remote AVTransport service, one call per object.
#ifndef UPNP_CP_SET_RECORD_QUALITY_MODE_ACTION_H
#define UPNP_CP_SET_RECORD_QUALITY_MODE_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpSetRecordQualityModeAction : public UpnpCpAvAction
{
  public:
    UpnpCpSetRecordQualityModeAction(UpnpCpService* service, uint32_t instanceId,
                                     const char* newRecordQualityMode);
    ~UpnpCpSetRecordQualityModeAction() override {}

  protected:
    int storeOutArgs() override;
};

#endif
