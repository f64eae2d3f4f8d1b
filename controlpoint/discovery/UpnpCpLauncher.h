// Turns network-interface events into the daemon's disable and enable calls for the
// interfaces in its list, with its own daemon path. Register it with an interface monitor.
#ifndef UPNP_CP_LAUNCHER_H
#define UPNP_CP_LAUNCHER_H

#include "VaskNwIfMonitor.h"
#include "VaskString.h"

class UpnpCpLauncher : public VaskNwIfListener
{
  public:
    enum { MAX_NAMES = 32 };

    // Copies the path (null: "daemon") and at most MAX_NAMES names.
    UpnpCpLauncher(const char* daemonPath, const char* const* names, int count);
    ~UpnpCpLauncher() override;

    // Up (with an address): Enable; down: Disable; address changed (with an address):
    // Disable then Enable. Events of other interfaces are ignored. The last call's result.
    int NwIfChanged(VaskNwIfEvent& event) override;

    bool IsMemoryAllocated() const { return m_allocated; }

    UpnpCpLauncher(const UpnpCpLauncher&) = delete;
    UpnpCpLauncher& operator=(const UpnpCpLauncher&) = delete;

  private:
    bool manages(const char* name) const;

    VaskString m_path;
    int m_count;
    VaskString m_names[MAX_NAMES];
    bool m_allocated;
};

#endif
