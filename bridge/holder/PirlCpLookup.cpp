// The shared lookups of the control-point natives.
#include "PirlCpLookup.h"

#include "CclDevice.h"
#include "CclDeviceList.h"
#include "PirlBridge.h"
#include "PirlCclControlPoint.h"
#include "PirlJniLog.h"
#include "UpnpCpGenericDevice.h"

// Never gives null, so callers can lock the result without a test. The holder mutex is released on
// return; the pointer stays good only while the lifetime lock keeps a stop from deleting the
// control point.
VaskMutex* GetDeviceListMutex()
{
    PirlCP& holder = PirlBridge().holder;
    {
        VaskMutexGuard guard(holder.GetMutex());
        PirlCclControlPoint* cp = holder.GetControlPoint();
        if (cp != nullptr) {
            return &cp->GetDeviceListMutex();
        }
    }
    static VaskMutex fallback;
    return &fallback;
}

bool IsExist(const char* udn)
{
    // Takes no lock itself, like the service lookup below; the caller holds the device-list mutex
    // around it.
    CclDeviceList* list = PirlBridge().holder.GetDeviceList();
    return list != nullptr && udn != nullptr && list->GetDevice(udn) != nullptr;
}

UpnpCpService* GetUpnpCpService_NoLock(const char* udn, const char* serviceType, int version)
{
    PirlBridgeState& bridge = PirlBridge();
    CclDeviceList* list = bridge.holder.GetDeviceList();
    if (!bridge.running.load() || udn == nullptr || serviceType == nullptr || list == nullptr) {
        return nullptr;
    }
    CclDevice* device = list->GetDevice(udn);
    if (device == nullptr || device->GetRemoteDevice() == nullptr) {
        PIRL_JNI_LOG(ANDROID_LOG_WARN, "No Device: %s", udn);
        return nullptr;
    }
    UpnpCpGenericDevice* tree = device->GetRemoteDevice();
    UpnpCpService* service = nullptr;
    // A positive version is asked for exactly. Otherwise the lowest of versions 1 to 9 wins: with
    // only version 2 present, 1 gives null, 2 is found and the loop ends.
    if (version > 0) {
        service = tree->GetService(serviceType, version);
    } else {
        for (int v = 1; v <= 9 && service == nullptr; ++v) {
            service = tree->GetService(serviceType, v);
        }
    }
    if (service == nullptr) {
        PIRL_JNI_LOG(ANDROID_LOG_WARN, "No Service: %s in %s", serviceType, udn);
    }
    return service;
}
