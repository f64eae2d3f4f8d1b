// The holder of the process's one control point: it builds the control-point stack in a
// fixed order, tears it down again, and carries the small listeners through which the core
// reports to the bridge. Native threads only post the pumps' signals or queue copies here.
//
// Lock order of the bridge: the lifetime lock, the holder mutex, the device-list mutex, then
// the leaves (last-error, GENA queue pointer, GENA queue). The interface mutex is never taken
// with the holder or device-list mutex held.
#ifndef PIRL_CP_H
#define PIRL_CP_H

#include <atomic>
#include <memory>

#include "CclDeviceListListener.h"
#include "CclGenaEventListener.h"
#include "CclNacVisitor.h"
#include "CclRejectedExecutionListener.h"
#include "VaskArrayListT.h"
#include "VaskMutex.h"
#include "VaskString.h"

class CclBlockingQueue;
class CclDeviceList;
class CclGenaBlockingQueue;
class CclGenaSubscription;
class CclGenaSubscriptionManager;
class CclGenaThreadPoolExecutor;
class CclNacImpl;
class CclThreadPoolExecutor;
class PirlCclControlPoint;
class UpnpGenericCP;
class VaskThreadFactoryImpl;
class VaskTimerImpl;

// Queues a copy of each GENA event for the pump; asks for a new subscription only when a
// renewal failed.
class PirlGenaEventListener : public CclGenaEventListener
{
  public:
    void EventOccured(const char* udn, const UpnpGenaEvent& event) override;
    bool StateChanged(const char* udn, CclGenaSubscriptionEvent code) override;
};

// Keeps the UDN of the last entry it visited.
class PirlCclNacVisitor : public CclNacVisitor
{
  public:
    bool Visit(VaskString const& udn, CclNacEntry const& entry, VaskNacState state) override;
    VaskString m_key;
};

class PirlCP
{
  public:
    // Posts the device-list pump's signal, and nothing more: the list calls its listeners
    // with the device-list mutex held, and the GENA manager listening there too may wait for
    // a running renewal.
    class DMSListener : public CclDeviceListListener
    {
      public:
        void DeviceListUpdated(CclDeviceListEvent event, CclDevice const& device) override;
    };

    enum { m_PENDING_LIMIT = 128 };

    PirlCP();
    // Runs the stop sequence when still started, so a process leaving without dlnaStop exits
    // cleanly.
    virtual ~PirlCP();

    // 0, or -1 when started already or a step failed (then nothing is left built). The
    // caller holds the lifetime lock exclusive.
    int Start(int mode);
    // 0 when it stopped a started control point; -1 when not started ("CP not started") or
    // without a control point. The caller holds the lifetime lock exclusive.
    int Stop();
    // Deletes whatever Start built, in dependency order; not the subscriptions or the flag.
    void release();

    // Read without the holder mutex: only a start or stop, under the lifetime lock held
    // exclusive, change them.
    bool IsStarted() const { return m_started.load(); }
    PirlCclControlPoint* GetControlPoint() const { return m_controlPoint.load(); }
    CclDeviceList* GetDeviceList() const { return m_deviceList.get(); }
    CclNacImpl* GetNac() const { return m_nac.get(); }
    UpnpGenericCP* GetGenericCP() const { return m_genericCP.get(); }
    CclGenaSubscriptionManager* GetSubscriptionManager() const { return m_subscriptionManager.get(); }
    VaskMutex& GetMutex() { return m_mutex; }
    // The subscriptions made by dlnaSubscribe (owned here, deleted by the stop); guarded by
    // the holder mutex.
    VaskArrayListT<CclGenaSubscription*>& GetSubscriptions() { return m_subscriptions; }

    PirlCP(const PirlCP&) = delete;
    PirlCP& operator=(const PirlCP&) = delete;

  private:
    int stopLocked();
    void stopGena();

    VaskMutex m_mutex; // the holder mutex
    std::atomic<bool> m_started;
    std::atomic<PirlCclControlPoint*> m_controlPoint; // owned
    std::unique_ptr<CclNacImpl> m_nac;
    std::unique_ptr<CclBlockingQueue> m_advertisementQueue;
    std::unique_ptr<CclBlockingQueue> m_msearchQueue;
    std::unique_ptr<VaskThreadFactoryImpl> m_threadFactory;
    std::unique_ptr<CclThreadPoolExecutor> m_advertisementExecutor;
    std::unique_ptr<CclThreadPoolExecutor> m_msearchExecutor;
    std::unique_ptr<UpnpGenericCP> m_genericCP;
    std::unique_ptr<CclDeviceList> m_deviceList;
    std::unique_ptr<VaskTimerImpl> m_timer;
    std::unique_ptr<CclGenaBlockingQueue> m_genaQueue;
    std::unique_ptr<CclGenaThreadPoolExecutor> m_genaExecutor;
    std::unique_ptr<CclGenaSubscriptionManager> m_subscriptionManager;
    VaskArrayListT<CclGenaSubscription*> m_subscriptions;
    CclRejectedExecutionListener m_rejectionListener;
    DMSListener m_deviceListListener;
};

#endif
