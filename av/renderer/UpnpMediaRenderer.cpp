// MediaRenderer root device.
#include "UpnpMediaRenderer.h"

#include "UpnpAVTransport.h"
#include "UpnpConnectionManager.h"
#include "UpnpRenderingControl.h"

// Hosts a renderer as a root device, reached by one address or by a list of them; both
// constructors then null the service pointers through the same helper. A derived class fills the
// pointers in later, and the destructor accepts any that stayed null.
UpnpMediaRenderer::UpnpMediaRenderer(const char* ipAddress, const char* ssdpPortNumber,
                                     const char* descriptionDirectory, const char* descriptionUrl,
                                     const char* description, VaskDeviceObserver* observer)
    : UpnpDevice(ipAddress, ssdpPortNumber, descriptionDirectory, descriptionUrl, description, observer)
{
    upnpMediaRendererInitialize();
}

UpnpMediaRenderer::UpnpMediaRenderer(const UpnpAddress* addresses, unsigned int count,
                                     const char* descriptionDirectory, const char* descriptionUrl,
                                     const char* description, VaskDeviceObserver* observer)
    : UpnpDevice(addresses, count, descriptionDirectory, descriptionUrl, description, observer)
{
    upnpMediaRendererInitialize();
}

void UpnpMediaRenderer::upnpMediaRendererInitialize()
{
    m_pConnectionManager = nullptr;
    m_pAVTransport = nullptr;
    m_pRenderingControl = nullptr;
}

UpnpMediaRenderer::~UpnpMediaRenderer()
{
    // The qualified name calls the base version directly. It must stay ahead of the deletes below,
    // as the device layer may still be using the services until it returns.
    UpnpDevice::FinishDevice();
    delete m_pConnectionManager;
    delete m_pAVTransport;
    delete m_pRenderingControl;
}
