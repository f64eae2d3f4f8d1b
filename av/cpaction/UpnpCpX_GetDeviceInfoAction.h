// The X_GetDeviceInfo action of a remote Fesca service, one call per object.
#ifndef UPNP_CP_X_GET_DEVICE_INFO_ACTION_H
#define UPNP_CP_X_GET_DEVICE_INFO_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpX_GetDeviceInfoAction : public UpnpCpAvAction
{
  public:
    explicit UpnpCpX_GetDeviceInfoAction(UpnpCpService* service);
    ~UpnpCpX_GetDeviceInfoAction() override {}

    uint32_t GetSingerCapability() const { return m_singerCapability; }
    uint32_t GetTransportPort() const { return m_transportPort; }

  protected:
    int storeOutArgs() override;

  private:
    uint32_t m_singerCapability;
    uint32_t m_transportPort;
};

#endif
