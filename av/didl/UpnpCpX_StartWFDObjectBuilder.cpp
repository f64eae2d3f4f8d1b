// UpnpCpX_StartWFDObjectBuilder: X_StartWFD objects and lists.
#include "UpnpCpX_StartWFDObjectBuilder.h"

#include <new>

UpnpCpX_StartWFDObjectBuilder::UpnpCpX_StartWFDObjectBuilder()
{
    // The base constructor started with its own list type; start again with this one's.
    StartConstruction();
}

UpnpAvPropertyList* UpnpCpX_StartWFDObjectBuilder::createPropertyList()
{
    return new (std::nothrow) UpnpCpX_StartWFDPropertyList(16);
}

UpnpCpX_StartWFDObject* UpnpCpX_StartWFDObjectBuilder::GetObject()
{
    if (m_state != STATE_BUILDING) {
        return nullptr;
    }
    return static_cast<UpnpCpX_StartWFDObject*>(finishObject(new (std::nothrow) UpnpCpX_StartWFDObject()));
}
