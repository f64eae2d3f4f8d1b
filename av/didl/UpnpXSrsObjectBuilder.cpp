// UpnpXSrsObjectBuilder: x_srs objects over plain property lists.
#include "UpnpXSrsObjectBuilder.h"

#include <new>

UpnpXSrsObject* UpnpXSrsObjectBuilder::GetObject()
{
    if (m_state != STATE_BUILDING) {
        return nullptr;
    }
    return static_cast<UpnpXSrsObject*>(finishObject(new (std::nothrow) UpnpXSrsObject()));
}
