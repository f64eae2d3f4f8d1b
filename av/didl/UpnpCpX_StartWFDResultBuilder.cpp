// UpnpCpX_StartWFDResultBuilder: X_StartWFD types for the shared builder.
#include "UpnpCpX_StartWFDResultBuilder.h"

#include <new>

// Supplies the X_StartWFD types to the shared record builder. Its factories allocate the document
// and its parts without throwing, so they return null when memory runs out. The getters and
// CreateResult narrow base pointers without a check, which holds only while the factories keep
// making the matching types.
UpnpCpX_StartWFDResult* UpnpCpX_StartWFDResultBuilder::CreateResult(int* err)
{
    // Every document this builder makes is its createEmptyResult's.
    return static_cast<UpnpCpX_StartWFDResult*>(UpnpAvResultBuilder::CreateResult(err));
}

UpnpAvPropertyList* UpnpCpX_StartWFDResultBuilder::GetPropertyListForResult(unsigned int i)
{
    // Returned without a cast, because newPropertyList makes a plain UpnpAvPropertyList; narrowing
    // it to UpnpCpX_StartWFDPropertyList would be invalid.
    return buildPropertyList(i);
}

UpnpAttributeList* UpnpCpX_StartWFDResultBuilder::GetAttributeListForResult(unsigned int i)
{
    // Relies on newAttributeList, which makes a UpnpAttributeList.
    return static_cast<UpnpAttributeList*>(buildAttributeList(i));
}

UpnpCpX_StartWFDResult* UpnpCpX_StartWFDResultBuilder::createEmptyResult(unsigned int n)
{
    return new (std::nothrow) UpnpCpX_StartWFDResult(static_cast<int>(n));
}

UpnpCpX_StartWFDObject* UpnpCpX_StartWFDResultBuilder::createObject(UpnpXmlAttributeList* attributes,
                                                                    UpnpAvPropertyList* properties)
{
    UpnpCpX_StartWFDObject* object = new (std::nothrow) UpnpCpX_StartWFDObject();
    // Without an object there is nothing to attach to, so both lists are left untouched and null
    // is returned.
    if (object != nullptr) {
        object->setAttributes(attributes);
        object->setProperties(properties);
    }
    return object;
}

UpnpXmlAttributeList* UpnpCpX_StartWFDResultBuilder::newAttributeList(int n, UpnpXmlAttribute* pairs)
{
    return new (std::nothrow) UpnpAttributeList(n, pairs);
}

UpnpAvPropertyList* UpnpCpX_StartWFDResultBuilder::newPropertyList()
{
    // A plain list has no titles-first pass, which fits a document whose objects are written in
    // list order.
    return new (std::nothrow) UpnpAvPropertyList(16);
}

UpnpAvProperty* UpnpCpX_StartWFDResultBuilder::newProperty(char* name, UpnpXmlAttributeList* attributes,
                                                           char* value)
{
    // The lists this builder makes are UpnpAttributeLists (newAttributeList).
    return new (std::nothrow)
        UpnpCpX_StartWFDProperty(name, static_cast<UpnpAttributeList*>(attributes), value);
}
