// Interface bookkeeping of a device launcher: the network interfaces by name, each with a
// port and an enabled flag, and the listener that turns interface events into rebuilds of
// the hosted device (the rebuild itself is the derived launcher's).
#ifndef UPNP_LAUNCHER_H
#define UPNP_LAUNCHER_H

#include <stdint.h>

#include "UpnpAddress.h"
#include "VaskArrayListT.h"
#include "VaskMutex.h"
#include "VaskNwIfMonitor.h"
#include "VaskString.h"

// The mutex serialises the public operations and the monitor's callbacks; the lower-case
// operations run with it held by their caller. NwIfChanged runs inside the monitor's mutex,
// so a rebuild must not call the monitor.
class UpnpLauncher : public VaskNwIfListener
{
  public:
    class NwIfInfo
    {
      public:
        explicit NwIfInfo(const char* nwIfName = nullptr) : name(nwIfName), port(0), enabled(false) {}
        bool operator==(const NwIfInfo& other) const { return name == other.name; }
        VaskString name;
        uint32_t port;
        bool enabled;
    };

    UpnpLauncher();
    ~UpnpLauncher() override {}

    int NwIfChanged(VaskNwIfEvent& event) override;

    // A name present already is accepted unchanged; else appended disabled with port 0;
    // 2014 when the list cannot grow.
    int AddNwIf(const char* name);
    // disable(name) first (its error returned, 2008 for an unknown name), then removed.
    int RemoveNwIf(const char* name);

  protected:
    virtual int enable(const char* name) = 0;
    virtual int disable(const char* name) = 0;
    virtual int enableAll() = 0;
    virtual int disableAll() = 0;
    virtual int restart(const char* name) = 0;

    int addNwIf(const char* name);
    int removeNwIf(const char* name);
    bool isRegistered(const char* name) const;
    int setPort(const char* name, uint32_t port); // 2008 when absent
    int setState(const char* name, bool enabled); // 2008 when absent
    void setStateAll(bool enabled);
    int getEnabledCount(bool enabled) const;
    // One {address copy, port} per enabled interface whose IPv4 address can be read, in
    // record order; the list is freed with freeIpAddressList. 2002.
    int getIpAddressList(UpnpAddress** list, unsigned int* count) const;
    static void freeIpAddressList(UpnpAddress*& list, unsigned int count);

    VaskMutex m_mutex;
    VaskArrayListT<NwIfInfo> m_nwIfs;

  private:
    int indexOf(const char* name) const;
};

#endif
