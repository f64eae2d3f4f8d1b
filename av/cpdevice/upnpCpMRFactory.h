// The device factory of a MediaRenderer control point: every device of its trees is an UpnpCpMediaRenderer.
#ifndef UPNP_CP_MR_FACTORY_H
#define UPNP_CP_MR_FACTORY_H

#include "UpnpCpDeviceFactory.h"

class upnpCpMRFactory : public UpnpCpDeviceFactory
{
  public:
    explicit upnpCpMRFactory(UpnpGenericCP* cp) : UpnpCpDeviceFactory(cp) {}
    ~upnpCpMRFactory() override {}

    UpnpCpGenericDevice* createEmptyDevice() const override;
    UpnpCpGenericDevice* createEmptyDevice(const char* text, unsigned int length) const override;
};

#endif
