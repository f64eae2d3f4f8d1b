// One property element of a ContentDirectory object, with the DIDL-Lite filter rule: written
// without a filter, when the filter names it or one of its "name@attr" keys, and always for
// dc:title and upnp:class.
#ifndef UPNP_CDS_PROPERTY_H
#define UPNP_CDS_PROPERTY_H

#include "UpnpAttributeList.h"
#include "UpnpAvDialectProperty.h"

class UpnpCdsProperty : public UpnpAvDialectProperty<UpnpAttributeList>
{
  public:
    // Takes ownership of all three (new[] strings); attributes may be null.
    UpnpCdsProperty(char* name, UpnpAttributeList* attributes, char* value);
    // Copies of the other's parts; test IsMemoryAllocated().
    UpnpCdsProperty(const UpnpCdsProperty& other);
    ~UpnpCdsProperty() override {}

    UpnpCdsProperty* Clone() const override;
    // Whether the filter lets this property through (its attributes pass their own rule).
    bool isSerialize(const UpnpMmFilter* filter) const override;
};

#endif
