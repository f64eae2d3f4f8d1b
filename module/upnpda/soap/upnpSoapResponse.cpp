// Writer of the action response.
#include "upnpSoapResponse.h"

int upnpSoapResponse::Serialize(unsigned long maxLength, char** text, unsigned long* length) const
{
    return serializeAction("Response", maxLength, text, length);
}
