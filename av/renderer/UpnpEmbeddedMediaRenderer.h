// A MediaRenderer embedded in a hosted root device, with its ConnectionManager, AVTransport
// and RenderingControl services, which a concrete renderer creates after construction.
#ifndef UPNP_EMBEDDED_MEDIA_RENDERER_H
#define UPNP_EMBEDDED_MEDIA_RENDERER_H

#include "UpnpEmbeddedDevice.h"

class UpnpAVTransport;
class UpnpRenderingControl;
class UpnpConnectionManager;

// An embedded device cannot stop the device layer it runs in: its owner finishes the root
// device (FinishDevice) before deleting this one, whose destructor deletes the services.
class UpnpEmbeddedMediaRenderer : public UpnpEmbeddedDevice
{
  public:
    explicit UpnpEmbeddedMediaRenderer(const UpnpDevice* root); // not owned; outlives this one
    ~UpnpEmbeddedMediaRenderer() override;

  protected:
    void upnpMediaRendererInitialize();

    // Owned; deleted in this order.
    UpnpConnectionManager* m_pConnectionManager;
    UpnpAVTransport* m_pAVTransport;
    UpnpRenderingControl* m_pRenderingControl;
};

#endif
