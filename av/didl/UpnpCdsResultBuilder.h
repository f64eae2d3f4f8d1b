// Result builder of ContentDirectory documents: the media server's Browse and Search fill
// one record per object and turn them into an UpnpCdsResult.
#ifndef UPNP_CDS_RESULT_BUILDER_H
#define UPNP_CDS_RESULT_BUILDER_H

#include "UpnpAvDialectResultBuilder.h"
#include "UpnpCdsResult.h"

class UpnpCdsResultBuilder : public UpnpAvDialectResultBuilder<UpnpCdsPropertyList>
{
  public:
    explicit UpnpCdsResultBuilder(unsigned int n); // test IsValid()
    ~UpnpCdsResultBuilder() override;

    UpnpCdsResult* CreateResult(int* err) override;
    UpnpCdsPropertyList* GetPropertyListForResult(unsigned int i) override;
    UpnpAttributeList* GetAttributeListForResult(unsigned int i) override;
    UpnpCdsResult* createEmptyResult(unsigned int n) override;
    UpnpCdsObject* createObject(UpnpXmlAttributeList* attributes, UpnpAvPropertyList* properties) override;

    // For a record that received a value: its object attributes, then its properties (with
    // their attached attributes), names uncut, in one list built once and owned by the
    // builder. Null for an unused record or when the attributes cannot be built.
    UpnpCdsPropertyList* GetPropertyList(unsigned int i);

  protected:
    UpnpXmlAttributeList* newAttributeList(int n, UpnpXmlAttribute* pairs) override;
    UpnpAvPropertyList* newPropertyList() override;
    UpnpAvProperty* newProperty(char* name, UpnpXmlAttributeList* attributes, char* value) override;
};

#endif
