// The UpdateObject action of a remote ContentDirectory service, one call per object.
#ifndef UPNP_CP_UPDATE_OBJECT_ACTION_H
#define UPNP_CP_UPDATE_OBJECT_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpUpdateObjectAction : public UpnpCpAvAction
{
  public:
    UpnpCpUpdateObjectAction(UpnpCpService* service, const char* objectId,
                             const UpnpCdsTagValueList& currentTagValue,
                             const UpnpCdsTagValueList& newTagValue);
    ~UpnpCpUpdateObjectAction() override {}

  protected:
    int storeOutArgs() override;
};

#endif
