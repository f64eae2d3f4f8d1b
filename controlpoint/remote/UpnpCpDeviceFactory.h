// Turns a discovered device into objects: fetches and parses its description, builds one
// device per device of the document with its services' information, links them into a
// tree and finds the MAC address of the device's host. The AV layer derives its factories
// and overrides the two createEmptyDevice operations.
#ifndef UPNP_CP_DEVICE_FACTORY_H
#define UPNP_CP_DEVICE_FACTORY_H

#include <stdint.h>

#include "QrvDDExtInfo.h"
#include "UpnpDescDevice.h"
#include "UpnpDescriptionParser.h"
#include "VaskArrayListT.h"
#include "VaskLockID.h"

class UpnpCpGenericDevice;
class UpnpCpServiceInfo;
class UpnpGenericCP;
class upnpCpCancellerList;
class upnpCpDiscovery;

// The result of a description fetch, from GetDescription to GetDescriptionFree.
struct upnpCpDeviceInfo {
    enum { VIOLATION_NO_PROTOCOL_VERSION = 64 };
    const upnpCpDiscovery* discovery; // borrowed: the record it was fetched for
    UpnpDeviceExt* devices;           // owned, 32 slots
    int32_t count;
    int64_t flags;
    QrvDDExtInfo* ext; // owned
};

class UpnpCpDeviceFactory
{
  public:
    enum { VIOLATION_EVENT_URL = 1, VIOLATION_CONTROL_URL = 2, VIOLATION_SCPD_URL = 4 };

    explicit UpnpCpDeviceFactory(UpnpGenericCP* cp);
    virtual ~UpnpCpDeviceFactory();

    // The device of slot index of a new tree (the caller's; deleting it deletes the tree),
    // or null with nothing left allocated.
    virtual UpnpCpGenericDevice* CreateDevice(upnpCpDeviceInfo* info, int index) const;
    // A childless device restored from its text form; null when the text does not read.
    virtual UpnpCpGenericDevice* CreateDevice(const char* text, unsigned int len) const;
    virtual int UpdateDevice(UpnpCpGenericDevice* device, upnpCpDiscovery* discovery, const char* text) const;
    virtual upnpCpDeviceInfo* GetDescription(const upnpCpDiscovery& disc, int* error) const;
    virtual upnpCpDeviceInfo* GetDescriptionQRV(const upnpCpDiscovery& disc, int* error) const;
    virtual void GetDescriptionFree(upnpCpDeviceInfo* info) const;
    virtual UpnpCpGenericDevice* createEmptyDevice() const;
    virtual UpnpCpGenericDevice* createEmptyDevice(const char* text, unsigned int len) const;
    // One information per service in infos (entries the caller's); the violation bits of
    // the URLs; 0 with a null entry when an allocation failed.
    virtual long createServiceInfo(const VaskArrayListT<UpnpDescService*>* services, int n,
                                   const char* location, UpnpCpServiceInfo** infos) const;
    virtual bool checkDescriptionStatus(int status, const char* location, long* flags) const;

    void SetCancellerList(upnpCpCancellerList* list) { m_cancellers = list; }
    // The MAC address of host as hexadecimal digits, or "".
    void GetMacAddress(const char* host, char* buffer, unsigned int size) const;

    static int GetDeviceExtIndex(const UpnpCpGenericDevice* device);
    static bool isAbsoluteURL(const char* url);

    UpnpCpDeviceFactory(const UpnpCpDeviceFactory&) = delete;
    UpnpCpDeviceFactory& operator=(const UpnpCpDeviceFactory&) = delete;

  protected:
    UpnpGenericCP* m_cp; // the owner

  private:
    mutable UpnpDescriptionParser m_parser;
    mutable VaskLockID m_lock; // serialises parses
    upnpCpCancellerList* m_cancellers;
};

#endif
