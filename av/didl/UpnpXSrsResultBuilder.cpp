// UpnpXSrsResultBuilder: x_srs types for the shared builder.
#include "UpnpXSrsResultBuilder.h"

#include <new>

#include "UpnpAvStatus.h"

// Supplies the x_srs classes that the shared builder works with, so that one building procedure
// can yield this dialect's documents. The create and new methods are factories that return null
// when memory runs out. The Get methods call the shared build steps and narrow the result to the
// x_srs type. Those casts hold only while newAttributeList and createEmptyResult keep making x_srs
// objects.
UpnpXSrsResultBuilder::UpnpXSrsResultBuilder(unsigned int n) : UpnpAvDialectResultBuilder(n) {}

UpnpXSrsResultBuilder::~UpnpXSrsResultBuilder() {}

UpnpXSrsResult* UpnpXSrsResultBuilder::CreateResult(int* err)
{
    // Every document this builder makes is its createEmptyResult's.
    return static_cast<UpnpXSrsResult*>(UpnpAvResultBuilder::CreateResult(err));
}

UpnpAvPropertyList* UpnpXSrsResultBuilder::GetPropertyListForResult(unsigned int i)
{
    return buildPropertyList(i);
}

UpnpXSrsAttributeList* UpnpXSrsResultBuilder::GetAttributeListForResult(unsigned int i)
{
    return static_cast<UpnpXSrsAttributeList*>(buildAttributeList(i));
}

UpnpXSrsResult* UpnpXSrsResultBuilder::createEmptyResult(unsigned int n)
{
    return new (std::nothrow) UpnpXSrsResult(static_cast<int>(n));
}

// Takes both lists only on success; when null is returned neither has been touched, so they still
// belong to the caller.
UpnpXSrsObject* UpnpXSrsResultBuilder::createObject(UpnpXmlAttributeList* attributes,
                                                    UpnpAvPropertyList* properties)
{
    UpnpXSrsObject* object = new (std::nothrow) UpnpXSrsObject();
    if (object != nullptr) {
        object->setAttributes(attributes);
        object->setProperties(properties);
    }
    return object;
}

UpnpXmlAttributeList* UpnpXSrsResultBuilder::newAttributeList(int n, UpnpXmlAttribute* pairs)
{
    return new (std::nothrow) UpnpXSrsAttributeList(n, pairs);
}

UpnpAvPropertyList* UpnpXSrsResultBuilder::newPropertyList()
{
    return new (std::nothrow) UpnpAvPropertyList(16);
}

UpnpAvProperty* UpnpXSrsResultBuilder::newProperty(char* name, UpnpXmlAttributeList* attributes, char* value)
{
    // The lists this builder makes are UpnpXSrsAttributeLists (newAttributeList).
    return new (std::nothrow) UpnpXSrsProperty(name, static_cast<UpnpXSrsAttributeList*>(attributes), value);
}

// Returns the cached combined list, so callers must not delete it. GetPropertyListForResult goes
// through buildPropertyList instead.
UpnpAvPropertyList* UpnpXSrsResultBuilder::GetPropertyList(unsigned int i)
{
    return cachedRecordList(i);
}
