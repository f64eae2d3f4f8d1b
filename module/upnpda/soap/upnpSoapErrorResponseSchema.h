// Reader of a UPnP SOAP fault into an upnpSoapErrorResponse.
#ifndef UPNP_SOAP_ERROR_RESPONSE_SCHEMA_H
#define UPNP_SOAP_ERROR_RESPONSE_SCHEMA_H

#include "upnpSoapErrorResponse.h"
#include "upnpSoapSchema.h"

class upnpSoapErrorResponseSchema : public upnpSoapSchema
{
  public:
    // The target is borrowed for the reader's life.
    upnpSoapErrorResponseSchema(upnpSoapErrorResponse* target, unsigned int textSize);
    ~upnpSoapErrorResponseSchema() override {}

    int EnterElement(int id, const char* name, PplSaxAttrList* attributes) override;
    int LeaveElement(int id, const char* name, const char* text) override;

    static const VaskXmlSchemaElement::nodeDesc m_aDesc[9];

  private:
    void readText(int id, const char* text);

    upnpSoapErrorResponse* m_target;
};

#endif
