// The DeleteResource action of a remote ContentDirectory service, one call per object.
#ifndef UPNP_CP_DELETE_RESOURCE_ACTION_H
#define UPNP_CP_DELETE_RESOURCE_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpDeleteResourceAction : public UpnpCpAvAction
{
  public:
    UpnpCpDeleteResourceAction(UpnpCpService* service, const char* resourceUri);
    ~UpnpCpDeleteResourceAction() override {}

  protected:
    int storeOutArgs() override;
};

#endif
