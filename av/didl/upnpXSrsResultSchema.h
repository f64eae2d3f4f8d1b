// Reader of x_srs text into an UpnpXSrsResult: any child of an "xsrs" root is an object,
// any child of an object a property whose nested text is its value.
#ifndef UPNP_XSRS_RESULT_SCHEMA_H
#define UPNP_XSRS_RESULT_SCHEMA_H

#include "upnpAvResultSchema.h"

class UpnpXSrsResult;

class upnpXSrsResultSchema : public upnpAvResultSchema
{
  public:
    enum { TEXT_BUFFER_SIZE = 31 };

    explicit upnpXSrsResultSchema(UpnpXSrsResult* result);
    ~upnpXSrsResultSchema() override {}

    int LeaveElement(int id, const char* name, const char* text) override;
    UpnpXmlAttributeList* createAttributes(const PplSaxAttrList& attributes) override;

    static const VaskXmlSchemaElement::nodeDesc m_aXSrsDesc[3];
};

#endif
