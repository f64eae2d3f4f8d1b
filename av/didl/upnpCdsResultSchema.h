// Reader of DIDL-Lite text into an UpnpCdsResult: any child of a "DIDL-Lite" root is an
// object, any child of an object a property whose nested text is its value.
#ifndef UPNP_CDS_RESULT_SCHEMA_H
#define UPNP_CDS_RESULT_SCHEMA_H

#include "upnpAvResultSchema.h"

class UpnpCdsResult;

class upnpCdsResultSchema : public upnpAvResultSchema
{
  public:
    upnpCdsResultSchema(UpnpCdsResult* result, unsigned int textBufferSize);
    ~upnpCdsResultSchema() override {}

    int LeaveElement(int id, const char* name, const char* text) override;
    UpnpXmlAttributeList* createAttributes(const PplSaxAttrList& attributes) override;

    static const VaskXmlSchemaElement::nodeDesc m_aCdsDesc[3];
};

#endif
