// The Seek action of a remote AVTransport service, one call per object.
#ifndef UPNP_CP_SEEK_ACTION_H
#define UPNP_CP_SEEK_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpSeekAction : public UpnpCpAvAction
{
  public:
    UpnpCpSeekAction(UpnpCpService* service, uint32_t instanceId, UpnpAvtSeekMode unit, const char* target);
    ~UpnpCpSeekAction() override {}

  protected:
    int storeOutArgs() override;
};

#endif
