// UpnpCpContentDirectory: the typed ContentDirectory service of a remote device.
#include "UpnpCpContentDirectory.h"

#include "UpnpAvStatus.h"

int UpnpCpContentDirectory::RegisterObjectBuilder(UpnpCdsObjectBuilder*)
{
    return UPNP_AV_ERR_INVALID;
}
