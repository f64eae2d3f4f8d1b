// A remote AVTransport service as the AV device sorts it; the actions on it take the plain service.
#ifndef UPNP_CP_AVTRANSPORT_H
#define UPNP_CP_AVTRANSPORT_H

#include "UpnpCpService.h"

class UpnpCpAVTransport : public UpnpCpService
{
  public:
    using UpnpCpService::UpnpCpService;
    ~UpnpCpAVTransport() override {}
};

#endif
