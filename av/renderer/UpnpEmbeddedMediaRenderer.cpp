// MediaRenderer embedded in a root device.
#include "UpnpEmbeddedMediaRenderer.h"

#include "UpnpAVTransport.h"
#include "UpnpConnectionManager.h"
#include "UpnpRenderingControl.h"

// Starts an embedded renderer with its three service pointers null, so that the destructor can
// delete them whether or not a derived class has filled them in; deleting null does nothing.
UpnpEmbeddedMediaRenderer::UpnpEmbeddedMediaRenderer(const UpnpDevice* root) : UpnpEmbeddedDevice(root)
{
    upnpMediaRendererInitialize();
}

void UpnpEmbeddedMediaRenderer::upnpMediaRendererInitialize()
{
    m_pConnectionManager = nullptr;
    m_pAVTransport = nullptr;
    m_pRenderingControl = nullptr;
}

UpnpEmbeddedMediaRenderer::~UpnpEmbeddedMediaRenderer()
{
    delete m_pConnectionManager;
    delete m_pAVTransport;
    delete m_pRenderingControl;
}
