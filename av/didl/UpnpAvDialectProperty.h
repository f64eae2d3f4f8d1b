// The part of a dialect's property that only its attribute list type L changes: copies that
// remember whether the list was copied, and writing gated by the dialect's filter rule.
#ifndef UPNP_AV_DIALECT_PROPERTY_H
#define UPNP_AV_DIALECT_PROPERTY_H

#include "UpnpAvProperty.h"

template <class L> class UpnpAvDialectProperty : public UpnpAvProperty
{
  public:
    enum { COPIED_ATTRIBUTES = 1u << 0 }; // this object copied its attribute list

    int Serialize(VaskString& out, const UpnpMmFilter* filter) const override
    {
        return isSerialize(filter) ? serializeElement(out, filter) : 0;
    }
    int64_t GetSerializedLength(bool escaped, const UpnpMmFilter* filter) const override
    {
        return isSerialize(filter) ? elementLength(escaped, filter) : 0;
    }

    bool IsMemoryAllocated() const
    {
        return UpnpAvProperty::IsMemoryAllocated() &&
               !((m_attributeCopyFlags & COPIED_ATTRIBUTES) != 0 && m_attributes == nullptr);
    }
    // The dialect's filter rule: whether the filter lets this property through.
    virtual bool isSerialize(const UpnpMmFilter* filter) const = 0;

  protected:
    // Takes ownership of all three (new[] strings); attributes may be null.
    UpnpAvDialectProperty(char* name, L* attributes, char* value)
        : UpnpAvProperty(name, attributes, value), m_attributeCopyFlags(0)
    {
    }
    // Copies of the other's parts; test IsMemoryAllocated().
    UpnpAvDialectProperty(const UpnpAvDialectProperty& other) : UpnpAvProperty(other), m_attributeCopyFlags(0)
    {
        if (other.m_attributes != nullptr) {
            m_attributeCopyFlags |= COPIED_ATTRIBUTES;
            // The list type is the dialect's (its constructor takes nothing else).
            m_attributes = copyAttributes<L>(other.m_attributes);
        }
    }

  private:
    uint32_t m_attributeCopyFlags;
};

#endif
