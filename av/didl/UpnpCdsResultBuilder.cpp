// UpnpCdsResultBuilder: ContentDirectory types for the shared builder.
#include "UpnpCdsResultBuilder.h"

#include <memory>
#include <new>

#include "UpnpAvStatus.h"

// Supplies the ContentDirectory types to the shared record builder. The factory methods allocate
// the result, objects, lists and properties, and the public getters narrow the base class's
// pointers to those types. The narrowing is unchecked, so a factory and the getter that relies on
// it must change together. The factories allocate without throwing and return null when memory
// runs out.
UpnpCdsResultBuilder::UpnpCdsResultBuilder(unsigned int n) : UpnpAvDialectResultBuilder(n) {}

UpnpCdsResultBuilder::~UpnpCdsResultBuilder() {}

UpnpCdsResult* UpnpCdsResultBuilder::CreateResult(int* err)
{
    // Every document this builder makes is its createEmptyResult's.
    return static_cast<UpnpCdsResult*>(UpnpAvResultBuilder::CreateResult(err));
}

UpnpCdsPropertyList* UpnpCdsResultBuilder::GetPropertyListForResult(unsigned int i)
{
    // Holds because newPropertyList makes a UpnpCdsPropertyList.
    return static_cast<UpnpCdsPropertyList*>(buildPropertyList(i));
}

UpnpAttributeList* UpnpCdsResultBuilder::GetAttributeListForResult(unsigned int i)
{
    return static_cast<UpnpAttributeList*>(buildAttributeList(i));
}

UpnpCdsResult* UpnpCdsResultBuilder::createEmptyResult(unsigned int n)
{
    return new (std::nothrow) UpnpCdsResult(static_cast<int>(n));
}

UpnpCdsObject* UpnpCdsResultBuilder::createObject(UpnpXmlAttributeList* attributes,
                                                  UpnpAvPropertyList* properties)
{
    UpnpCdsObject* object = new (std::nothrow) UpnpCdsObject();
    if (object != nullptr) {
        // The two-list constructor would need the derived list types; the setters take the base
        // pointers as they come.
        object->setAttributes(attributes);
        object->setProperties(properties);
    }
    // When the allocation failed this is null and neither list was attached, so the object has not
    // taken them over.
    return object;
}

UpnpXmlAttributeList* UpnpCdsResultBuilder::newAttributeList(int n, UpnpXmlAttribute* pairs)
{
    return new (std::nothrow) UpnpAttributeList(n, pairs);
}

UpnpAvPropertyList* UpnpCdsResultBuilder::newPropertyList()
{
    // Same list type and capacity argument as UpnpCdsObjectBuilder uses, so built and parsed
    // objects both write their titles first.
    return new (std::nothrow) UpnpCdsPropertyList(16);
}

UpnpAvProperty* UpnpCdsResultBuilder::newProperty(char* name, UpnpXmlAttributeList* attributes, char* value)
{
    // The lists this builder makes are UpnpAttributeLists (newAttributeList).
    return new (std::nothrow) UpnpCdsProperty(name, static_cast<UpnpAttributeList*>(attributes), value);
}

UpnpCdsPropertyList* UpnpCdsResultBuilder::GetPropertyList(unsigned int i)
{
    return cachedRecordList(i);
}
