// One property element of an x_srs object: written without a filter, when the filter names
// it, or when it names one of its "name@attr" keys; no name is always written.
#ifndef UPNP_XSRS_PROPERTY_H
#define UPNP_XSRS_PROPERTY_H

#include "UpnpAvProperty.h"
#include "UpnpXSrsAttributeList.h"

class UpnpXSrsProperty : public UpnpAvProperty
{
  public:
    enum { COPIED_ATTRIBUTES = 1u << 0 }; // this object copied its attribute list

    // Takes ownership of all three (new[] strings); attributes may be null.
    UpnpXSrsProperty(char* name, UpnpXSrsAttributeList* attributes, char* value);
    // Copies of the other's parts; test IsMemoryAllocated().
    UpnpXSrsProperty(const UpnpXSrsProperty& other);
    ~UpnpXSrsProperty() override {}

    UpnpXSrsProperty* Clone() const override;
    int Serialize(VaskString& out, const UpnpMmFilter* filter) const override;
    int64_t GetSerializedLength(bool escaped, const UpnpMmFilter* filter) const override;

    bool IsMemoryAllocated() const;
    bool isSerialize(const UpnpMmFilter* filter) const;

  private:
    uint32_t m_attributeCopyFlags;
};

#endif
