// UpnpMSCP: the MediaServer control point.
#include "UpnpMSCP.h"

#include <stdio.h>

#include <new>

#include "upnpCpMSFactory.h"

// Specialises the generic control point for MediaServers through its device factory and default
// search target; the factory is null when memory runs out.
UpnpCpDeviceFactory* UpnpMSCP::createDeviceFactory(UpnpGenericCP* cp)
{
    return new (std::nothrow) upnpCpMSFactory(cp);
}

int UpnpMSCP::RefreshDeviceList(int mx, const char* target)
{
    // Declared outside the branch because target may still point into it during the base call.
    char defaultTarget[64];
    if (target == nullptr) {
        snprintf(defaultTarget, sizeof defaultTarget, "%s:%u", "urn:schemas-upnp-org:device:MediaServer",
                 static_cast<unsigned int>(m_deviceVersion));
        target = defaultTarget;
    }
    return UpnpGenericCP::RefreshDeviceList(mx, target, nullptr);
}
