// A remote ConnectionManager service as the AV device sorts it; the actions on it take the plain service.
#ifndef UPNP_CP_CONNECTION_MANAGER_H
#define UPNP_CP_CONNECTION_MANAGER_H

#include "UpnpCpService.h"

class UpnpCpConnectionManager : public UpnpCpService
{
  public:
    using UpnpCpService::UpnpCpService;
    ~UpnpCpConnectionManager() override {}
};

#endif
