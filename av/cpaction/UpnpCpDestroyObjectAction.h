// The DestroyObject action of a remote ContentDirectory service, one call per object.
#ifndef UPNP_CP_DESTROY_OBJECT_ACTION_H
#define UPNP_CP_DESTROY_OBJECT_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpDestroyObjectAction : public UpnpCpAvAction
{
  public:
    UpnpCpDestroyObjectAction(UpnpCpService* service, const char* objectId);
    ~UpnpCpDestroyObjectAction() override {}

  protected:
    int storeOutArgs() override;
};

#endif
