// UpnpCpX_DeleteRecordScheduleAction: binds "X_DeleteRecordSchedule" and converts its arguments through the
// action frame.
#include "UpnpCpX_DeleteRecordScheduleAction.h"

UpnpCpX_DeleteRecordScheduleAction::UpnpCpX_DeleteRecordScheduleAction(UpnpCpService* service,
                                                                       const char* recordScheduleId)
    : UpnpCpAvAction("X_DeleteRecordSchedule", service)
{
    setInArgs(in("RecordScheduleID", recordScheduleId));
}

int UpnpCpX_DeleteRecordScheduleAction::storeOutArgs()
{
    return 0;
}
