// The discovery daemon's state manager: the interfaces the control points may use, the SSDP
// control point started on the enabled ones, the X-AV values of M-SEARCH, and the fan-out of
// SSDP messages and network up/down to up to 8 attached control points.
//
// Lock order: interface lock, SSDP lock, control-point lock. The getters that run inside a
// state change (GetNwIfCount, GetNwIfName, GetAddresses, the X-AV getters, GetEventPortIF)
// do not take a lock the calling thread already holds.
#ifndef UPNP_CP_STATE_MANAGER_H
#define UPNP_CP_STATE_MANAGER_H

#include <atomic>

#include "PplThread.h"
#include "UpnpAddress.h"
#include "VaskLockID.h"
#include "VaskString.h"

class UpnpCpSsdpInfo;
class upnpCpAttachedCP;

// A VaskLockID that knows its holder, so that a reader on the holding thread can skip it.
class upnpCpOwnedLock
{
  public:
    upnpCpOwnedLock() : m_held(false), m_owner() {}
    void Lock();
    void Unlock();
    bool HeldByCaller() const;

    upnpCpOwnedLock(const upnpCpOwnedLock&) = delete;
    upnpCpOwnedLock& operator=(const upnpCpOwnedLock&) = delete;

  private:
    VaskLockID m_lock;
    std::atomic<bool> m_held;
    std::atomic<PplThread> m_owner; // valid while m_held
};

class upnpCpStateManager
{
  public:
    enum {
        MAX_CONTROL_POINTS = 8,
        MAX_INTERFACES = 32,
        NAME_LENGTH = 16, // names are stored and compared on their first 16 characters
        MULTICAST_TTL = 4,
    };

    struct NwIf {
        char name[NAME_LENGTH + 1]; // empty: slot unused
        int disabled;               // 1 disabled, 0 enabled
        int eventPort;              // 0 the control point's default, > 0 that port, < 0 no GENA server
    };
    struct NwIfList {
        int count;
        NwIf slots[MAX_INTERFACES];
    };

    // Unguarded: the daemon makes and destroys the instance under its lock. The constructor
    // initialises the pool and the SSDP control point. Null when memory runs out.
    static upnpCpStateManager* GetInstance();
    static void Destroy(); // stops SSDP, finalises it and the pool

    virtual ~upnpCpStateManager();

    // 7000 when 8 are attached; count receives the new number.
    virtual int Attach(upnpCpAttachedCP* cp, int* count);
    // State 1 to an attached control point when an interface is enabled.
    virtual int CompleteAttach(upnpCpAttachedCP* cp);
    // State 2 to cp when an interface is enabled (attached or not), then removes it keeping
    // the order of the others; 7000 when it was not attached.
    virtual int Detach(upnpCpAttachedCP* cp, int* count);
    virtual int AddNwIf(const char* name); // disabled; 0, or 7000 when 32 are listed
    virtual int RemoveAllNwIf();           // disables all, then empties the list (ports back to 0)
    // Restart SSDP on the new enabled set: every attached control point sees 2, then 1. A
    // failed start leaves every interface disabled. 7000 (list full, already enabled),
    // 7503 (already disabled), 7506 (not listed), or the start's error.
    virtual int Enable(const char* name);
    virtual int Disable(const char* name);
    virtual int EnableAll(); // 7000 without interfaces; a running SSDP is not restarted
    virtual int DisableAll();
    virtual int GetNwIfCount();
    // A new copy (delete[]) of the name of interface i when 0 <= i < count and it is enabled.
    virtual char* GetNwIfName(int i);
    // The enabled interfaces in list order as a new array (FreeAddresses). Without ports every
    // port is -1; with ports an interface whose port is below 0 is left out. 0, 2002, or 7502
    // when an interface has no IPv4 address (list null, count 0).
    virtual int GetAddresses(UpnpAddress** list, unsigned* count, bool withPorts);
    virtual void FreeAddresses(UpnpAddress* list, unsigned count);
    virtual int SetEventPortIF(int port, const char* name); // 7506 when not listed
    virtual int GetEventPortIF(const char* name, int* error);
    // The SSDP control point keeps pointers into these values: 7503 while SSDP runs.
    virtual int SetXAvPhysicalUnitInfo(const char* value);
    virtual int GetXAvPhysicalUnitInfo(VaskString& value);
    virtual int SetXAvClientInfo(const char* value);
    virtual int GetXAvClientInfo(VaskString& value);
    virtual bool IsInitialized(); // SSDP runs
    int SetCallbackPath(const char* path);
    // Every attached control point in attach order, under the control-point lock.
    int HandleNotifyAdvertisement(UpnpCpSsdpInfo* info, void* userData);

    int GetLastStartResult() const { return m_lastResult.load(); }

    upnpCpStateManager(const upnpCpStateManager&) = delete;
    upnpCpStateManager& operator=(const upnpCpStateManager&) = delete;

  private:
    upnpCpStateManager();

    int initSsdp();
    int startSsdp(); // the caller holds the interface lock
    void stopSsdp();
    void finishSsdp();
    void notifyStateChange_NoLock(int state);
    static void notifyCallback(UpnpCpSsdpInfo* info, void* poolUserData, void* ssdpUserData);

    int find_NoLock(const char* name) const; // slot index or -1
    int add_NoLock(const char* name);        // a disabled entry: its index, or -1 when the list is full
    int enabledCount_NoLock() const;
    void disableAll_NoLock();
    int getAddresses_NoLock(UpnpAddress** list, unsigned* count, bool withPorts);

    static upnpCpStateManager* m_pInstance;

    std::atomic<bool> m_ssdpStarted;
    upnpCpOwnedLock m_ssdpLock;
    upnpCpOwnedLock m_cpLock;
    upnpCpOwnedLock m_ifLock;
    std::atomic<int> m_lastResult;
    int m_cpCount;
    upnpCpAttachedCP* m_cps[MAX_CONTROL_POINTS];
    NwIfList m_nwIfs;
    VaskString m_physicalUnitInfo;
    VaskString m_clientInfo;
    VaskString m_callbackPath;
};

#endif
