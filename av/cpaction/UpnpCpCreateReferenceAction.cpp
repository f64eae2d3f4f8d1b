// UpnpCpCreateReferenceAction: binds "CreateReference" and converts its arguments through the action frame.
#include "UpnpCpCreateReferenceAction.h"

UpnpCpCreateReferenceAction::UpnpCpCreateReferenceAction(UpnpCpService* service, const char* containerId,
                                                         const char* objectId)
    : UpnpCpAvAction("CreateReference", service)
{
    setInArgs(in("ContainerID", containerId), in("ObjectID", objectId));
}

int UpnpCpCreateReferenceAction::storeOutArgs()
{
    return readOutArgs(out("NewID", m_newId));
}
