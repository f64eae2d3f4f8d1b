// UpnpXSrsProperty: copies and the plain property filter.
#include "UpnpXSrsProperty.h"

#include <new>

#include "UpnpMmFilter.h"

// Copies x_srs properties through the shared dialect base and decides which of them a filter lets
// through.
UpnpXSrsProperty::UpnpXSrsProperty(char* name, UpnpXSrsAttributeList* attributes, char* value)
    : UpnpAvDialectProperty(name, attributes, value)
{
}

UpnpXSrsProperty::UpnpXSrsProperty(const UpnpXSrsProperty& other) : UpnpAvDialectProperty(other) {}

UpnpXSrsProperty* UpnpXSrsProperty::Clone() const
{
    return completeClone(*this);
}

bool UpnpXSrsProperty::isSerialize(const UpnpMmFilter* filter) const
{
    if (m_name == nullptr) {
        return false;
    }
    // A null filter passes everything and is tested first, so IsIncluded is never called on it.
    if (filter == nullptr || filter->IsIncluded(m_name)) {
        return true;
    }
    // A property the filter does not name can still pass through one of its attribute keys.
    return filterNamesAttribute(filter);
}
