// UpnpCpDestroyObjectAction: binds "DestroyObject" and converts its arguments through the action frame.
#include "UpnpCpDestroyObjectAction.h"

UpnpCpDestroyObjectAction::UpnpCpDestroyObjectAction(UpnpCpService* service, const char* objectId)
    : UpnpCpAvAction("DestroyObject", service)
{
    setInArgs(in("ObjectID", objectId));
}

int UpnpCpDestroyObjectAction::storeOutArgs()
{
    return 0;
}
