// Result builder of x_srs documents, with the cache of combined record lists.
#ifndef UPNP_XSRS_RESULT_BUILDER_H
#define UPNP_XSRS_RESULT_BUILDER_H

#include "UpnpAvDialectResultBuilder.h"
#include "UpnpXSrsResult.h"

class UpnpXSrsResultBuilder : public UpnpAvDialectResultBuilder<UpnpAvPropertyList>
{
  public:
    explicit UpnpXSrsResultBuilder(unsigned int n); // test IsValid()
    ~UpnpXSrsResultBuilder() override;

    UpnpXSrsResult* CreateResult(int* err) override;
    UpnpAvPropertyList* GetPropertyListForResult(unsigned int i) override;
    UpnpXSrsAttributeList* GetAttributeListForResult(unsigned int i) override;
    UpnpXSrsResult* createEmptyResult(unsigned int n) override;
    UpnpXSrsObject* createObject(UpnpXmlAttributeList* attributes, UpnpAvPropertyList* properties) override;

    // Record i's attributes, then its properties, names uncut, built once and owned by the
    // builder; null for an unused record or when the attributes cannot be built.
    UpnpAvPropertyList* GetPropertyList(unsigned int i);

  protected:
    UpnpXmlAttributeList* newAttributeList(int n, UpnpXmlAttribute* pairs) override;
    UpnpAvPropertyList* newPropertyList() override;
    UpnpAvProperty* newProperty(char* name, UpnpXmlAttributeList* attributes, char* value) override;
};

#endif
