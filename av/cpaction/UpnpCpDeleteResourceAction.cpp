// UpnpCpDeleteResourceAction: binds "DeleteResource" and converts its arguments through the action frame.
#include "UpnpCpDeleteResourceAction.h"

UpnpCpDeleteResourceAction::UpnpCpDeleteResourceAction(UpnpCpService* service, const char* resourceUri)
    : UpnpCpAvAction("DeleteResource", service)
{
    setInArgs(in("ResourceURI", resourceUri));
}

int UpnpCpDeleteResourceAction::storeOutArgs()
{
    return 0;
}
