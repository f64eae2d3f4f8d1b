// A launcher that keeps one hosted device running on the enabled network interfaces: it
// tears the device down and builds it again whenever the set of usable addresses or the
// description changes. A derived launcher makes and deletes the concrete device.
#ifndef UPNP_DEV_LAUNCHER_H
#define UPNP_DEV_LAUNCHER_H

#include "UpnpDD.h"
#include "UpnpDDChange.h"
#include "UpnpDevice.h"
#include "UpnpLauncher.h"

class UpnpDevLauncher : public UpnpLauncher
{
  public:
    explicit UpnpDevLauncher(UpnpDD& description); // not owned; no device yet
    // Deletes a device still held (its destructor finishes the device layer).
    ~UpnpDevLauncher() override;

    // Applies the change; when it fails its error is returned and nothing is restarted.
    // Else the device is rebuilt and the new device's start result returned.
    int ChangeDD(UpnpDDChange& change);
    int Enable(const char* name);
    int Disable(const char* name);
    int EnableAll();
    int DisableAll();
    int Restart(const char* name);
    int SetPort(const char* name, uint32_t port);

    UpnpDevice* GetDevice() const { return m_device; } // under the caller's care

  protected:
    int enable(const char* name) override;
    int disable(const char* name) override;
    int enableAll() override;
    int disableAll() override;
    int restart(const char* name) override;

    // Builds the device for the enabled interfaces into m_device: 0 or an error.
    virtual int createDevice() = 0;
    // Deletes m_device and clears it.
    virtual void deleteDevice() = 0;

    void tearDown(); // finishes and deletes the device, when there is one

    UpnpDevice* m_device; // owned
    UpnpDD& m_description;
};

#endif
