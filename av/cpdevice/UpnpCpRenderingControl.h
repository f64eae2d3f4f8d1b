// A remote RenderingControl service as the AV device sorts it; the actions on it take the plain service.
#ifndef UPNP_CP_RENDERING_CONTROL_H
#define UPNP_CP_RENDERING_CONTROL_H

#include "UpnpCpService.h"

class UpnpCpRenderingControl : public UpnpCpService
{
  public:
    using UpnpCpService::UpnpCpService;
    ~UpnpCpRenderingControl() override {}
};

#endif
