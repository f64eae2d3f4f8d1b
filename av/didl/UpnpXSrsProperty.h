// One property element of an x_srs object: written without a filter, when the filter names
// it, or when it names one of its "name@attr" keys; no name is always written.
#ifndef UPNP_XSRS_PROPERTY_H
#define UPNP_XSRS_PROPERTY_H

#include "UpnpAvDialectProperty.h"
#include "UpnpXSrsAttributeList.h"

class UpnpXSrsProperty : public UpnpAvDialectProperty<UpnpXSrsAttributeList>
{
  public:
    // Takes ownership of all three (new[] strings); attributes may be null.
    UpnpXSrsProperty(char* name, UpnpXSrsAttributeList* attributes, char* value);
    // Copies of the other's parts; test IsMemoryAllocated().
    UpnpXSrsProperty(const UpnpXSrsProperty& other);
    ~UpnpXSrsProperty() override {}

    UpnpXSrsProperty* Clone() const override;
    bool isSerialize(const UpnpMmFilter* filter) const override;
};

#endif
