// A control point for MediaRenderers: the generic engine with the MediaRenderer device factory, searching
// for "urn:schemas-upnp-org:device:MediaRenderer:<version>" by default.
#ifndef UPNP_MRCP_H
#define UPNP_MRCP_H

#include <stdint.h>

#include "UpnpGenericCP.h"

class UpnpMRCP : public UpnpGenericCP
{
  public:
    explicit UpnpMRCP(bool withGena, uint32_t deviceVersion = 1)
        : UpnpGenericCP(withGena), m_deviceVersion(deviceVersion)
    {
    }
    ~UpnpMRCP() override {}

    UpnpCpDeviceFactory* createDeviceFactory(UpnpGenericCP* cp) override;
    using UpnpGenericCP::RefreshDeviceList;
    // A null target searches for the MediaRenderer type of the device version.
    virtual int RefreshDeviceList(int mx, const char* target);

  private:
    uint32_t m_deviceVersion;
};

#endif
