// The app's access callback as the access control sees it: both questions go through the
// device-event queues to the Java pumps.
#ifndef PIRL_DMS_ACCESS_CONTROL_H
#define PIRL_DMS_ACCESS_CONTROL_H

#include "IPirlDeviceNac.h"

class PirlDmsAccessControl : public IPirlDeviceNac
{
  public:
    // Made on first use, never deleted.
    static PirlDmsAccessControl* GetInstance();

    // The verdict of the access-check pump (dmsEnqueueJAccessCheckSync).
    int CheckAccess(_PirlNetworkAccessControlInterface::_ACCESS_CHECK_INFO* info) override;
    // Queues the notification for the status pump; 0.
    int DeviceNotify(_PirlNetworkAccessControlInterface::_ACCESS_NOTIFY_INFO* info) override;

  private:
    PirlDmsAccessControl() {}
};

#endif
