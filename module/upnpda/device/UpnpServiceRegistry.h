// The small table in which one service type finds its hosted instances by control or
// event-subscription URL (exact comparison). The services are not owned.
#ifndef UPNP_SERVICE_REGISTRY_H
#define UPNP_SERVICE_REGISTRY_H

#include <stdint.h>

class UpnpService;

class UpnpServiceRegistry
{
  public:
    enum { MAX_SERVICES = 4 };

    UpnpServiceRegistry();
    virtual ~UpnpServiceRegistry() {}

    // 7004 when full; 7000 for a null service or one whose control or event URL is
    // registered already; else appended, 0.
    virtual int RegisterService(const UpnpService* service);
    // Removes the first entry with the same control and event URLs, keeping the order of the
    // rest; 7000 when none.
    virtual int UnregisterService(const UpnpService* service);
    virtual UpnpService* GetServiceFromControlUrl(const char* url) const;  // null when none
    virtual UpnpService* GetServiceFromEventSubUrl(const char* url) const; // null when none

    int GetCount() const { return m_count; }

  protected:
    int32_t m_count;
    const UpnpService* m_services[MAX_SERVICES];

  private:
    UpnpServiceRegistry(const UpnpServiceRegistry&) = delete;
    UpnpServiceRegistry& operator=(const UpnpServiceRegistry&) = delete;
};

#endif
