// UpnpCdsProperty: copies and the ContentDirectory property filter.
#include "UpnpCdsProperty.h"

#include <cstring>
#include <new>

#include "UpnpMmFilter.h"

// Decides whether a property is written under a filter, and copies properties through the shared
// dialect base.
UpnpCdsProperty::UpnpCdsProperty(char* name, UpnpAttributeList* attributes, char* value)
    : UpnpAvDialectProperty(name, attributes, value)
{
}

UpnpCdsProperty::UpnpCdsProperty(const UpnpCdsProperty& other) : UpnpAvDialectProperty(other) {}

UpnpCdsProperty* UpnpCdsProperty::Clone() const
{
    return completeClone(*this);
}

bool UpnpCdsProperty::isSerialize(const UpnpMmFilter* filter) const
{
    if (m_name == nullptr) {
        return false;
    }
    // The null filter is tested first, so IsIncluded is never called without one; dc:title and
    // upnp:class pass whatever the filter names.
    if (filter == nullptr || filter->IsIncluded(m_name) || strcmp(m_name, "dc:title") == 0 ||
        strcmp(m_name, "upnp:class") == 0) {
        return true;
    }
    // The last chance is an attribute key: a filter holding only "res@size" still lets res
    // through.
    return filterNamesAttribute(filter);
}
