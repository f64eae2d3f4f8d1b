// The device factory of a MediaServer control point: every device of its trees is an UpnpCpMediaServer.
#ifndef UPNP_CP_MS_FACTORY_H
#define UPNP_CP_MS_FACTORY_H

#include "UpnpCpDeviceFactory.h"

class upnpCpMSFactory : public UpnpCpDeviceFactory
{
  public:
    explicit upnpCpMSFactory(UpnpGenericCP* cp) : UpnpCpDeviceFactory(cp) {}
    ~upnpCpMSFactory() override {}

    UpnpCpGenericDevice* createEmptyDevice() const override;
    UpnpCpGenericDevice* createEmptyDevice(const char* text, unsigned int length) const override;
};

#endif
