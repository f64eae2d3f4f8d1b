// Finds the record of one UDN in the control point's device list and hands it to a derived
// handler; the base of the subscription builder. Callers hold the device-list mutex.
#ifndef CCL_DEVICE_HANDLER_H
#define CCL_DEVICE_HANDLER_H

#include "VaskString.h"

class CclDevice;
class CclDeviceList;

class CclDeviceHandler
{
  public:
    explicit CclDeviceHandler(const char* udn) : m_udn(udn) {}
    virtual ~CclDeviceHandler() {}

    virtual void HandleDeviceList(CclDeviceList& list);
    virtual void HandleDevice(CclDevice& device) = 0;

    const char* GetUDN() const { return m_udn.CStr(); }

  protected:
    VaskString m_udn;
};

#endif
