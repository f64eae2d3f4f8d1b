// UpnpCpGetSearchCapabilitiesAction: binds "GetSearchCapabilities" and converts its arguments through the
// action frame.
#include "UpnpCpGetSearchCapabilitiesAction.h"

UpnpCpGetSearchCapabilitiesAction::UpnpCpGetSearchCapabilitiesAction(UpnpCpService* service)
    : UpnpCpAvAction("GetSearchCapabilities", service)
{
}

int UpnpCpGetSearchCapabilitiesAction::storeOutArgs()
{
    return readOutArgs(out("SearchCaps", m_searchCaps));
}
