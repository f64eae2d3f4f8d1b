// The app's side of the media server's access control: the synchronous question whether a
// request may pass, and the report of every decided access.
#ifndef IPIRL_DEVICE_NAC_H
#define IPIRL_DEVICE_NAC_H

#include "PirlDeviceEvent.h"

class IPirlDeviceNac
{
  public:
    virtual ~IPirlDeviceNac() {}
    // 0 allow, 1 deny, anything else no verdict (the table decides). Runs on HTTP workers.
    virtual int CheckAccess(_PirlNetworkAccessControlInterface::_ACCESS_CHECK_INFO* info) = 0;
    virtual int DeviceNotify(_PirlNetworkAccessControlInterface::_ACCESS_NOTIFY_INFO* info) = 0;
};

#endif
