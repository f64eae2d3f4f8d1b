// Action response reader set-up.
#include "upnpSoapResponseSchema.h"

// Sets up the action reader so that "Play" expects "PlayResponse", with the text size chosen by
// the caller.
upnpSoapResponseSchema::upnpSoapResponseSchema(upnpSoapResponse* target, const char* serviceType,
                                               const char* actionName, unsigned int textSize)
    : upnpSoapActionSchema(target, serviceType, actionName, "Response", textSize)
{
}
