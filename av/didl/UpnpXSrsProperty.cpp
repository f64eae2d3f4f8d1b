// UpnpXSrsProperty: copies and the plain property filter.
#include "UpnpXSrsProperty.h"

#include <new>

#include "UpnpMmFilter.h"

UpnpXSrsProperty::UpnpXSrsProperty(char* name, UpnpXSrsAttributeList* attributes, char* value)
    : UpnpAvProperty(name, attributes, value), m_attributeCopyFlags(0)
{
}

UpnpXSrsProperty::UpnpXSrsProperty(const UpnpXSrsProperty& other)
    : UpnpAvProperty(other), m_attributeCopyFlags(0)
{
    if (other.m_attributes != nullptr) {
        m_attributeCopyFlags |= COPIED_ATTRIBUTES;
        // The list type is the dialect's (its constructor takes nothing else).
        m_attributes = copyAttributes<UpnpXSrsAttributeList>(other.m_attributes);
    }
}

UpnpXSrsProperty* UpnpXSrsProperty::Clone() const
{
    return completeClone(*this);
}

bool UpnpXSrsProperty::IsMemoryAllocated() const
{
    return UpnpAvProperty::IsMemoryAllocated() &&
           !((m_attributeCopyFlags & COPIED_ATTRIBUTES) != 0 && m_attributes == nullptr);
}

bool UpnpXSrsProperty::isSerialize(const UpnpMmFilter* filter) const
{
    if (m_name == nullptr) {
        return false;
    }
    if (filter == nullptr || filter->IsIncluded(m_name)) {
        return true;
    }
    return filterNamesAttribute(filter);
}

int UpnpXSrsProperty::Serialize(VaskString& out, const UpnpMmFilter* filter) const
{
    return isSerialize(filter) ? serializeElement(out, filter) : 0;
}

int64_t UpnpXSrsProperty::GetSerializedLength(bool escaped, const UpnpMmFilter* filter) const
{
    return isSerialize(filter) ? elementLength(escaped, filter) : 0;
}
