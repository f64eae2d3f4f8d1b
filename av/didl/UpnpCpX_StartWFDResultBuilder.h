// The record builder of X_StartWFD documents, without a cache of record lists.
#ifndef UPNP_CP_X_STARTWFD_RESULT_BUILDER_H
#define UPNP_CP_X_STARTWFD_RESULT_BUILDER_H

#include "UpnpAvResultBuilder.h"
#include "UpnpCpX_StartWFDProperty.h"
#include "UpnpCpX_StartWFDResult.h"

// Adapts the shared record builder to X_StartWFD documents by overriding its factory hooks, while
// the record handling stays in the base class. Return types are narrowed where the factories make
// the narrower type.
class UpnpCpX_StartWFDResultBuilder : public UpnpAvResultBuilder
{
  public:
    explicit UpnpCpX_StartWFDResultBuilder(unsigned int n) : UpnpAvResultBuilder(n) {}
    ~UpnpCpX_StartWFDResultBuilder() override {}

    UpnpCpX_StartWFDResult* CreateResult(int* err) override;
    // Keeps the base type because the lists made here are plain ones.
    UpnpAvPropertyList* GetPropertyListForResult(unsigned int i) override;
    UpnpAttributeList* GetAttributeListForResult(unsigned int i) override;
    UpnpCpX_StartWFDResult* createEmptyResult(unsigned int n) override;
    UpnpCpX_StartWFDObject* createObject(UpnpXmlAttributeList* attributes,
                                         UpnpAvPropertyList* properties) override;

  protected:
    UpnpXmlAttributeList* newAttributeList(int n, UpnpXmlAttribute* pairs) override;
    UpnpAvPropertyList* newPropertyList() override;
    // attributes must be null or a list from newAttributeList, since it is cast to
    // UpnpAttributeList without a check.
    UpnpAvProperty* newProperty(char* name, UpnpXmlAttributeList* attributes, char* value) override;
};

#endif
