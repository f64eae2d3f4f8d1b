// The GetTransportInfo action of a remote AVTransport service, one call per object.
#ifndef UPNP_CP_GET_TRANSPORT_INFO_ACTION_H
#define UPNP_CP_GET_TRANSPORT_INFO_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpGetTransportInfoAction : public UpnpCpAvAction
{
  public:
    UpnpCpGetTransportInfoAction(UpnpCpService* service, uint32_t instanceId);
    ~UpnpCpGetTransportInfoAction() override {}

    UpnpAvtTransportState GetCurrentTransportState() const { return m_currentTransportState; }
    char* GetCurrentTransportStatus() { return take(m_currentTransportStatus); } // hands over
    char* GetCurrentSpeed() { return take(m_currentSpeed); }                     // hands over

  protected:
    int storeOutArgs() override;

  private:
    UpnpAvtTransportState m_currentTransportState;
    std::unique_ptr<char[]> m_currentTransportStatus;
    std::unique_ptr<char[]> m_currentSpeed;
};

#endif
