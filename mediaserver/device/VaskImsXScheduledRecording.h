// The media server's X_ScheduledRecording service: the AV layer's service and handlers as they
// stand, for an application that offers scheduled recording.
#ifndef VASK_IMS_X_SCHEDULED_RECORDING_H
#define VASK_IMS_X_SCHEDULED_RECORDING_H

#include "UpnpXScheduledRecording.h"

class VaskImsXScheduledRecording : public UpnpXScheduledRecording
{
  public:
    VaskImsXScheduledRecording()
        : UpnpXScheduledRecording(m_CONTROL_URL, m_EVENT_SUB_URL, UpnpXSrsHandleActionRequest,
                                  UpnpXSrsHandleSubscriptionRequest)
    {
    }
    ~VaskImsXScheduledRecording() override {}
    virtual int Init() { return 0; }
};

#endif
