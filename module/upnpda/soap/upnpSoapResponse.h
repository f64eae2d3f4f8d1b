// The SOAP action response as written by a device and read by a control point; its action
// element is the action name followed by "Response".
#ifndef UPNP_SOAP_RESPONSE_H
#define UPNP_SOAP_RESPONSE_H

#include "upnpSoapAction.h"

class upnpSoapResponse : public upnpSoapAction
{
  public:
    upnpSoapResponse() {}
    ~upnpSoapResponse() override {}

    int Serialize(unsigned long maxLength, char** text, unsigned long* length) const override;
};

#endif
