// UpnpCpCreateObjectAction: binds "CreateObject" and converts its arguments through the action frame.
#include "UpnpCpCreateObjectAction.h"

UpnpCpCreateObjectAction::UpnpCpCreateObjectAction(UpnpCpService* service, const char* containerId,
                                                   const UpnpCdsResult& elements)
    : UpnpCpAvAction("CreateObject", service)
{
    setInArgs(in("ContainerID", containerId), in("Elements", elements));
}

int UpnpCpCreateObjectAction::storeOutArgs()
{
    return readOutArgs(out("ObjectID", m_objectId), out("Result", m_result));
}
