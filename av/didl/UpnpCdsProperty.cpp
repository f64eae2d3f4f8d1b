// UpnpCdsProperty: copies and the ContentDirectory property filter.
#include "UpnpCdsProperty.h"

#include <cstring>
#include <memory>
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
        // The base list type has no virtual copy; a ContentDirectory property's list is
        // always an UpnpAttributeList (its constructor takes nothing else).
        UpnpAttributeList* copy =
            new (std::nothrow) UpnpAttributeList(*static_cast<const UpnpAttributeList*>(other.m_attributes));
        if (copy != nullptr && !copy->IsMemoryAllocated()) {
            delete copy;
            copy = nullptr;
        }
        m_attributes = copy;
    }
}

UpnpCdsProperty* UpnpCdsProperty::Clone() const
{
    std::unique_ptr<UpnpCdsProperty> copy(new (std::nothrow) UpnpCdsProperty(*this));
    if (copy == nullptr || !copy->IsMemoryAllocated()) {
        return nullptr;
    }
    return copy.release();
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
    if (m_attributes != nullptr) {
        for (unsigned int i = 0; i < m_attributes->GetLength(); ++i) {
            if (UpnpCdsAttributeList::FilterMatchesKey(filter, m_name, m_attributes->GetName(i))) {
                return true;
            }
        }
    }
    return false;
}

int UpnpCdsProperty::Serialize(VaskString& out, const UpnpMmFilter* filter) const
{
    return isSerialize(filter) ? serializeElement(out, filter) : 0;
}

int64_t UpnpCdsProperty::GetSerializedLength(bool escaped, const UpnpMmFilter* filter) const
{
    return isSerialize(filter) ? elementLength(escaped, filter) : 0;
}
