// One property element of a ContentDirectory object, with the DIDL-Lite filter rule: written
// without a filter, when the filter names it or one of its "name@attr" keys, and always for
// dc:title and upnp:class.
#ifndef UPNP_CDS_PROPERTY_H
#define UPNP_CDS_PROPERTY_H

#include "UpnpAttributeList.h"
#include "UpnpAvProperty.h"

class UpnpCdsProperty : public UpnpAvProperty
{
  public:
    enum { COPIED_ATTRIBUTES = 1u << 0 }; // this object copied its attribute list

    // Takes ownership of all three (new[] strings); attributes may be null.
    UpnpCdsProperty(char* name, UpnpAttributeList* attributes, char* value);
    // Copies of the other's parts; test IsMemoryAllocated().
    UpnpCdsProperty(const UpnpCdsProperty& other);
    ~UpnpCdsProperty() override {}

    UpnpCdsProperty* Clone() const override;
    int Serialize(VaskString& out, const UpnpMmFilter* filter) const override;
    int64_t GetSerializedLength(bool escaped, const UpnpMmFilter* filter) const override;

    bool IsMemoryAllocated() const;
    // Whether the filter lets this property through (its attributes pass their own rule).
    bool isSerialize(const UpnpMmFilter* filter) const;

  private:
    uint32_t m_attributeCopyFlags;
};

#endif
