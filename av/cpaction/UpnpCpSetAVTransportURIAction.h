// The SetAVTransportURI action of a remote AVTransport service, one call per object.
#ifndef UPNP_CP_SET_AVTRANSPORT_URIACTION_H
#define UPNP_CP_SET_AVTRANSPORT_URIACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpSetAVTransportURIAction : public UpnpCpAvAction
{
  public:
    UpnpCpSetAVTransportURIAction(UpnpCpService* service, uint32_t instanceId, const char* currentUri,
                                  const char* currentUriMetaData);
    ~UpnpCpSetAVTransportURIAction() override {}

  protected:
    int storeOutArgs() override;
};

#endif
