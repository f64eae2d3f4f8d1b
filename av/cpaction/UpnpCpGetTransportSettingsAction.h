// The GetTransportSettings action of a remote AVTransport service, one call per object.
#ifndef UPNP_CP_GET_TRANSPORT_SETTINGS_ACTION_H
#define UPNP_CP_GET_TRANSPORT_SETTINGS_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpGetTransportSettingsAction : public UpnpCpAvAction
{
  public:
    UpnpCpGetTransportSettingsAction(UpnpCpService* service, uint32_t instanceId);
    ~UpnpCpGetTransportSettingsAction() override {}

    char* GetPlayMode() { return take(m_playMode); }             // hands over
    char* GetRecQualityMode() { return take(m_recQualityMode); } // hands over

  protected:
    int storeOutArgs() override;

  private:
    std::unique_ptr<char[]> m_playMode;
    std::unique_ptr<char[]> m_recQualityMode;
};

#endif
