// UpnpCdsObjectBuilder: ContentDirectory objects with the titles-first property list.
#include "UpnpCdsObjectBuilder.h"

#include <new>

UpnpCdsObjectBuilder::UpnpCdsObjectBuilder()
{
    StartConstruction();
}

UpnpAvPropertyList* UpnpCdsObjectBuilder::createPropertyList()
{
    return new (std::nothrow) UpnpCdsPropertyList(16);
}

UpnpCdsObject* UpnpCdsObjectBuilder::GetObject()
{
    if (m_state != STATE_BUILDING) {
        return nullptr;
    }
    UpnpCdsObject* object = new (std::nothrow) UpnpCdsObject();
    if (object == nullptr) {
        dropPending();
        m_state = STATE_IDLE;
        return nullptr;
    }
    UpnpXmlAttributeList* attributes = nullptr;
    UpnpAvPropertyList* properties = nullptr;
    takePending(&attributes, &properties);
    // Both slots of a new object are free: these cannot fail.
    object->setAttributes(attributes);
    object->setProperties(properties);
    return object;
}
