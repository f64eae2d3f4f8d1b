// Builds x_srs objects for the x_srs reader; construction of the first object is started
// at once.
#ifndef UPNP_XSRS_OBJECT_BUILDER_H
#define UPNP_XSRS_OBJECT_BUILDER_H

#include "UpnpAvObjectBuilder.h"
#include "UpnpXSrsObject.h"

class UpnpXSrsObjectBuilder : public UpnpAvObjectBuilder
{
  public:
    UpnpXSrsObjectBuilder() { StartConstruction(); }
    ~UpnpXSrsObjectBuilder() override {}

    UpnpXSrsObject* GetObject() override;
    virtual int SetProperty(UpnpXSrsProperty* p) { return UpnpAvObjectBuilder::SetProperty(p); }
    int SetObjectAttribute(UpnpXSrsAttributeList* attributes)
    {
        return UpnpAvObjectBuilder::SetObjectAttribute(attributes);
    }
};

#endif
