// The X_PlayURI action of a remote AVTransport service, one call per object.
#ifndef UPNP_CP_X_PLAY_URIACTION_H
#define UPNP_CP_X_PLAY_URIACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpX_PlayURIAction : public UpnpCpAvAction
{
  public:
    UpnpCpX_PlayURIAction(UpnpCpService* service, uint32_t instanceId, const char* currentUri,
                          const char* currentUriMetaData, const char* seekParamList, const char* playSpeed);
    ~UpnpCpX_PlayURIAction() override {}

  protected:
    int storeOutArgs() override;
};

#endif
