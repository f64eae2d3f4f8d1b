// Reader of an action response: the action element is the action name plus "Response".
#ifndef UPNP_SOAP_RESPONSE_SCHEMA_H
#define UPNP_SOAP_RESPONSE_SCHEMA_H

#include "upnpSoapActionSchema.h"
#include "upnpSoapResponse.h"

class upnpSoapResponseSchema : public upnpSoapActionSchema
{
  public:
    upnpSoapResponseSchema(upnpSoapResponse* target, const char* serviceType, const char* actionName,
                           unsigned int textSize);
    ~upnpSoapResponseSchema() override {}
};

#endif
