// The X_Entry action of a remote Fesca service, one call per object.
#ifndef UPNP_CP_X_ENTRY_ACTION_H
#define UPNP_CP_X_ENTRY_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpX_EntryAction : public UpnpCpAvAction
{
  public:
    UpnpCpX_EntryAction(UpnpCpService* service, uint32_t singerSessionId, const VaskCsvString& listenerList);
    ~UpnpCpX_EntryAction() override {}

  protected:
    int storeOutArgs() override;
};

#endif
