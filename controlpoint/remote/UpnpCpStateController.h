// A thin façade over the discovery daemon's state manager for one daemon path.
#ifndef UPNP_CP_STATE_CONTROLLER_H
#define UPNP_CP_STATE_CONTROLLER_H

#include "VaskString.h"

class upnpCpStateManager;

class UpnpCpStateController
{
  public:
    UpnpCpStateController();
    virtual ~UpnpCpStateController(); // Finish when initialised

    int Init(const char* path); // takes the state manager instance; 0
    int Finish();               // 0 when initialised, else 7503
    bool IsInstanceValid() const { return m_manager != nullptr; }

    // Forwarded to the state manager; 7005 without an instance.
    int AddNwIf(const char* name);
    int RemoveAllNwIf();
    int Enable(const char* name);
    int Disable(const char* name);
    int EnableAll();
    int DisableAll();

    UpnpCpStateController(const UpnpCpStateController&) = delete;
    UpnpCpStateController& operator=(const UpnpCpStateController&) = delete;

  private:
    upnpCpStateManager* m_manager;
    bool m_initialised;
    VaskString m_path;
};

#endif
