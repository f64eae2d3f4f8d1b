// The GetSortCapabilities action of a remote ContentDirectory service, one call per object.
#ifndef UPNP_CP_GET_SORT_CAPABILITIES_ACTION_H
#define UPNP_CP_GET_SORT_CAPABILITIES_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpGetSortCapabilitiesAction : public UpnpCpAvAction
{
  public:
    explicit UpnpCpGetSortCapabilitiesAction(UpnpCpService* service);
    ~UpnpCpGetSortCapabilitiesAction() override {}

    VaskCsvString* GetSortCaps() { return take(m_sortCaps); } // hands over

  protected:
    int storeOutArgs() override;

  private:
    std::unique_ptr<VaskCsvString> m_sortCaps;
};

#endif
