// The object of the X_StartWFD Elements argument: a ContentDirectory object whose tag is
// "container" only for a class ".container" or below it. The control point only writes it.
#ifndef UPNP_CP_X_STARTWFD_OBJECT_H
#define UPNP_CP_X_STARTWFD_OBJECT_H

#include "UpnpCdsObject.h"
#include "UpnpCpX_StartWFDProperty.h"
#include "UpnpCpX_StartWFDPropertyList.h"

class UpnpCpX_StartWFDObject : public UpnpCdsObject
{
  public:
    UpnpCpX_StartWFDObject() {}
    // Takes ownership of both (either may be null).
    UpnpCpX_StartWFDObject(UpnpAttributeList* attributes, UpnpCpX_StartWFDPropertyList* properties)
        : UpnpCdsObject(attributes, properties)
    {
    }
    ~UpnpCpX_StartWFDObject() override {}

    const char* getTagName() const override;
};

#endif
