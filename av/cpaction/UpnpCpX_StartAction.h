// The X_Start action of a remote Fesca service, one call per object.
#ifndef UPNP_CP_X_START_ACTION_H
#define UPNP_CP_X_START_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpX_StartAction : public UpnpCpAvAction
{
  public:
    UpnpCpX_StartAction(UpnpCpService* service, const char* fescaMode, const VaskCsvString& listenerList);
    ~UpnpCpX_StartAction() override {}

    uint32_t GetSingerSessionID() const { return m_singerSessionId; }

  protected:
    int storeOutArgs() override;

  private:
    uint32_t m_singerSessionId;
};

#endif
