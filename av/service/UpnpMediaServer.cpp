// The hosted MediaServer root device and the lifetime of its three services.
#include "UpnpMediaServer.h"

#include "PplThread.h"

namespace
{

enum {
    EVENT_DRAIN_STEP_MS = 10,
    EVENT_DRAIN_LIMIT_MS = 5000, // past the longest moderation period (2000 ms + 200 ms)
};

// A moderated event still due on the shared timer calls back into its service: wait for it
// while the service is whole, for a bounded time.
void drainEvents(UpnpService* service)
{
    UpnpStateVariable* table = service != nullptr ? service->GetStateVariable() : nullptr;
    for (int waited = 0; table != nullptr && table->GetPendingEvents() > 0 && waited < EVENT_DRAIN_LIMIT_MS;
         waited += EVENT_DRAIN_STEP_MS) {
        PplThreadSleep(EVENT_DRAIN_STEP_MS);
    }
}

} // namespace

UpnpMediaServer::UpnpMediaServer(const char* ipAddress, const char* ssdpPortNumber,
                                 const char* descriptionDirectory, const char* descriptionUrl,
                                 const char* description, VaskDeviceObserver* observer)
    : UpnpDevice(ipAddress, ssdpPortNumber, descriptionDirectory, descriptionUrl, description, observer),
      m_pContentDirectory(nullptr), m_pConnectionManager(nullptr), m_pThirdService(nullptr)
{
}

UpnpMediaServer::UpnpMediaServer(const UpnpAddress* addresses, unsigned int count,
                                 const char* descriptionDirectory, const char* descriptionUrl,
                                 const char* description, VaskDeviceObserver* observer)
    : UpnpDevice(addresses, count, descriptionDirectory, descriptionUrl, description, observer),
      m_pContentDirectory(nullptr), m_pConnectionManager(nullptr), m_pThirdService(nullptr)
{
}

UpnpMediaServer::~UpnpMediaServer()
{
    FinishDevice();
    drainEvents(m_pContentDirectory);
    drainEvents(m_pConnectionManager);
    drainEvents(m_pThirdService);
    delete m_pContentDirectory;
    m_pContentDirectory = nullptr;
    delete m_pConnectionManager;
    m_pConnectionManager = nullptr;
    delete m_pThirdService;
    m_pThirdService = nullptr;
}
