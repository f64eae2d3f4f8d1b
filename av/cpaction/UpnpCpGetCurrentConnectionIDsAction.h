// The GetCurrentConnectionIDs action of a remote ConnectionManager service, one call per object.
#ifndef UPNP_CP_GET_CURRENT_CONNECTION_IDS_ACTION_H
#define UPNP_CP_GET_CURRENT_CONNECTION_IDS_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpGetCurrentConnectionIDsAction : public UpnpCpAvAction
{
  public:
    explicit UpnpCpGetCurrentConnectionIDsAction(UpnpCpService* service);
    ~UpnpCpGetCurrentConnectionIDsAction() override {}

    UpnpCsvUI4* GetConnectionIDs() { return take(m_connectionIds); } // hands over

  protected:
    int storeOutArgs() override;

  private:
    std::unique_ptr<UpnpCsvUI4> m_connectionIds;
};

#endif
