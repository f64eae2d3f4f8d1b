// The GetSystemUpdateID action of a remote ContentDirectory service, one call per object.
#ifndef UPNP_CP_GET_SYSTEM_UPDATE_IDACTION_H
#define UPNP_CP_GET_SYSTEM_UPDATE_IDACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpGetSystemUpdateIDAction : public UpnpCpAvAction
{
  public:
    explicit UpnpCpGetSystemUpdateIDAction(UpnpCpService* service);
    ~UpnpCpGetSystemUpdateIDAction() override {}

    uint32_t GetId() const { return m_id; }

  protected:
    int storeOutArgs() override;

  private:
    uint32_t m_id;
};

#endif
