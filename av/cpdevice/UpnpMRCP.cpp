// UpnpMRCP: the MediaRenderer control point.
#include "UpnpMRCP.h"

#include <stdio.h>

#include <new>

#include "upnpCpMRFactory.h"

// Ties the generic control point to MediaRenderers by supplying their device factory and default
// search target; the factory is null when memory runs out.
UpnpCpDeviceFactory* UpnpMRCP::createDeviceFactory(UpnpGenericCP* cp)
{
    return new (std::nothrow) upnpCpMRFactory(cp);
}

int UpnpMRCP::RefreshDeviceList(int mx, const char* target)
{
    char defaultTarget[64];
    if (target == nullptr) {
        // The prefix is 41 characters, so a colon, ten digits and the terminator make 53 at most.
        snprintf(defaultTarget, sizeof defaultTarget, "%s:%u", "urn:schemas-upnp-org:device:MediaRenderer",
                 static_cast<unsigned int>(m_deviceVersion));
        target = defaultTarget;
    }
    return UpnpGenericCP::RefreshDeviceList(mx, target, nullptr);
}
