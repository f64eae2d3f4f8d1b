// The control point as an alive command sees it.
#ifndef CCL_ALIVE_COMMAND_CLIENT_H
#define CCL_ALIVE_COMMAND_CLIENT_H

#include "CclCommandClient.h"
#include "VaskNacT.h"

class CclAliveCommand;
class UpnpCpGenericDevice;

// Called on the advertisement worker without any control-point lock; the client takes its
// own locks.
class CclAliveCommandClient : public CclCommandClient
{
  public:
    ~CclAliveCommandClient() override {}
    // The outcome of the alive: 0 with the tree held by the command, or the error.
    virtual void CommandPerformed(CclAliveCommand& command, int error) = 0;
    // A new device tree owned by the caller, or null with *error set.
    virtual UpnpCpGenericDevice* GetCpDevice(char const* udn, int* error) = 0;
    // Stamps the UDN's access-control entry and returns its state (NONE when absent).
    virtual VaskNacState TouchNacEntry(char const* udn) = 0;
};

#endif
