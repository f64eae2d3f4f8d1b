// A remote MediaRenderer: an AV device that also records a missing RenderingControl service.
#ifndef UPNP_CP_MEDIA_RENDERER_H
#define UPNP_CP_MEDIA_RENDERER_H

#include "UpnpCpAvDevice.h"

class UpnpCpMediaRenderer : public UpnpCpAvDevice
{
  public:
    enum { VIOLATION_NO_RCS = 1024 };

    UpnpCpMediaRenderer() : UpnpCpAvDevice() { init(); }
    UpnpCpMediaRenderer(const char* text, unsigned int length) : UpnpCpAvDevice(text, length) { init(); }
    ~UpnpCpMediaRenderer() override {}

    void checkViolation() override;

  private:
    void init() {}
};

#endif
