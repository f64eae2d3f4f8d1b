// The X_DeleteRecordSchedule action of a remote X_ScheduledRecording service, one call per object.
#ifndef UPNP_CP_X_DELETE_RECORD_SCHEDULE_ACTION_H
#define UPNP_CP_X_DELETE_RECORD_SCHEDULE_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpX_DeleteRecordScheduleAction : public UpnpCpAvAction
{
  public:
    UpnpCpX_DeleteRecordScheduleAction(UpnpCpService* service, const char* recordScheduleId);
    ~UpnpCpX_DeleteRecordScheduleAction() override {}

  protected:
    int storeOutArgs() override;
};

#endif
