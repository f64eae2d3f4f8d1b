// Receives the outcome of an alive offered to the control point's access-control table.
#ifndef CCL_NAC_ALIVE_HANDLER_H
#define CCL_NAC_ALIVE_HANDLER_H

#include "CclNacEntry.h"
#include "VaskNacT.h"
#include "VaskString.h"

class CclDevice;

// Runs on the offering thread with the table mutex held: it must not call the table's
// locking operations. It takes ownership of the device, whatever the state.
class CclNacAliveHandler
{
  public:
    virtual ~CclNacAliveHandler() {}
    virtual void HandleAlive(VaskString const& udn, VaskNacState state, CclNacEntry const& entry,
                             CclDevice* device) = 0;
};

#endif
