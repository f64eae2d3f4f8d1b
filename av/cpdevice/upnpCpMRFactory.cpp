// upnpCpMRFactory: empty UpnpCpMediaRenderer devices for the generic factory to fill.
#include "upnpCpMRFactory.h"

#include <new>

#include "UpnpCpMediaRenderer.h"

namespace
{
// Builds MediaRenderer devices, blank or from text, and passes both kinds through one check so
// that callers get a fully allocated device or null.
UpnpCpGenericDevice* checked(UpnpCpGenericDevice* device)
{
    // The device is asked too, since a non-null pointer proves only its own allocation.
    if (device != nullptr && !device->IsMemoryAllocated()) {
        delete device;
        return nullptr;
    }
    return device;
}
} // namespace

UpnpCpGenericDevice* upnpCpMRFactory::createEmptyDevice() const
{
    return checked(new (std::nothrow) UpnpCpMediaRenderer());
}

UpnpCpGenericDevice* upnpCpMRFactory::createEmptyDevice(const char* text, unsigned int length) const
{
    return checked(new (std::nothrow) UpnpCpMediaRenderer(text, length));
}
