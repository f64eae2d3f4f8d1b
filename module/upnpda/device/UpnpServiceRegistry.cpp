// Lookup table of the hosted services of one type.
#include "UpnpServiceRegistry.h"

#include <string.h>

#include "UpnpService.h"
#include "UpnpStatus.h"

namespace
{

// Null matches nothing, not even another null, so a lookup with a null URL finds no service.
bool same(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && strcmp(a, b) == 0;
}

} // namespace

UpnpServiceRegistry::UpnpServiceRegistry() : m_count(0), m_services() {}

int UpnpServiceRegistry::RegisterService(const UpnpService* service)
{
    // Tested before the null check, so a full table answers UPNP_ERR_TRUNCATED even for a null
    // service.
    if (m_count >= MAX_SERVICES) {
        return UPNP_ERR_TRUNCATED;
    }
    if (service == nullptr) {
        return UPNP_ERR_INVALID;
    }
    for (int32_t i = 0; i < m_count; i++) {
        // One shared URL is enough to refuse, since each lookup goes by a single URL and returns
        // the first match.
        if (same(m_services[i]->GetControlUrl(), service->GetControlUrl()) ||
            same(m_services[i]->GetEventSubUrl(), service->GetEventSubUrl())) {
            return UPNP_ERR_INVALID;
        }
    }
    m_services[m_count++] = service;
    return 0;
}

int UpnpServiceRegistry::UnregisterService(const UpnpService* service)
{
    if (service == nullptr) {
        return UPNP_ERR_INVALID;
    }
    for (int32_t i = 0; i < m_count; i++) {
        // Entries match by URL text, not by pointer. The getters run on the stored objects, so a
        // service must stay alive until it is unregistered.
        if (same(m_services[i]->GetControlUrl(), service->GetControlUrl()) &&
            same(m_services[i]->GetEventSubUrl(), service->GetEventSubUrl())) {
            // With four entries, removing index 1 moves 2 to 1 and 3 to 2, then clears slot 3 and
            // leaves a count of 3.
            for (int32_t j = i + 1; j < m_count; j++) {
                m_services[j - 1] = m_services[j];
            }
            m_services[--m_count] = nullptr;
            return 0;
        }
    }
    return UPNP_ERR_INVALID;
}

UpnpService* UpnpServiceRegistry::GetServiceFromControlUrl(const char* url) const
{
    for (int32_t i = 0; i < m_count; i++) {
        if (same(m_services[i]->GetControlUrl(), url)) {
            // The table stores const pointers; the cast gives callers access to non-const methods
            // such as HandleActionRequest.
            return const_cast<UpnpService*>(m_services[i]);
        }
    }
    return nullptr;
}

UpnpService* UpnpServiceRegistry::GetServiceFromEventSubUrl(const char* url) const
{
    for (int32_t i = 0; i < m_count; i++) {
        if (same(m_services[i]->GetEventSubUrl(), url)) {
            return const_cast<UpnpService*>(m_services[i]);
        }
    }
    return nullptr;
}
