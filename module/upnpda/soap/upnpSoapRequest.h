// The SOAP action request as written by a control point and read by a device.
#ifndef UPNP_SOAP_REQUEST_H
#define UPNP_SOAP_REQUEST_H

#include "upnpSoapAction.h"

class upnpSoapRequest : public upnpSoapAction
{
  public:
    upnpSoapRequest() {}
    ~upnpSoapRequest() override {}

    int Serialize(unsigned long maxLength, char** text, unsigned long* length) const override;
};

#endif
