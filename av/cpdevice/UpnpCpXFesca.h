// A remote Fesca service as the AV device sorts it; the actions on it take the plain service.
#ifndef UPNP_CP_XFESCA_H
#define UPNP_CP_XFESCA_H

#include "UpnpCpService.h"

class UpnpCpXFesca : public UpnpCpService
{
  public:
    using UpnpCpService::UpnpCpService;
    ~UpnpCpXFesca() override {}
};

#endif
