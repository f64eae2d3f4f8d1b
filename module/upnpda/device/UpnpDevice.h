// A hosted UPnP root device over the process-wide device stack: construction initialises
// the stack and registers the description, StartDevice starts it, FinishDevice or the
// destructor finishes it. The first device also creates the shared thread factory and timer.
#ifndef UPNP_DEVICE_H
#define UPNP_DEVICE_H

#include <stdint.h>

#include <memory>

#include "PometDeviceInformation.h"
#include "UpnpAddress.h"
#include "UpnpDeviceShared.h"
#include "VaskDeviceObserver.h"
#include "VaskHttpNac.h"
#include "VaskLockID.h"
#include "upnpSsdpDevice.h"

// The device that created the shared objects stops and deletes them, so it must be
// destroyed after every other device (an embedded device before its root).
class UpnpDevice
{
  public:
    // The texts are referenced, not copied, and must outlive the device. Start is allowed
    // only when the port text is a number and the stack was initialised.
    UpnpDevice(const char* ipAddress, const char* port, const char* descDir, const char* descUrl,
               const char* descText, VaskDeviceObserver* observer);
    // Start is allowed whatever the initialisation gave (its error then shows at start).
    UpnpDevice(const UpnpAddress* addresses, unsigned int count, const char* descDir, const char* descUrl,
               const char* descText, VaskDeviceObserver* observer);
    virtual ~UpnpDevice();

    // 7005 when start is not allowed; else the stack's start result (a failure forbids
    // later starts). Frees the address list in both cases.
    virtual int StartDevice();
    virtual int StopDevice(); // 0 when start is allowed, else 7005; stops nothing
    virtual int FinishDevice();
    virtual const char* GetIpAddress() const;
    virtual const char* GetSsdpPortNumber() const;
    virtual const char* GetDescriptionDirectory() const;
    virtual const char* GetDescriptionUrl() const;
    virtual const char* GetDescription() const;
    virtual int upnpAvDeviceInitialize(const UpnpAddress* addresses, unsigned int count,
                                       VaskDeviceObserver* observer);

    // Between construction and StartDevice; forwarded to the device stack.
    int SetHttpNac(VaskHttpNac* nac);
    int SetDeviceInfo(const char* os, const char* osVersion, const char* product, const char* productVersion);
    int SetPometDeviceInfo(PometDeviceInformation* info);
    int SsdpNotify(UpnpSsdpNotifyCallback callback, void* user, UpnpSsdpNotificationType type,
                   const upnpSsdpHeaderMap* headers);

    // False when a shared object or the address list this device made is missing (so false
    // after StartDevice has freed the list).
    bool IsMemoryAllocated() const;

  protected:
    enum {
        CREATED_THREAD_FACTORY = 1,
        CREATED_TIMER = 2,
        CREATED_ADDRESS_LIST = 4,
    };

    // For embedded devices: no texts, start allowed.
    UpnpDevice();

    const char* m_ipAddress;
    const char* m_port;
    const char* m_descDir;
    const char* m_descUrl;
    const char* m_descText;
    bool m_startAllowed;
    bool m_devInitialised; // UpnpDevFinish is still due
    VaskLockID m_lock;     // serialises start and finish
    std::unique_ptr<UpnpAddress> m_addressList;
    uint32_t m_created;

  private:
    bool obtainSharedObjects();

    UpnpDevice(const UpnpDevice&) = delete;
    UpnpDevice& operator=(const UpnpDevice&) = delete;
};

#endif
