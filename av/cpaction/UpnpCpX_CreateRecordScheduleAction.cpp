// UpnpCpX_CreateRecordScheduleAction: binds "X_CreateRecordSchedule" and converts its arguments through the
// action frame.
#include "UpnpCpX_CreateRecordScheduleAction.h"

// The constructor sends the elements as its one input, and storeOutArgs reads three outputs; only
// the integer update id needs an explicit start value, since the two unique_ptr outputs start out
// empty by themselves.
UpnpCpX_CreateRecordScheduleAction::UpnpCpX_CreateRecordScheduleAction(UpnpCpService* service,
                                                                       const UpnpXSrsResult& elements)
    : UpnpCpAvAction("X_CreateRecordSchedule", service), m_updateId(0)
{
    setInArgs(in("Elements", elements));
}

int UpnpCpX_CreateRecordScheduleAction::storeOutArgs()
{
    return readOutArgs(out("RecordScheduleID", m_recordScheduleId), out("Result", m_result),
                       out("UpdateID", m_updateId));
}
