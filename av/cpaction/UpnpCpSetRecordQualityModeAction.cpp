// UpnpCpSetRecordQualityModeAction: binds "SetRecordQualityMode" and converts its arguments through the
// action frame.
#include "UpnpCpSetRecordQualityModeAction.h"

// Sends the quality mode as the caller's text, not as an enum, so this constructor doesn't check
// whether the mode is a known one.
UpnpCpSetRecordQualityModeAction::UpnpCpSetRecordQualityModeAction(UpnpCpService* service,
                                                                   uint32_t instanceId,
                                                                   const char* newRecordQualityMode)
    : UpnpCpAvAction("SetRecordQualityMode", service)
{
    setInArgs(in("InstanceID", instanceId), in("NewRecordQualityMode", newRecordQualityMode));
}

int UpnpCpSetRecordQualityModeAction::storeOutArgs()
{
    // Nothing to convert from the reply, hence the constant result.
    return 0;
}
