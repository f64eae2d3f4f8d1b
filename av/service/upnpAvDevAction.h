// Base of the hosted AV action handlers: the framework's action with the handler's own
// lock, which each handler holds for a whole request, its Do operation included, so one
// action runs one request at a time while different actions run in parallel.
#ifndef UPNP_AV_DEV_ACTION_H
#define UPNP_AV_DEV_ACTION_H

#include "UpnpDevAction.h"
#include "VaskLockID.h"

class upnpAvDevAction : public UpnpDevAction
{
  public:
    upnpAvDevAction(UpnpService* service, const char* name) : UpnpDevAction(service, name) {}
    ~upnpAvDevAction() override {}

  protected:
    VaskLockID m_lock;
};

#endif
