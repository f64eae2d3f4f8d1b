// A hosted MediaRenderer root device holding its ConnectionManager, AVTransport and
// RenderingControl services, which a concrete renderer creates after construction.
#ifndef UPNP_MEDIA_RENDERER_H
#define UPNP_MEDIA_RENDERER_H

#include "UpnpDevice.h"

class UpnpAVTransport;
class UpnpRenderingControl;
class UpnpConnectionManager;

// Teardown order: a concrete renderer finishes the device (FinishDevice) and deletes its
// tasks in its own destructor; this destructor then finishes the device layer (if still
// running) before it deletes the services, so no request reaches a deleted service.
class UpnpMediaRenderer : public UpnpDevice
{
  public:
    UpnpMediaRenderer(const char* ipAddress, const char* ssdpPortNumber, const char* descriptionDirectory,
                      const char* descriptionUrl, const char* description, VaskDeviceObserver* observer);
    UpnpMediaRenderer(const UpnpAddress* addresses, unsigned int count, const char* descriptionDirectory,
                      const char* descriptionUrl, const char* description, VaskDeviceObserver* observer);
    ~UpnpMediaRenderer() override;

  protected:
    void upnpMediaRendererInitialize();

    // Owned; deleted in this order.
    UpnpConnectionManager* m_pConnectionManager;
    UpnpAVTransport* m_pAVTransport;
    UpnpRenderingControl* m_pRenderingControl;
};

#endif
