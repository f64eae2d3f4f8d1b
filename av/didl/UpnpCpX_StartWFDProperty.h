// One property element of the X_StartWFD Elements document: a ContentDirectory property
// under its own name, with the same copies and filter rule.
#ifndef UPNP_CP_X_STARTWFD_PROPERTY_H
#define UPNP_CP_X_STARTWFD_PROPERTY_H

#include "UpnpCdsProperty.h"

class UpnpCpX_StartWFDProperty : public UpnpCdsProperty
{
  public:
    // Takes ownership of all three (new[] strings); attributes may be null.
    UpnpCpX_StartWFDProperty(char* name, UpnpAttributeList* attributes, char* value)
        : UpnpCdsProperty(name, attributes, value)
    {
    }
    UpnpCpX_StartWFDProperty(const UpnpCpX_StartWFDProperty& other) : UpnpCdsProperty(other) {}
    ~UpnpCpX_StartWFDProperty() override {}

    UpnpCpX_StartWFDProperty* Clone() const override;
};

#endif
