// Reader of an action request: the action element is named by the action name.
#ifndef UPNP_SOAP_REQUEST_SCHEMA_H
#define UPNP_SOAP_REQUEST_SCHEMA_H

#include "upnpSoapActionSchema.h"
#include "upnpSoapRequest.h"

class upnpSoapRequestSchema : public upnpSoapActionSchema
{
  public:
    upnpSoapRequestSchema(upnpSoapRequest* target, const char* serviceType, const char* actionName);
    ~upnpSoapRequestSchema() override {}
};

#endif
