// The GetSearchCapabilities action of a remote ContentDirectory service, one call per object.
#ifndef UPNP_CP_GET_SEARCH_CAPABILITIES_ACTION_H
#define UPNP_CP_GET_SEARCH_CAPABILITIES_ACTION_H

#include "UpnpCpAvAction.h"

class UpnpCpGetSearchCapabilitiesAction : public UpnpCpAvAction
{
  public:
    explicit UpnpCpGetSearchCapabilitiesAction(UpnpCpService* service);
    ~UpnpCpGetSearchCapabilitiesAction() override {}

    VaskCsvString* GetSearchCaps() { return take(m_searchCaps); } // hands over

  protected:
    int storeOutArgs() override;

  private:
    std::unique_ptr<VaskCsvString> m_searchCaps;
};

#endif
