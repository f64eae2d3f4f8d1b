// The GetCurrentTransportActions action of a remote AVTransport service, one call per object.
#ifndef UPNP_CP_GET_CURRENT_TRANSPORT_ACTIONS_ACTION_H
#define UPNP_CP_GET_CURRENT_TRANSPORT_ACTIONS_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpGetCurrentTransportActionsAction : public UpnpCpAvAction
{
  public:
    UpnpCpGetCurrentTransportActionsAction(UpnpCpService* service, uint32_t instanceId);
    ~UpnpCpGetCurrentTransportActionsAction() override {}

    VaskCsvString* GetActions() { return take(m_actions); } // hands over

  protected:
    int storeOutArgs() override;

  private:
    std::unique_ptr<VaskCsvString> m_actions;
};

#endif
