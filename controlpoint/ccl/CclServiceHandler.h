// Finds the first service of a device record's remote tree that is compatible with a
// service type and minimum version, and hands it to a derived handler.
#ifndef CCL_SERVICE_HANDLER_H
#define CCL_SERVICE_HANDLER_H

#include <stdint.h>

#include "CclDeviceHandler.h"

class UpnpCpService;

class CclServiceHandler : public CclDeviceHandler
{
  public:
    CclServiceHandler(const char* udn, const char* serviceType, int minimumVersion)
        : CclDeviceHandler(udn), m_serviceType(serviceType), m_minimumVersion(minimumVersion)
    {
    }
    ~CclServiceHandler() override {}

    void HandleDevice(CclDevice& device) override;
    virtual void HandleService(UpnpCpService& service) = 0;

    // The service of that type and minimum version in the device's tree; null when none.
    static UpnpCpService* FindService(const CclDevice& device, const char* serviceType, int minimumVersion);

  protected:
    VaskString m_serviceType;
    int32_t m_minimumVersion;
};

#endif
