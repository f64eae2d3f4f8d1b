// A device embedded in a hosted root device: it starts nothing itself and reports the
// root's address, port and description.
#ifndef UPNP_EMBEDDED_DEVICE_H
#define UPNP_EMBEDDED_DEVICE_H

#include "UpnpDevice.h"
#include "VaskLockID.h"

class UpnpEmbeddedDevice : public UpnpDevice
{
  public:
    explicit UpnpEmbeddedDevice(const UpnpDevice* root); // not owned; destroy this one first
    ~UpnpEmbeddedDevice() override {}

    int StartDevice() override;  // 0 or 7005; starts nothing
    int StopDevice() override;   // 0 or 7005
    int FinishDevice() override; // 0
    const char* GetIpAddress() const override;
    const char* GetSsdpPortNumber() const override;
    const char* GetDescriptionDirectory() const override;
    const char* GetDescriptionUrl() const override;
    const char* GetDescription() const override;

  protected:
    const UpnpDevice* m_root;
    VaskLockID m_embeddedLock;
};

#endif
