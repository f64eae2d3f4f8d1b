// One ContentDirectory object: written as "container" when its upnp:class derives from
// object.container, else as "item". Its footer hook writes nothing.
#ifndef UPNP_CDS_OBJECT_H
#define UPNP_CDS_OBJECT_H

#include "UpnpAttributeList.h"
#include "UpnpAvObject.h"
#include "UpnpCdsProperty.h"
#include "UpnpCdsPropertyList.h"

class UpnpCdsObject : public UpnpAvObject
{
  public:
    UpnpCdsObject();
    // Takes ownership of both (either may be null).
    UpnpCdsObject(UpnpAttributeList* attributes, UpnpCdsPropertyList* properties);
    ~UpnpCdsObject() override {}

    const char* getTagName() const override;
    // Owned by the object; may be null.
    virtual UpnpXmlAttributeList* GetAttributes() const { return m_attributes; }
    // Whether the first upnp:class is baseClass or a class below it.
    virtual bool IsDerivedFrom(const char* baseClass) const;
    virtual int SerializeFooter(char** pos, unsigned long* remaining) const;
    virtual int64_t GetSerializedFooterLength(bool escaped) const;

    int Serialize(char** pos, unsigned long* remaining, const UpnpMmFilter* filter) const
    {
        return UpnpAvObject::Serialize(pos, remaining, filter);
    }
    int64_t GetSerializedLength(bool escaped, const UpnpMmFilter* filter) const
    {
        return UpnpAvObject::GetSerializedLength(escaped, filter);
    }

    // True when cls begins with base and goes on with "." or ends there.
    static bool ClassIsDerivedFrom(const char* cls, const char* base);
};

#endif
