// UpnpCpSetNextAVTransportURIAction: binds "SetNextAVTransportURI" and converts its arguments through the
// action frame.
#include "UpnpCpSetNextAVTransportURIAction.h"

// Same shape as the SetAVTransportURI action, but the arguments are named NextURI and
// NextURIMetaData; the names must stay distinct because they identify the values in the request.
UpnpCpSetNextAVTransportURIAction::UpnpCpSetNextAVTransportURIAction(UpnpCpService* service,
                                                                     uint32_t instanceId, const char* nextUri,
                                                                     const char* nextUriMetaData)
    : UpnpCpAvAction("SetNextAVTransportURI", service)
{
    setInArgs(in("InstanceID", instanceId), in("NextURI", nextUri), in("NextURIMetaData", nextUriMetaData));
}

int UpnpCpSetNextAVTransportURIAction::storeOutArgs()
{
    // No output arguments are expected, so nothing is stored.
    return 0;
}
