// upnpCpMSFactory: empty UpnpCpMediaServer devices for the generic factory to fill.
#include "upnpCpMSFactory.h"

#include <new>

#include "UpnpCpMediaServer.h"

namespace
{
// Builds MediaServer devices, blank or from text, and runs both kinds through one check, so
// callers get a fully allocated device or null.
UpnpCpGenericDevice* checked(UpnpCpGenericDevice* device)
{
    if (device != nullptr && !device->IsMemoryAllocated()) {
        // Nothing else holds the rejected device yet, so it has to be freed here.
        delete device;
        return nullptr;
    }
    return device;
}
} // namespace

UpnpCpGenericDevice* upnpCpMSFactory::createEmptyDevice() const
{
    return checked(new (std::nothrow) UpnpCpMediaServer());
}

UpnpCpGenericDevice* upnpCpMSFactory::createEmptyDevice(const char* text, unsigned int length) const
{
    return checked(new (std::nothrow) UpnpCpMediaServer(text, length));
}
