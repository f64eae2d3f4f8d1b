// UpnpCdsProperty: copies and the ContentDirectory property filter.
#include "UpnpCdsProperty.h"

#include <cstring>
#include <new>

#include "UpnpMmFilter.h"

UpnpCdsProperty::UpnpCdsProperty(char* name, UpnpAttributeList* attributes, char* value)
    : UpnpAvProperty(name, attributes, value), m_attributeCopyFlags(0)
{
}

UpnpCdsProperty::UpnpCdsProperty(const UpnpCdsProperty& other)
    : UpnpAvProperty(other), m_attributeCopyFlags(0)
{
    if (other.m_attributes != nullptr) {
        m_attributeCopyFlags |= COPIED_ATTRIBUTES;
        // The list type is the dialect's (its constructor takes nothing else).
        m_attributes = copyAttributes<UpnpAttributeList>(other.m_attributes);
    }
}

UpnpCdsProperty* UpnpCdsProperty::Clone() const
{
    return completeClone(*this);
}

bool UpnpCdsProperty::IsMemoryAllocated() const
{
    return UpnpAvProperty::IsMemoryAllocated() &&
           !((m_attributeCopyFlags & COPIED_ATTRIBUTES) != 0 && m_attributes == nullptr);
}

bool UpnpCdsProperty::isSerialize(const UpnpMmFilter* filter) const
{
    if (m_name == nullptr) {
        return false;
    }
    if (filter == nullptr || filter->IsIncluded(m_name) || strcmp(m_name, "dc:title") == 0 ||
        strcmp(m_name, "upnp:class") == 0) {
        return true;
    }
    return filterNamesAttribute(filter);
}

int UpnpCdsProperty::Serialize(VaskString& out, const UpnpMmFilter* filter) const
{
    return isSerialize(filter) ? serializeElement(out, filter) : 0;
}

int64_t UpnpCdsProperty::GetSerializedLength(bool escaped, const UpnpMmFilter* filter) const
{
    return isSerialize(filter) ? elementLength(escaped, filter) : 0;
}
