// Start and stop of the bridge's control-point stack, and the listeners it registers.
#include "PirlCP.h"

#include <new>

#include "CclBlockingQueue.h"
#include "CclDeviceList.h"
#include "CclGenaBlockingQueue.h"
#include "CclGenaSubscription.h"
#include "CclGenaSubscriptionManager.h"
#include "CclGenaThreadPoolExecutor.h"
#include "CclNacImpl.h"
#include "CclThreadPoolExecutor.h"
#include "PirlBridge.h"
#include "PirlCclControlPoint.h"
#include "PirlGenaEventQueue.h"
#include "PirlJniLog.h"
#include "UpnpGenericCP.h"
#include "VaskLockRank.h"
#include "VaskThreadFactory.h"
#include "VaskTimerImpl.h"

namespace
{
// The advertisement queue lets four alive commands of different devices run at once, so a
// slow or dead device does not hold every other device's listing behind its time-outs; a
// device's own commands stay in order.
const int kAdvertisementQueueCapacity = 128;
const int kAdvertisementWorkers = 4;
const int kMSearchQueueCapacity = 8;
const int kDeviceListCapacity = 10;
const int kTimerCapacity = 10;
const int kGenaQueueCapacity = 8;
const int kGenaWorkers = 2;
const int kSubscriptionCapacity = 10;
} // namespace

void PirlGenaEventListener::EventOccured(const char* udn, const UpnpGenaEvent& event)
{
    PirlBridgeState& bridge = PirlBridge();
    {
        // Held through the enqueue, not just the null test, so PirlBridgeReplaceGenaQueue cannot
        // delete the queue in between. Without a queue the event is dropped and no signal is
        // posted.
        VaskMutexGuard guard(bridge.genaQueueMutex);
        if (bridge.genaQueue == nullptr) {
            return;
        }
        bridge.genaQueue->EnqueueGenaEvent(udn, event);
    }
    // Posted after the guard has ended, so a woken pump does not run straight into a mutex this
    // thread still holds.
    PirlNotifyGenaSignal().Post();
}

bool PirlGenaEventListener::StateChanged(const char*, CclGenaSubscriptionEvent code)
{
    return code == RENEW_FAILED;
}

bool PirlCclNacVisitor::Visit(VaskString const& udn, CclNacEntry const&, VaskNacState)
{
    m_key = udn;
    return true;
}

void PirlCP::DMSListener::DeviceListUpdated(CclDeviceListEvent, CclDevice const&)
{
    PirlUpdateDeviceSignal().Post();
}

PirlCP::PirlCP()
    : m_mutex(VASK_LOCK_RANK_BRIDGE_HOLDER, "bridge-holder"), m_started(false), m_controlPoint(nullptr)
{
}

PirlCP::~PirlCP()
{
    // PirlBridgeState's destructor normally stops the holder first. The flag is then false, and
    // release finds only null pointers, which it can pass over again without harm.
    if (m_started.load()) {
        Stop();
    }
    release();
}

int PirlCP::Start(int mode)
{
    // Builds bottom-up, since each later object takes references to earlier ones. Every failing
    // step undoes what was built before it and answers -1, so a later Start begins from nothing.
    VaskMutexGuard guard(m_mutex);
    if (m_started.load()) {
        PIRL_JNI_LOG(ANDROID_LOG_WARN, "CP already started");
        return -1;
    }
    m_nac.reset(new (std::nothrow) CclNacImpl(128, 128, 64));
    m_threadFactory.reset(new (std::nothrow) VaskThreadFactoryImpl(-1, -1));
    m_advertisementQueue.reset(new (std::nothrow)
                                   CclBlockingQueue(kAdvertisementQueueCapacity, kAdvertisementWorkers));
    m_msearchQueue.reset(new (std::nothrow) CclBlockingQueue(kMSearchQueueCapacity, 1));
    // The four allocations are tested together, because release copes with any mix of built and
    // null members. The queues are asked as well, since an object can exist while its own inner
    // allocation failed.
    if (!m_nac || !m_threadFactory || !m_advertisementQueue || !m_msearchQueue ||
        !m_advertisementQueue->IsMemoryAllocated() || !m_msearchQueue->IsMemoryAllocated()) {
        PIRL_JNI_LOG(ANDROID_LOG_ERROR, "UpnpControlPoint.Start Failed!");
        release();
        return -1;
    }
    m_advertisementExecutor.reset(new (std::nothrow) CclThreadPoolExecutor(
        *m_advertisementQueue, *m_threadFactory, &m_rejectionListener));
    if (!m_advertisementExecutor ||
        m_advertisementExecutor->Start(kAdvertisementWorkers, kAdvertisementWorkers, 0) != 0) {
        PIRL_JNI_LOG(ANDROID_LOG_ERROR, "UpnpControlPoint.Start Failed!");
        release();
        return -1;
    }
    m_msearchExecutor.reset(
        new (std::nothrow) CclThreadPoolExecutor(*m_msearchQueue, *m_threadFactory, &m_rejectionListener));
    if (!m_msearchExecutor || m_msearchExecutor->Start(1, 1, 0) != 0) {
        PIRL_JNI_LOG(ANDROID_LOG_ERROR, "UpnpControlPoint.Start Failed!");
        release();
        return -1;
    }
    m_genericCP.reset(new (std::nothrow) UpnpGenericCP(true));
    m_deviceList.reset(new (std::nothrow) CclDeviceList(kDeviceListCapacity));
    if (!m_genericCP || !m_genericCP->IsMemoryAllocated() || !m_deviceList ||
        !m_deviceList->IsMemoryAllocated()) {
        PIRL_JNI_LOG(ANDROID_LOG_ERROR, "UpnpControlPoint.Start Failed!");
        release();
        return -1;
    }
    PirlCclControlPoint* cp = new (std::nothrow)
        PirlCclControlPoint(*m_genericCP, *m_nac, *m_deviceList, *m_advertisementExecutor, *m_msearchExecutor,
                            m_PENDING_LIMIT, static_cast<unsigned int>(mode));
    // Stored before it is tested, so that release also deletes a control point that was
    // constructed but could not allocate its own memory.
    m_controlPoint.store(cp);
    if (cp == nullptr || !cp->IsMemoryAllocated()) {
        PIRL_JNI_LOG(ANDROID_LOG_ERROR, "UpnpControlPoint.Start Failed!");
        release();
        return -1;
    }
    {
        // Registered before the generic control point starts, so the first device found already
        // wakes the pump. The listener list is changed under the device-list mutex, the same one
        // held while listeners are called.
        VaskMutexGuard listGuard(cp->GetDeviceListMutex());
        m_deviceList->AddDeviceListListener(&m_deviceListListener);
    }
    PirlBridgeState& bridge = PirlBridge();
    // A port of 0, the initial value, counts as not set and is not passed on. Port and SOAP number
    // are handed over before Start.
    if (bridge.eventPort.load() > 0) {
        m_genericCP->SetEventPort(bridge.eventPort.load());
    }
    m_genericCP->SetSoapNum(bridge.soapNum.load());
    int result = m_genericCP->Start();
    if (result != 0) {
        PIRL_JNI_LOG(ANDROID_LOG_ERROR, "PirlCP.Start() Failed: %d", result);
        PIRL_JNI_LOG(ANDROID_LOG_ERROR, "UpnpControlPoint.Start Failed!");
        {
            // From here on a failure must also take the listener out again, before release deletes
            // the list.
            VaskMutexGuard listGuard(cp->GetDeviceListMutex());
            m_deviceList->RemoveDeviceListListener(&m_deviceListListener);
        }
        release();
        return -1;
    }
    m_timer.reset(new (std::nothrow) VaskTimerImpl(*m_threadFactory, kTimerCapacity, false));
    m_genaQueue.reset(new (std::nothrow) CclGenaBlockingQueue(kGenaQueueCapacity, kGenaWorkers));
    // When the queue could not be made, the executor stays null and the combined test below
    // reports the failure.
    if (m_genaQueue && m_genaQueue->IsMemoryAllocated()) {
        m_genaExecutor.reset(new (std::nothrow) CclGenaThreadPoolExecutor(*m_genaQueue, *m_threadFactory));
    }
    // The order of the tests matters: both pointers are checked before either Start is called
    // through them. If the timer started and the executor did not, stopGena stops the timer again.
    if (!m_timer || !m_genaExecutor || m_timer->Start() != 0 ||
        m_genaExecutor->Start(kGenaWorkers, kGenaWorkers, 0) != 0) {
        PIRL_JNI_LOG(ANDROID_LOG_ERROR, "UpnpControlPoint.Start Failed!");
        stopGena();
        {
            VaskMutexGuard listGuard(cp->GetDeviceListMutex());
            m_deviceList->RemoveDeviceListListener(&m_deviceListListener);
        }
        m_genericCP->Stop();
        release();
        return -1;
    }
    // Made last, as it refers to the control point, the timer and the GENA executor, which must
    // all outlive it.
    m_subscriptionManager.reset(
        new (std::nothrow) CclGenaSubscriptionManager(*cp, *m_timer, *m_genaExecutor, kSubscriptionCapacity));
    if (!m_subscriptionManager || !m_subscriptionManager->IsMemoryAllocated()) {
        PIRL_JNI_LOG(ANDROID_LOG_ERROR, "UpnpControlPoint.Start Failed!");
        stopGena();
        {
            VaskMutexGuard listGuard(cp->GetDeviceListMutex());
            m_deviceList->RemoveDeviceListListener(&m_deviceListListener);
        }
        m_genericCP->Stop();
        release();
        return -1;
    }
    PirlUpdateDeviceSignal().Post();
    PirlNotifyGenaSignal().Post();
    // Set only after every step has succeeded, so a Stop after a failed Start answers -1 instead
    // of tearing down twice.
    m_started.store(true);
    return 0;
}

int PirlCP::Stop()
{
    VaskMutexGuard guard(m_mutex);
    return stopLocked();
}

int PirlCP::stopLocked()
{
    if (!m_started.load()) {
        PIRL_JNI_LOG(ANDROID_LOG_WARN, "CP not started");
        return -1;
    }
    // Cleared before the pumps are woken below, since a woken pump must not find the holder still
    // started.
    m_started.store(false);
    PirlCclControlPoint* cp = m_controlPoint.load();
    if (cp == nullptr) {
        return -1;
    }
    // Every pump thread waiting now returns, and finds the holder stopped.
    PirlUpdateDeviceSignal().WakeAll();
    PirlNotifyGenaSignal().WakeAll();
    // Each subscription leaves the manager before it is deleted, so the manager keeps no pointer
    // to freed memory. The list shrinks from the front: with three entries, index 0 is taken three
    // times. This must come before stopGena, which deletes the manager.
    while (m_subscriptions.size() > 0) {
        CclGenaSubscription* sub = m_subscriptions.get(0);
        if (m_subscriptionManager) {
            m_subscriptionManager->RemoveGenaSubscription(sub);
        }
        m_subscriptions.removeAt(0);
        delete sub;
    }
    stopGena();
    {
        VaskMutexGuard listGuard(cp->GetDeviceListMutex());
        m_deviceList->RemoveDeviceListListener(&m_deviceListListener);
    }
    m_genericCP->Stop();
    release();
    return 0;
}

// The subscription manager uses the timer, the GENA executor and its queue: it goes first.
void PirlCP::stopGena()
{
    // Timer and executor are stopped while the manager still exists, because their threads may be
    // running its work. Only then are the objects deleted, users before what they use.
    if (m_timer) {
        m_timer->Stop();
    }
    if (m_genaExecutor) {
        m_genaExecutor->Stop();
    }
    m_subscriptionManager.reset();
    m_genaExecutor.reset();
    m_timer.reset();
    m_genaQueue.reset();
}

void PirlCP::release()
{
    // Repeats the GENA teardown for callers that did not run stopGena. After stopGena these
    // pointers are null and the steps do nothing.
    if (m_timer) {
        m_timer->Stop();
    }
    if (m_genaExecutor) {
        m_genaExecutor->Stop();
    }
    m_subscriptionManager.reset();
    m_genaExecutor.reset();
    m_timer.reset();
    m_genaQueue.reset();
    // The control point goes while both executors still live: its destructor waits for pending
    // commands, which need the worker threads to finish. The exchange makes GetControlPoint give
    // null before the deletion begins.
    delete m_controlPoint.exchange(nullptr);
    // The executors hold references to the thread factory and their queues, so they go before
    // those. The address cache, device list and generic control point were used by the control
    // point and can go last.
    m_msearchExecutor.reset();
    m_advertisementExecutor.reset();
    m_threadFactory.reset();
    m_msearchQueue.reset();
    m_advertisementQueue.reset();
    m_nac.reset();
    m_deviceList.reset();
    m_genericCP.reset();
}
