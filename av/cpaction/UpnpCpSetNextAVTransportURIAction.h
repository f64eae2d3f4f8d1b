// The SetNextAVTransportURI action of a remote AVTransport service, one call per object.
#ifndef UPNP_CP_SET_NEXT_AVTRANSPORT_URIACTION_H
#define UPNP_CP_SET_NEXT_AVTRANSPORT_URIACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpSetNextAVTransportURIAction : public UpnpCpAvAction
{
  public:
    UpnpCpSetNextAVTransportURIAction(UpnpCpService* service, uint32_t instanceId, const char* nextUri,
                                      const char* nextUriMetaData);
    ~UpnpCpSetNextAVTransportURIAction() override {}

  protected:
    int storeOutArgs() override;
};

#endif
