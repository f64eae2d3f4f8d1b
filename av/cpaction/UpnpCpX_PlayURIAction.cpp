// UpnpCpX_PlayURIAction: binds "X_PlayURI" and converts its arguments through the action frame.
#include "UpnpCpX_PlayURIAction.h"

// Packs one integer and four texts into a single setInArgs call, passing the text pointers on
// without a null check of its own. Nothing is read back, so storeOutArgs simply returns 0.
UpnpCpX_PlayURIAction::UpnpCpX_PlayURIAction(UpnpCpService* service, uint32_t instanceId,
                                             const char* currentUri, const char* currentUriMetaData,
                                             const char* seekParamList, const char* playSpeed)
    : UpnpCpAvAction("X_PlayURI", service)
{
    setInArgs(in("InstanceID", instanceId), in("CurrentURI", currentUri),
              in("CurrentURIMetaData", currentUriMetaData), in("SeekParamList", seekParamList),
              in("PlaySpeed", playSpeed));
}

int UpnpCpX_PlayURIAction::storeOutArgs()
{
    return 0;
}
