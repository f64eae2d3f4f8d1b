// Device and service handlers over the control point's device list.
#include "CclDeviceHandler.h"

#include "CclDevice.h"
#include "CclDeviceList.h"
#include "CclServiceHandler.h"
#include "UpnpCpGenericDevice.h"

// Narrows a lookup step by step, from the list to one record by UDN and from that record to one
// service of its tree, then calls the derived handler. A step that finds nothing ends the chain
// silently, so the handler never runs.
void CclDeviceHandler::HandleDeviceList(CclDeviceList& list)
{
    CclDevice* device = list.GetDevice(m_udn.CStr());
    if (device != nullptr) {
        HandleDevice(*device);
    }
}

UpnpCpService* CclServiceHandler::FindService(const CclDevice& device, const char* serviceType,
                                              int minimumVersion)
{
    // Records that are not active normally hold no tree, so they yield no service.
    UpnpCpGenericDevice* remote = device.GetRemoteDevice();
    if (remote == nullptr || serviceType == nullptr) {
        return nullptr;
    }
    return remote->GetService(serviceType, minimumVersion);
}

void CclServiceHandler::HandleDevice(CclDevice& device)
{
    UpnpCpService* service = FindService(device, m_serviceType.CStr(), m_minimumVersion);
    if (service != nullptr) {
        HandleService(*service);
    }
}
