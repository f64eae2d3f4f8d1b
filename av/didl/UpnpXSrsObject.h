// One x_srs object (a record schedule or title): always an "item" element whose properties
// are written in list order.
#ifndef UPNP_XSRS_OBJECT_H
#define UPNP_XSRS_OBJECT_H

#include "UpnpAvObject.h"
#include "UpnpXSrsAttributeList.h"
#include "UpnpXSrsProperty.h"

class UpnpXSrsObject : public UpnpAvObject
{
  public:
    UpnpXSrsObject() : UpnpAvObject(nullptr, nullptr) {}
    // Takes ownership of both (either may be null).
    UpnpXSrsObject(UpnpXSrsAttributeList* attributes, UpnpAvPropertyList* properties)
        : UpnpAvObject(attributes, properties)
    {
    }
    ~UpnpXSrsObject() override {}

    const char* getTagName() const override { return "item"; }
    // Owned by the object; may be null.
    virtual UpnpXmlAttributeList* GetAttributes() const { return m_attributes; }
};

#endif
