// UpnpCpSetAVTransportURIAction: binds "SetAVTransportURI" and converts its arguments through the action
// frame.
#include "UpnpCpSetAVTransportURIAction.h"

// Passes a URI and its metadata to one transport instance. Both are const char* and adjacent, so a
// swapped pair compiles without complaint.
UpnpCpSetAVTransportURIAction::UpnpCpSetAVTransportURIAction(UpnpCpService* service, uint32_t instanceId,
                                                             const char* currentUri,
                                                             const char* currentUriMetaData)
    : UpnpCpAvAction("SetAVTransportURI", service)
{
    setInArgs(in("InstanceID", instanceId), in("CurrentURI", currentUri),
              in("CurrentURIMetaData", currentUriMetaData));
}

int UpnpCpSetAVTransportURIAction::storeOutArgs()
{
    // The action has no output arguments to bind, so readOutArgs() isn't needed.
    return 0;
}
