// A control point for MediaServers: the generic engine with the MediaServer device factory, searching
// for "urn:schemas-upnp-org:device:MediaServer:<version>" by default.
#ifndef UPNP_MSCP_H
#define UPNP_MSCP_H

#include <stdint.h>

#include "UpnpGenericCP.h"

class UpnpMSCP : public UpnpGenericCP
{
  public:
    explicit UpnpMSCP(bool withGena, uint32_t deviceVersion = 1)
        : UpnpGenericCP(withGena), m_deviceVersion(deviceVersion)
    {
    }
    ~UpnpMSCP() override {}

    UpnpCpDeviceFactory* createDeviceFactory(UpnpGenericCP* cp) override;
    using UpnpGenericCP::RefreshDeviceList;
    // A null target searches for the MediaServer type of the device version.
    virtual int RefreshDeviceList(int mx, const char* target);

  private:
    uint32_t m_deviceVersion;
};

#endif
