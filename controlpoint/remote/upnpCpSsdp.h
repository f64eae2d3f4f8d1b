// A control point's view of the discovery pool, made on the stack for one operation: a
// pooled UDN becomes a device tree (and every device of the fetched description gets a
// record), availability and counts, refresh, and the pool's text form. The pool lock is
// held only for short read-modify-write steps, never across a fetch or while a tree is built
// (the factory and the services it makes call out, into the state manager among others).
#ifndef UPNP_CP_SSDP_H
#define UPNP_CP_SSDP_H

#include "VaskString.h"
#include "upnpCpDiscovery.h"

class UpnpCpDeviceFactory;
class UpnpCpGenericDevice;
class UpnpGenericCP;
class upnpCpDiscoveryPool;
class upnpCpSerializer;
struct upnpCpDeviceInfo;

class upnpCpSsdp
{
  public:
    explicit upnpCpSsdp(const char* daemonPath); // the pool only for the running daemon's path
    virtual ~upnpCpSsdp() {}

    bool IsInitialized() const;
    // A new device tree (the caller's) for udn, or null with *error: 7005, 7551, 7552, 2002
    // or the description error.
    UpnpCpGenericDevice* CreateDevice(const char* udn, const UpnpCpDeviceFactory* factory,
                                      const char* typeFilter, int version, bool claimedOnly, int* error);
    // The first new record that fits, claimed and made into a device; null when none.
    UpnpCpGenericDevice* CreateNewDevice(const char* typeFilter, int version,
                                         const UpnpCpDeviceFactory* factory);
    bool IsAvailable(const char* udn);
    bool IsUpdated(const char* udn);
    int GetCount();
    int GetCount(upnpCpDiscovery::deviceStatus status);
    int GetNewCount() { return GetCount(upnpCpDiscovery::NEW); }
    int GetGoneCount() { return GetCount(upnpCpDiscovery::GONE); }
    // MX -1 marks every record new again and searches nothing.
    int Refresh(int mx, const char* target, void* userData, const UpnpGenericCP* cp);
    // From the root of device's tree, depth first: each device whose record is gone is freed.
    void FreeAllDiscoveries(const UpnpCpGenericDevice* device);
    int Serialize(upnpCpSerializer& out);
    int Restore(upnpCpSerializer& in);

    // Claims the first new record that fits and copies its UDN (cut to length - 1): 0; 2000
    // when none; 7005.
    int getNewDeviceUDN(const char* typeFilter, int version, char* buffer, unsigned int length);
    static bool IsDeviceTypeValid(const char* type, const char* filter, int version);

    upnpCpSsdp(const upnpCpSsdp&) = delete;
    upnpCpSsdp& operator=(const upnpCpSsdp&) = delete;

  private:
    // Under the pool lock: registration and selection for the fetched description. The slot
    // of the chosen record (a copy in chosenRecord), or -1 with *error.
    int chooseRecord_NoLock(const char* udn, upnpCpDeviceInfo* info, const char* typeFilter, int version,
                            bool claimedOnly, upnpCpDiscovery* chosenRecord, int* error);
    // Takes the pool lock: the chosen record becomes known unless its status changed since.
    void markKnown(const upnpCpDiscovery& chosen);
    int addAllDiscoveries_NoLock(int rootSlot, upnpCpDeviceInfo* info, int* slots);
    void freeGone_NoLock(const UpnpCpGenericDevice* device);

    upnpCpDiscoveryPool* m_pool;
    VaskString m_path;
};

#endif
