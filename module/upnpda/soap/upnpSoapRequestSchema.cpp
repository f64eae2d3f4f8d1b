// Action request reader set-up.
#include "upnpSoapRequestSchema.h"

namespace
{
const unsigned int kTextSize = 31;
}

// The empty suffix makes "Play" match the element "Play"; the text size is fixed here.
upnpSoapRequestSchema::upnpSoapRequestSchema(upnpSoapRequest* target, const char* serviceType,
                                             const char* actionName)
    : upnpSoapActionSchema(target, serviceType, actionName, "", kTextSize)
{
}
