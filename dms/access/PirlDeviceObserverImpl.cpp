// Access notifications for the app.
#include "PirlDeviceObserverImpl.h"

// Repackages one decided access for the app's callback. The pointer is loaded once, so SetCallback
// cannot null it between test and call; the record is on the stack and lasts only for that call.
void PirlDeviceObserverImpl::Notify(__VaskAccessInfo const* access)
{
    IPirlDeviceNac* callback = m_callback.load();
    if (callback == nullptr || access == nullptr) {
        return;
    }
    _PirlNetworkAccessControlInterface::_ACCESS_NOTIFY_INFO info;
    info.layer = access->kind >= 0 && access->kind <= 3 ? access->kind : 4;
    info.status = access->allowed != 0 ? 1 : 0;
    info.avClientInfo = access->clientInfo;
    info.physicalUnitInfo = access->physicalUnitInfo;
    info.clientMacAddress = access->macAddress;
    info.clientIpAddress = access->ipAddress;
    (void)callback->DeviceNotify(&info);
}
