// UpnpXSrsProperty: copies and the plain property filter.
#include "UpnpXSrsProperty.h"

#include <memory>
#include <new>

#include "UpnpCdsAttributeList.h"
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
        // An x_srs property's list is always an UpnpXSrsAttributeList (its constructor).
        UpnpXSrsAttributeList* copy = new (std::nothrow)
            UpnpXSrsAttributeList(*static_cast<const UpnpXSrsAttributeList*>(other.m_attributes));
        if (copy != nullptr && !copy->IsMemoryAllocated()) {
            delete copy;
            copy = nullptr;
        }
        m_attributes = copy;
    }
}

UpnpXSrsProperty* UpnpXSrsProperty::Clone() const
{
    std::unique_ptr<UpnpXSrsProperty> copy(new (std::nothrow) UpnpXSrsProperty(*this));
    if (copy == nullptr || !copy->IsMemoryAllocated()) {
        return nullptr;
    }
    return copy.release();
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
    for (unsigned int i = 0; m_attributes != nullptr && i < m_attributes->GetLength(); ++i) {
        if (UpnpCdsAttributeList::FilterMatchesKey(filter, m_name, m_attributes->GetName(i))) {
            return true;
        }
    }
    return false;
}

int UpnpXSrsProperty::Serialize(VaskString& out, const UpnpMmFilter* filter) const
{
    return isSerialize(filter) ? serializeElement(out, filter) : 0;
}

int64_t UpnpXSrsProperty::GetSerializedLength(bool escaped, const UpnpMmFilter* filter) const
{
    return isSerialize(filter) ? elementLength(escaped, filter) : 0;
}
