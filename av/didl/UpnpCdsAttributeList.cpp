// UpnpCdsAttributeList: the ContentDirectory filter rule over the XML attribute list.
#include "UpnpCdsAttributeList.h"

#include <cstring>

#include "UpnpAvStatus.h"
#include "UpnpMmFilter.h"

namespace
{

bool isNamed(const char* text, const char* name)
{
    return text != nullptr && strcmp(text, name) == 0;
}

// Attributes a peer cannot do without: written whatever the Filter says.
bool isAlwaysWritten(const char* tag, const char* name)
{
    if (tag == nullptr || tag[0] == '\0') {
        return isNamed(name, "id") || isNamed(name, "parentID") || isNamed(name, "restricted");
    }
    if (isNamed(tag, "res")) {
        return isNamed(name, "protocolInfo");
    }
    if (isNamed(tag, "upnp:searchClass") || isNamed(tag, "upnp:createClass")) {
        return isNamed(name, "includeDerived");
    }
    return false;
}

} // namespace

bool UpnpCdsAttributeList::FilterMatchesKey(const UpnpMmFilter* filter, const char* tag, const char* name)
{
    if (filter == nullptr || name == nullptr) {
        return false;
    }
    // Written out by hand: this runs for every attribute of every object written.
    char key[KEY_BUFFER_SIZE];
    size_t n = 0;
    for (const char* p = tag != nullptr ? tag : ""; *p != '\0' && n < sizeof key - 1; ++p) {
        key[n++] = *p;
    }
    if (n < sizeof key - 1) {
        key[n++] = '@';
    }
    for (const char* p = name; *p != '\0' && n < sizeof key - 1; ++p) {
        key[n++] = *p;
    }
    key[n] = '\0';
    return filter->IsIncluded(key);
}

bool UpnpCdsAttributeList::isSerialize(unsigned int i, const UpnpMmFilter* filter, const char* tag) const
{
    const char* name = GetName(i);
    if (name == nullptr) {
        return false;
    }
    if (filter == nullptr) {
        return true;
    }
    return FilterMatchesKey(filter, tag, name) || isAlwaysWritten(tag, name);
}

// The base writer asks isSerialize for every attribute; the rule above is all that differs.
int UpnpCdsAttributeList::Serialize(VaskString& out, const UpnpMmFilter* filter, const char* tag) const
{
    return UpnpXmlAttributeList::Serialize(out, filter, tag);
}

unsigned int UpnpCdsAttributeList::GetSerializedLength(bool escaped, const UpnpMmFilter* filter,
                                                       const char* tag) const
{
    return UpnpXmlAttributeList::GetSerializedLength(escaped, filter, tag);
}

int UpnpCdsAttributeList::Append(const UpnpCdsAttributeList& other)
{
    if (!other.IsMemoryAllocated()) {
        return UPNP_AV_ERR_INVALID;
    }
    return UpnpXmlAttributeList::Append(other);
}
