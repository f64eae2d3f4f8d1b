// The generic control point: attached to the discovery daemon it passes SSDP messages and
// network up/down to its observer, turns a pooled UDN into a device tree, refreshes the pool
// by M-SEARCH and serves GENA callbacks on every enabled interface. Its static functions
// manage the daemon's interfaces and X-AV values; each takes the daemon path last (null:
// "daemon") and fails with 7005 for another path. The instance part is in
// UpnpGenericCPEngine.cpp.
//
// Lock order: the operation lock (Start, Stop), then the flag mutex; the canceller list's
// lock is taken inside the flag mutex by Stop.
#ifndef UPNP_GENERIC_CP_H
#define UPNP_GENERIC_CP_H

#include <atomic>
#include <memory>
#include <stdint.h>

#include "PometDeviceInformation.h"
#include "UpnpCpObserver.h"
#include "VaskArrayListT.h"
#include "VaskLockID.h"
#include "VaskMutex.h"
#include "VaskString.h"
#include "upnpCpAttachedCP.h"

class UpnpCpDeviceFactory;
class UpnpCpGenericDevice;
class UpnpGenaControlPoint;
class UpnpSimulSoapClient;
class upnpCpCancellerList;
class upnpCpDiscoveryPool;
class upnpCpSsdp;
class upnpCpStateManager;

// A user of the GENA control point, told when the generic control point detaches it (at
// its stop and destruction): from then on it must not touch the GENA control point.
class UpnpCpGenaClient
{
  public:
    virtual ~UpnpCpGenaClient() {}
    // Called with the client list's mutex held; the client may take the GENA control
    // point's table mutex and its own, nothing of the generic control point.
    virtual void DetachGena() = 0;
};

enum UpnpCpDeviceState {
    UPNP_CP_DEVICE_STATE_NEW = 0,
    UPNP_CP_DEVICE_STATE_KNOWN = 1,
    UPNP_CP_DEVICE_STATE_GONE = 2,
    UPNP_CP_DEVICE_STATE_BACK = 3,
    UPNP_CP_DEVICE_STATE_FREE = 4,
};

class UpnpGenericCP : public UpnpCpObserver, public upnpCpAttachedCP
{
  public:
    enum { DEFAULT_EVENT_PORT = 54320, GENA_SLOTS = 20 };

    explicit UpnpGenericCP(bool withGena);
    ~UpnpGenericCP() override; // stops, invalidates every canceller, finalises GENA

    void NotifyStateChange(int) override {}
    int QueryAdvertisement(UpnpCpSsdpInfo*) override { return 0; }
    void NotifyAdvertisement(UpnpCpSsdpInfo*, void*) override {}
    // Start copies the state manager's X-AV values to the SOAP client and the GENA control
    // point, after and so over what SetClientInfo handed them earlier.
    virtual int Start();
    virtual int Stop();
    // A new device tree for a pooled UDN (the caller's), or null with *error.
    virtual UpnpCpGenericDevice* GetDevice(const char* udn, int* error);
    virtual bool IsAvailable(const char* udn);
    virtual int HasDeviceCome();
    virtual int HasDeviceGone();
    virtual int PopAliveCount(const char*) { return 0; }
    virtual int PopByebyeCount(const char*) { return 0; }
    virtual UpnpCpDeviceFactory* createDeviceFactory(UpnpGenericCP* cp);

    void SetObserver(UpnpCpObserver* observer);
    int SetEventPort(int port);
    int SetEventPortIF(int port, const char* interfaceName);
    int GetEventPortIF(const char* interfaceName, int* error);
    int SetSoapNum(int count);
    int SetClientInfo(const PometDeviceInformation* info);
    int SetDaemonPath(const char* path);
    int GetXAvPhysicalUnitInfo(VaskString& value);
    int GetXAvClientInfo(VaskString& value);
    UpnpGenaControlPoint* GetGenaControlPoint() const { return m_gena.get(); }
    // Clients of the GENA control point (the application's subscriptions); not owned. 0,
    // 2003 for null or one attached already, 2002.
    int AttachGenaClient(UpnpCpGenaClient* client);
    // Takes the client out and runs its DetachGena; false when it was not attached.
    bool DetachGenaClient(UpnpCpGenaClient* client);
    bool IsMemoryAllocated() const;

    // MX seconds of M-SEARCH for target (null: every root device), cancellable by Stop.
    int RefreshDeviceList(int mx, const char* target, void* userData);
    int RestoreDevice(const char* text, unsigned int len, UpnpCpGenericDevice** device);
    int Serialize(unsigned int max, char** text, unsigned int* len);
    int Restore(const char* text, unsigned long len);
    static void SetAllDeviceState(UpnpCpDeviceState state);

    int HandleNotifyStateChange(int state) override;
    int HandleNotifyAdvertisement(UpnpCpSsdpInfo* info, void* userData) override;

    // For the services and the factory of this control point.
    UpnpSimulSoapClient* GetSoapClient() const { return m_soapClient.get(); }
    upnpCpCancellerList* GetCancellerList() const { return m_cancellers.get(); }
    upnpCpStateManager* GetStateManager() const { return m_stateManager.load(); }
    const VaskString& GetDaemonPath() const { return m_daemonPath; }
    // Unique per control point; starts at 1 and skips 0 when it wraps.
    uint32_t GetSoapID();

    UpnpGenericCP(const UpnpGenericCP&) = delete;
    UpnpGenericCP& operator=(const UpnpGenericCP&) = delete;

    static int AddNwIf(const char* name, const char* path);
    static int RemoveAllNwIf(const char* path);
    static int Enable(const char* name, const char* path);
    static int Disable(const char* name, const char* path);
    static int EnableAll(const char* path);
    static int DisableAll(const char* path);
    // The value "pa=...; pl=<Base64 of pl>;" (no pl part for a null pl); a build error is
    // returned before the path is checked.
    static int SetXAvPhysicalUnitInfo(const char* pa, const char* pl, const char* path);
    // The X-AV-Client-Info value when av, cn, mn and mv are all given, else none.
    static int SetXAvClientInfo(const char* av, const char* hn, const char* cn, const char* mn,
                                const char* mv, const char* path);

  private:
    bool isStarted();
    upnpCpStateManager* daemonManager();
    void initGena();
    void finishGena();
    void detachGenaClients();

    std::unique_ptr<UpnpCpDeviceFactory> m_factory;
    int m_defaultEventPort;
    int m_soapNum;
    PometDeviceInformation* m_clientInfo; // own copy, or null
    std::unique_ptr<upnpCpCancellerList> m_cancellers;
    std::atomic<upnpCpStateManager*> m_stateManager;
    upnpCpDiscoveryPool* m_pool;
    std::unique_ptr<upnpCpSsdp> m_view;
    std::unique_ptr<UpnpSimulSoapClient> m_soapClient;
    std::unique_ptr<UpnpGenaControlPoint> m_gena;
    std::atomic<UpnpCpObserver*> m_observer;
    std::unique_ptr<VaskMutex> m_flagMutex; // the started, stopping and GENA flags
    VaskLockID m_operationLock;
    VaskString m_daemonPath;
    bool m_started;
    bool m_stopping;
    bool m_genaStarted; // set by initGena, so state 2 stops whatever state 1 started
    bool m_withGena;
    VaskMutex m_genaClientMutex; // guards the client list; taken before any GENA mutex
    VaskArrayListT<UpnpCpGenaClient*> m_genaClients;
    VaskMutex m_soapIdMutex;
    uint32_t m_soapId;
};

#endif
