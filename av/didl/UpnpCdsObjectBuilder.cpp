// UpnpCdsObjectBuilder: ContentDirectory objects with the titles-first property list.
#include "UpnpCdsObjectBuilder.h"

#include <new>

// Hands out a finished object only in the building state, on property lists that write titles
// first.
UpnpCdsObjectBuilder::UpnpCdsObjectBuilder()
{
    // Virtual calls made during this constructor stop at this class, so a derived builder with its
    // own list type must start again.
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
    return static_cast<UpnpCdsObject*>(finishObject(new (std::nothrow) UpnpCdsObject()));
}
