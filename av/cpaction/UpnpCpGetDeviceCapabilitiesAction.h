// The GetDeviceCapabilities action of a remote AVTransport service, one call per object.
#ifndef UPNP_CP_GET_DEVICE_CAPABILITIES_ACTION_H
#define UPNP_CP_GET_DEVICE_CAPABILITIES_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpGetDeviceCapabilitiesAction : public UpnpCpAvAction
{
  public:
    UpnpCpGetDeviceCapabilitiesAction(UpnpCpService* service, uint32_t instanceId);
    ~UpnpCpGetDeviceCapabilitiesAction() override {}

    VaskCsvString* GetPlayMedia() { return take(m_playMedia); }             // hands over
    VaskCsvString* GetRecMedia() { return take(m_recMedia); }               // hands over
    VaskCsvString* GetRecQualityModes() { return take(m_recQualityModes); } // hands over

  protected:
    int storeOutArgs() override;

  private:
    std::unique_ptr<VaskCsvString> m_playMedia;
    std::unique_ptr<VaskCsvString> m_recMedia;
    std::unique_ptr<VaskCsvString> m_recQualityModes;
};

#endif
