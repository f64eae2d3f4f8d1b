// The hosted MediaServer root device and the lifetime of its three services.
#include "UpnpMediaServer.h"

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
    delete m_pContentDirectory;
    m_pContentDirectory = nullptr;
    delete m_pConnectionManager;
    m_pConnectionManager = nullptr;
    delete m_pThirdService;
    m_pThirdService = nullptr;
}
