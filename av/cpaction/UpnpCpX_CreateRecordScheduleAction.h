// The X_CreateRecordSchedule action of a remote X_ScheduledRecording service, one call per object.
#ifndef UPNP_CP_X_CREATE_RECORD_SCHEDULE_ACTION_H
#define UPNP_CP_X_CREATE_RECORD_SCHEDULE_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpX_CreateRecordScheduleAction : public UpnpCpAvAction
{
  public:
    UpnpCpX_CreateRecordScheduleAction(UpnpCpService* service, const UpnpXSrsResult& elements);
    ~UpnpCpX_CreateRecordScheduleAction() override {}

    char* GetRecordScheduleID() { return take(m_recordScheduleId); } // hands over
    UpnpXSrsResult* GetResult() { return take(m_result); }           // hands over
    uint32_t GetUpdateID() const { return m_updateId; }

  protected:
    int storeOutArgs() override;

  private:
    std::unique_ptr<char[]> m_recordScheduleId;
    std::unique_ptr<UpnpXSrsResult> m_result;
    uint32_t m_updateId;
};

#endif
