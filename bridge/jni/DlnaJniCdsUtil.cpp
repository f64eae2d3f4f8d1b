// Class tests and debug dumps of DIDL-Lite objects.
#include "DlnaJniCdsUtil.h"

#include <string.h>

#include "PirlJniLog.h"
#include "UpnpCdsObject.h"
#include "UpnpCdsProperty.h"
#include "UpnpCdsResult.h"

namespace
{

// Classifies DIDL-Lite objects by the start of their first upnp:class and writes results, objects
// and properties to the debug log. The dumps nest: a result prints its objects, an object its
// attributes and then its properties, and a property its own attributes. Each printer tests the
// log switch and a null argument itself, so it can be called alone or from the level above.
bool ClassBegins(const UpnpCdsObject* object, const char* prefix)
{
    const char* cls = object != nullptr ? object->GetPropertyValue("upnp:class", 0) : nullptr;
    return cls != nullptr && strncmp(cls, prefix, strlen(prefix)) == 0;
}

// Passing null to a %s conversion is undefined, so missing names and values are printed as empty
// text.
const char* Text(const char* text)
{
    return text != nullptr ? text : "";
}

} // namespace

bool IsContainer(const UpnpCdsObject* object)
{
    return ClassBegins(object, "object.container");
}

// "object.item.videoItem" passes here and fails IsContainer; an object that is null or has no
// upnp:class fails both tests.
bool IsItem(const UpnpCdsObject* object)
{
    return ClassBegins(object, "object.item");
}

void PrintCdsResult(const UpnpCdsResult* result)
{
    // Tested before anything is read, so with the log off a dump costs no walk through the
    // objects.
    if (!gLogEnabled) {
        return;
    }
    if (result == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "    Not valid.\n");
        return;
    }
    int count = result->GetCount();
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "PrintCdsResult count=%d", count);
    for (int i = 0; i < count; ++i) {
        PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "[%4d]\n", i);
        PrintCdsObject(result->GetObject(i));
    }
}

void PrintCdsObject(const UpnpCdsObject* object)
{
    if (!gLogEnabled) {
        return;
    }
    if (object == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "    Not valid.\n");
        return;
    }
    const UpnpXmlAttributeList* attributes = object->GetAttributes();
    // The null test is part of the loop condition, so an object without an attribute list skips
    // straight to its properties.
    for (unsigned int i = 0; attributes != nullptr && i < attributes->GetLength(); ++i) {
        PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "    ObjAttr:[@%-31s] : [%s]\n", Text(attributes->GetName(i)),
                      Text(attributes->GetValue(i)));
    }
    for (unsigned int i = 0; i < object->GetAllPropertyCount(); ++i) {
        // A null property stays null through the cast and is reported by PrintCdsProperty as
        // invalid; the loop then goes on with the next index.
        PrintCdsProperty(static_cast<const UpnpCdsProperty*>(object->GetPropertyByIndex(i)));
    }
}

void PrintCdsProperty(const UpnpCdsProperty* property)
{
    if (!gLogEnabled) {
        return;
    }
    if (property == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "    INVALID PROPERTY\n");
        return;
    }
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "    Prop:[%-32s] : [%s]\n", Text(property->GetName()),
                  Text(property->GetValue()));
    const UpnpXmlAttributeList* attributes = property->GetAttributes();
    for (unsigned int i = 0; attributes != nullptr && i < attributes->GetLength(); ++i) {
        PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "      Attr:[@%-29s] : [%s]\n", Text(attributes->GetName(i)),
                      Text(attributes->GetValue(i)));
    }
}
