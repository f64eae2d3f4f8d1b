// Builds X_StartWFD objects with X_StartWFD property lists; construction of the first
// object is started at once.
#ifndef UPNP_CP_X_STARTWFD_OBJECT_BUILDER_H
#define UPNP_CP_X_STARTWFD_OBJECT_BUILDER_H

#include "UpnpCdsObjectBuilder.h"
#include "UpnpCpX_StartWFDObject.h"
#include "UpnpCpX_StartWFDProperty.h"

class UpnpCpX_StartWFDObjectBuilder : public UpnpCdsObjectBuilder
{
  public:
    UpnpCpX_StartWFDObjectBuilder();
    ~UpnpCpX_StartWFDObjectBuilder() override {}

    UpnpCpX_StartWFDObject* GetObject() override;
    using UpnpCdsObjectBuilder::SetProperty;
    virtual int SetProperty(UpnpCpX_StartWFDProperty* p) { return UpnpAvObjectBuilder::SetProperty(p); }
    int SetObjectAttribute(UpnpAttributeList* attributes)
    {
        return UpnpAvObjectBuilder::SetObjectAttribute(attributes);
    }

  protected:
    UpnpAvPropertyList* createPropertyList() override;
};

#endif
