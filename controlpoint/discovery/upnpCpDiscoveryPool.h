// The process-wide discovery pool: 128 records, one per UDN, fed by every NOTIFY and
// search response the SSDP control point accepts. After each message it handled, the pool
// passes it on to the one callback the daemon registered, with the pool lock released.
#ifndef UPNP_CP_DISCOVERY_POOL_H
#define UPNP_CP_DISCOVERY_POOL_H

#include <atomic>

#include "PplThread.h"
#include "VaskString.h"
#include "upnpCpDiscovery.h"

class UpnpCpSsdpInfo;
class UpnpGenericCP;
class upnpCpSerializer;

class upnpCpDiscoveryPool
{
  public:
    enum { POOL_SIZE = 128 };
    enum { SETUP_READY = 0, SETUP_MADE = 1, SETUP_FAILED = 2 };
    typedef void (*NotifyCallback)(UpnpCpSsdpInfo* info, void* poolUserData, void* ssdpUserData);

    // Unguarded: the daemon makes the instance under its lock before SSDP starts. Null
    // when memory runs out.
    static upnpCpDiscoveryPool* GetInstance();
    static void Destroy();
    // The SSDP control point's callback: hands the message to the instance; 0.
    static int AdvertiseHandler(UpnpCpSsdpInfo* info, void* userData);

    virtual ~upnpCpDiscoveryPool();

    // While started: alive, byebye and search response by the pool's rules, then the
    // notify callback; 0 (7005 for a byebye while stopped).
    int AdvertiseHandlerForInstance(UpnpCpSsdpInfo* info, void* userData);

    // Stores the callback and a copy of name; the user data is class-wide. 0.
    virtual int RegisterNotifyCallback(NotifyCallback callback, const char* name, void* userData);
    virtual int Init(); // 7005 when the lock could not be made; every record free
    virtual void StartFinish() {}
    virtual void Finish();
    virtual bool IsInitialized() const; // initialised and started
    virtual void Lock();
    virtual void Unlock();
    int TryLock(); // 0 when taken, 7000 when busy

    // The _NoLock operations expect the caller to hold the pool lock.
    virtual bool Find_NoLock(const char* udn, int* index, upnpCpDiscovery* copy);
    virtual bool Get_NoLock(int i, upnpCpDiscovery* out);
    virtual bool Add_NoLock(upnpCpDiscovery* record, int* index); // first free slot; false when full
    virtual bool Set_NoLock(int i, upnpCpDiscovery* in);
    virtual void Expire_NoLock(upnpCpDiscovery* record);
    virtual void ExpireAll(); // while started
    virtual bool IsValid_NoLock(int i);
    virtual upnpCpDiscovery::deviceStatus GetStatus_NoLock(int i);
    virtual int SetStatus_NoLock(int i, upnpCpDiscovery::deviceStatus status); // returns i
    // Known, back and claimed become new, gone becomes free; 7005 while stopped.
    virtual int MarkAsNew(const char* unused);
    // Expires the pool, then an M-SEARCH of mx seconds for target ("upnp:rootdevice" for
    // null): 7005 unless initialised and started, 7500 for a negative mx, else the search's result.
    virtual int Refresh(int mx, const char* target, void* userData, const UpnpGenericCP* cp);
    virtual void Alive_NoLock(upnpCpDiscovery*) {}
    virtual void PrintAll() {}
    int CancelRefresh(const UpnpGenericCP* cp);

    void Start(); // by the state manager, with the SSDP control point
    void Stop();

    // The text form of the 128 slots in order, under the pool lock.
    void Serialize(upnpCpSerializer& out);
    // Reads the slots in order under the pool lock and stops at the first that fails: the
    // slots before it keep what was read, it and those after it are unchanged.
    int Restore(upnpCpSerializer& in);

    static void* m_pUserData; // the notify callback's user data

    upnpCpDiscoveryPool(const upnpCpDiscoveryPool&) = delete;
    upnpCpDiscoveryPool& operator=(const upnpCpDiscoveryPool&) = delete;

  private:
    upnpCpDiscoveryPool();

    int aliveNotify(UpnpCpSsdpInfo* info, void* userData);
    int byebyeNotify(UpnpCpSsdpInfo* info, void* userData);
    int searchResponse(UpnpCpSsdpInfo* info, void* userData);
    void byebye_NoLock(upnpCpDiscovery* record);
    // A device announced or found: the first free slot, else the slot of the first gone
    // record, else of the first whose max-age has passed; false when none of these is left.
    bool addAnnounced_NoLock(upnpCpDiscovery* record, int* index);
    void notify(UpnpCpSsdpInfo* info, void* userData);

    static upnpCpDiscoveryPool* m_pInstance;

    int m_setup;
    PplSem m_lock; // count 1, used as a mutex; not recursive
    std::atomic<bool> m_started;
    upnpCpDiscovery m_records[POOL_SIZE];
    std::atomic<NotifyCallback> m_callback;
    VaskString m_name;
};

#endif
