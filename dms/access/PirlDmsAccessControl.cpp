// The app's access callback over the device-event queues.
#include "PirlDmsAccessControl.h"

#include "PirlDmsDeviceEvents.h"

// Passes both kinds of access event to the queues: CheckAccess returns the queue call's answer,
// while DeviceNotify discards its result and reports 0 whether or not queueing worked.
PirlDmsAccessControl* PirlDmsAccessControl::GetInstance()
{
    static PirlDmsAccessControl* instance = new PirlDmsAccessControl;
    return instance;
}

int PirlDmsAccessControl::CheckAccess(_PirlNetworkAccessControlInterface::_ACCESS_CHECK_INFO* info)
{
    return dmsEnqueueJAccessCheckSync(info);
}

int PirlDmsAccessControl::DeviceNotify(_PirlNetworkAccessControlInterface::_ACCESS_NOTIFY_INFO* info)
{
    (void)dmsEnqueueJDeviceNotify(info);
    return 0;
}
