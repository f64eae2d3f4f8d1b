// The interface listener a resource manager attaches to its interface monitor: an interface
// listener with two hooks around its life on the monitor.
#ifndef CCL_NW_IF_LISTENER_H
#define CCL_NW_IF_LISTENER_H

#include "VaskNwIfMonitor.h"

class CclNwIfListener : public VaskNwIfListener
{
  public:
    ~CclNwIfListener() override {}
    // Both the listener and the monitor exist; called just before the listener is attached.
    virtual void Attaching(VaskNwIfMonitor& monitor) = 0;
    // Called after the listener was detached, before it is deleted.
    virtual void Detached(VaskNwIfMonitor& monitor) = 0;
};

#endif
