// UpnpCpServiceInfo: bounded copies of a service's description values.
#include "UpnpCpServiceInfo.h"

#include <new>
#include <string.h>

#include "UpnpStatus.h"
#include "VaskStatus.h"

// Stores six description values as separate bounded copies that live as long as the object. The
// constructor ignores the results of copyNewString: a cut value is accepted, while a failed
// allocation shows as a null member. Callers should therefore check IsMemoryAllocated before using
// the getters.
UpnpCpServiceInfo::UpnpCpServiceInfo(const char* location, const char* serviceType, const char* serviceId,
                                     const char* eventSubURL, const char* controlURL, const char* SCPDURL)
    : m_location(nullptr), m_serviceType(nullptr), m_serviceId(nullptr), m_eventSubURL(nullptr),
      m_controlURL(nullptr), m_SCPDURL(nullptr)
{
    copyNewString(&m_location, location, LOCATION_MAX);
    copyNewString(&m_serviceType, serviceType, SERVICE_TYPE_MAX);
    copyNewString(&m_serviceId, serviceId, SERVICE_ID_MAX);
    copyNewString(&m_eventSubURL, eventSubURL, URL_MAX);
    copyNewString(&m_controlURL, controlURL, URL_MAX);
    copyNewString(&m_SCPDURL, SCPDURL, URL_MAX);
}

UpnpCpServiceInfo::~UpnpCpServiceInfo()
{
    delete[] m_location;
    delete[] m_serviceType;
    delete[] m_serviceId;
    delete[] m_eventSubURL;
    delete[] m_controlURL;
    delete[] m_SCPDURL;
}

bool UpnpCpServiceInfo::IsMemoryAllocated() const
{
    return m_location != nullptr && m_serviceType != nullptr && m_serviceId != nullptr &&
           m_eventSubURL != nullptr && m_controlURL != nullptr && m_SCPDURL != nullptr;
}

// Overwrites *target without freeing what it held. With a limit of 193, a text of 200 characters
// gives a buffer of 194, the terminator at index 193 and UPNP_ERR_TRUNCATED.
int UpnpCpServiceInfo::copyNewString(char** target, const char* text, unsigned long max)
{
    if (target == nullptr) {
        return VASK_ERR_INVALID;
    }
    size_t length = text != nullptr ? strlen(text) : 0;
    size_t kept = length > max ? max : length;
    char* copy = new (std::nothrow) char[kept + 1];
    *target = copy;
    if (copy == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    // Skips the copy for length zero, where text may be null.
    if (kept > 0) {
        memcpy(copy, text, kept);
    }
    copy[kept] = '\0';
    return length > max ? UPNP_ERR_TRUNCATED : 0;
}
