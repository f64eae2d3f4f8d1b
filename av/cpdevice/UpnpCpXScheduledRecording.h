// A remote X_ScheduledRecording service as the AV device sorts it.
#ifndef UPNP_CP_X_SCHEDULED_RECORDING_H
#define UPNP_CP_X_SCHEDULED_RECORDING_H

#include "UpnpCpService.h"

class UpnpCpXScheduledRecording : public UpnpCpService
{
  public:
    UpnpCpXScheduledRecording(UpnpGenericCP* cp, UpnpCpServiceInfo* info) : UpnpCpService(cp, info) {}
    ~UpnpCpXScheduledRecording() override {}
};

#endif
