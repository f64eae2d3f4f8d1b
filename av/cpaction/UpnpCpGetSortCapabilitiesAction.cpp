// UpnpCpGetSortCapabilitiesAction: binds "GetSortCapabilities" and converts its arguments through the action
// frame.
#include "UpnpCpGetSortCapabilitiesAction.h"

UpnpCpGetSortCapabilitiesAction::UpnpCpGetSortCapabilitiesAction(UpnpCpService* service)
    : UpnpCpAvAction("GetSortCapabilities", service)
{
}

int UpnpCpGetSortCapabilitiesAction::storeOutArgs()
{
    return readOutArgs(out("SortCaps", m_sortCaps));
}
