// Writer of the action request.
#include "upnpSoapRequest.h"

int upnpSoapRequest::Serialize(unsigned long maxLength, char** text, unsigned long* length) const
{
    return serializeAction("", maxLength, text, length);
}
