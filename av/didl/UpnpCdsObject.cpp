// UpnpCdsObject: the class test and the tag choice.
#include "UpnpCdsObject.h"

#include <cstring>

#include "UpnpAvStatus.h"

// Picks the tag an object is written with by testing its first upnp:class against a class prefix,
// and supplies a footer hook that adds no text and no length.
UpnpCdsObject::UpnpCdsObject() : UpnpAvObject(nullptr, nullptr) {}

UpnpCdsObject::UpnpCdsObject(UpnpAttributeList* attributes, UpnpCdsPropertyList* properties)
    : UpnpAvObject(attributes, properties)
{
}

bool UpnpCdsObject::ClassIsDerivedFrom(const char* cls, const char* base)
{
    if (cls == nullptr || base == nullptr) {
        return false;
    }
    size_t n = strlen(base);
    // The next character must end the class or be a dot: "object.containerX" matches the 16
    // characters of "object.container", but cls[16] is 'X', so it fails. Equal prefixes also mean
    // cls has at least n characters, so cls[n] can be read.
    return strncmp(cls, base, n) == 0 && (cls[n] == '\0' || cls[n] == '.');
}

bool UpnpCdsObject::IsDerivedFrom(const char* baseClass) const
{
    return ClassIsDerivedFrom(GetPropertyValue("upnp:class", 0), baseClass);
}

const char* UpnpCdsObject::getTagName() const
{
    return IsDerivedFrom("object.container") ? "container" : "item";
}

int UpnpCdsObject::SerializeFooter(char**, unsigned long*) const
{
    return UPNP_AV_OK;
}

int64_t UpnpCdsObject::GetSerializedFooterLength(bool) const
{
    return 0;
}
