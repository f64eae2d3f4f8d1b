// Base of the device-side action handlers.
#include "UpnpDevAction.h"

#include <string.h>

#include "UpnpStatus.h"

// Holds the name a service matches requests against, and refuses the request unless a derived
// class overrides DoAction.
UpnpDevAction::UpnpDevAction(UpnpService* service, const char* name) : m_service(service), m_name()
{
    if (name != nullptr) {
        strncpy(m_name, name, MAX_NAME_LENGTH);
        // strncpy adds no terminator when the name has 63 characters or more.
        m_name[MAX_NAME_LENGTH] = '\0';
    }
}

int UpnpDevAction::DoAction(int /*argc*/, Arguments* /*in*/, int* outCount, Arguments*** out)
{
    if (outCount != nullptr) {
        *outCount = 0;
    }
    if (out != nullptr) {
        *out = nullptr;
    }
    return UPNP_ERR_DEV_INVALID_ACTION;
}
