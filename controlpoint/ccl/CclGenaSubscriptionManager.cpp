// Subscribe and renewal steps, device-list events and removal of application subscriptions.
// Every subscription is held in an entry with an id from a counter; tasks name the id, and
// each entry owns the one renewal task object that the timer is given, so the timer never
// holds a freed object and a stale task finds nothing to do.
#include "CclGenaSubscriptionManager.h"

#include <string.h>

#include <new>

#include "CclControlPoint.h"
#include "CclDevice.h"
#include "CclDeviceList.h"
#include "CclServiceHandler.h"
#include "UpnpCpService.h"
#include "UpnpLog.h"
#include "VaskStatus.h"
#include "cclGenaTask.h"

struct CclGenaSubscriptionManager::Entry {
    CclGenaSubscription* sub = nullptr; // not owned
    uint64_t id = 0;
    std::unique_ptr<cclGenaTask> renewal; // handed to the timer, never freed while scheduled
    bool listed = true;
    bool renewalScheduled = false; // the timer holds the renewal task and it is wanted
    int executing = 0;             // steps running (at most one)
    int busy = 0;                  // device-list events working on the entry without the mutex
    bool subscribeAgain = false;   // a subscribe was asked for while a step ran
};

int cclGenaTask::Run()
{
    return m_manager != nullptr ? m_manager->ExecuteTask(m_id, m_renewal) : 0;
}

CclGenaSubscriptionManager::CclGenaSubscriptionManager(CclControlPoint& controlPoint, VaskTimer& timer,
                                                       CclGenaThreadPoolExecutor& executor, int n)
    : CclGenaSubscriptionManager(controlPoint.GetDeviceList(), timer, executor, n)
{
}

CclGenaSubscriptionManager::CclGenaSubscriptionManager(CclDeviceList& list, VaskTimer& timer,
                                                       CclGenaThreadPoolExecutor& executor, int n)
    : m_mutex(VASK_LOCK_RANK_CCL_GENA_MANAGER, "CclGenaSubscriptionManager"),
      m_entries(new (std::nothrow) VaskArrayListT<Entry*>(n < 1 ? 1 : n)), m_list(list), m_timer(timer),
      m_executor(executor), m_nextId(0), m_registered(false)
{
    PplCondInit(&m_idle);
    m_registered = m_list.AddDeviceListListener(this);
}

CclGenaSubscriptionManager::~CclGenaSubscriptionManager()
{
    if (m_registered) {
        // Waits for a DeviceListUpdated in progress (it holds the listener mutex).
        m_list.RemoveDeviceListListener(this);
    }
    for (;;) {
        CclGenaSubscription* sub = nullptr;
        {
            VaskMutexGuard guard(m_mutex);
            if (!m_entries || m_entries->isEmpty()) {
                break;
            }
            sub = m_entries->get(0)->sub;
        }
        RemoveGenaSubscription(sub);
    }
    PplCondDestroy(&m_idle);
}

CclGenaSubscriptionManager::Entry* CclGenaSubscriptionManager::findBySub(const CclGenaSubscription* sub) const
{
    for (int i = 0; m_entries && i < m_entries->size(); ++i) {
        if (m_entries->get(i)->sub == sub) {
            return m_entries->get(i);
        }
    }
    return nullptr;
}

CclGenaSubscriptionManager::Entry* CclGenaSubscriptionManager::findById(uint64_t id) const
{
    for (int i = 0; m_entries && i < m_entries->size(); ++i) {
        if (m_entries->get(i)->id == id) {
            return m_entries->get(i);
        }
    }
    return nullptr;
}

int CclGenaSubscriptionManager::queueSubscribe(Entry* entry)
{
    cclGenaTask* task = new (std::nothrow) cclGenaTask(this, entry->id, false);
    if (task == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    // A refused task is deleted by the executor; the subscription keeps its state until the
    // next device-list event or request queues it again.
    if (!m_executor.Submit(task)) {
        UPNP_LOG(UPNP_LOG_WARN, "GENA queue full: subscribe of %s not queued", entry->sub->GetUDN());
        return VASK_ERR_FAILURE;
    }
    return VASK_OK;
}

int CclGenaSubscriptionManager::AddGenaSubscription(CclGenaSubscription* sub)
{
    if (sub == nullptr) {
        return VASK_ERR_FAILURE;
    }
    VaskMutexGuard guard(m_mutex);
    if (!m_entries || findBySub(sub) != nullptr) {
        return VASK_ERR_FAILURE;
    }
    std::unique_ptr<Entry> entry(new (std::nothrow) Entry);
    if (!entry) {
        return VASK_ERR_FAILURE;
    }
    const uint64_t id = m_nextId + 1;
    entry->renewal.reset(new (std::nothrow) cclGenaTask(this, id, true));
    if (!entry->renewal) {
        return VASK_ERR_FAILURE;
    }
    entry->sub = sub;
    entry->id = id;
    if (!m_entries->add(entry.get())) {
        return VASK_ERR_FAILURE;
    }
    m_nextId = id;
    Entry* listed = entry.release();
    if (queueSubscribe(listed) != VASK_OK) {
        // Nothing would ever be sent for it: not listed, so the caller knows.
        m_entries->remove(listed);
        delete listed;
        return VASK_ERR_FAILURE;
    }
    return VASK_OK;
}

void CclGenaSubscriptionManager::waitIdle(Entry* entry)
{
    while (entry->executing > 0 || entry->busy > 0) {
        if (entry->executing > 0) {
            // Again on every round: the step may not have made its request at the first try.
            entry->sub->Cancel();
        }
        PplCondTimedWait(&m_idle, m_mutex.GetPplMutex(), 100);
    }
}

void CclGenaSubscriptionManager::RemoveGenaSubscription(CclGenaSubscription* sub)
{
    if (sub == nullptr) {
        return;
    }
    Entry* entry = nullptr;
    {
        VaskMutexGuard guard(m_mutex);
        entry = findBySub(sub);
        if (entry == nullptr) {
            return;
        }
        m_entries->remove(entry);
        entry->listed = false;
        waitIdle(entry);
        entry->renewalScheduled = false;
        sub->SetTimerTask(nullptr);
    }
    // Without our mutex: Cancel waits for a renewal that runs now, which finds the id gone.
    m_timer.Cancel(TimerTaskHandler, entry->renewal.get(), TimerTaskCancelHandler);
    delete entry;
    // Nothing runs for it any more: it leaves the GENA control point now, so that deleting
    // it later never reaches a GENA control point its owner has freed meanwhile.
    sub->Detach();
}

int CclGenaSubscriptionManager::Execute(CclGenaSubscription* sub)
{
    m_mutex.Lock();
    Entry* entry = findBySub(sub);
    if (entry == nullptr) {
        m_mutex.Unlock();
        return VASK_OK;
    }
    return runStep(entry);
}

int CclGenaSubscriptionManager::ExecuteTask(uint64_t id, bool renewal)
{
    m_mutex.Lock();
    Entry* entry = findById(id);
    if (entry == nullptr) {
        m_mutex.Unlock();
        return VASK_OK;
    }
    if (renewal) {
        // Cleared when it starts, so a later device event or removal does not cancel it twice.
        if (!entry->renewalScheduled) {
            m_mutex.Unlock();
            return VASK_OK;
        }
        entry->renewalScheduled = false;
        entry->sub->SetTimerTask(nullptr);
    }
    return runStep(entry);
}

int CclGenaSubscriptionManager::runStep(Entry* entry)
{
    // Entered with m_mutex held; returns with it released.
    if (entry->executing > 0) {
        entry->subscribeAgain = true;
        m_mutex.Unlock();
        return VASK_OK;
    }
    ++entry->executing;
    m_mutex.Unlock();

    bool requeue = false;
    const int exchange = entry->sub->Execute(&requeue);

    int result = VASK_OK;
    m_mutex.Lock();
    const int state = entry->sub->GetState();
    if (entry->listed) {
        if (state == CclGenaSubscription::STATE_SUBSCRIBED && exchange == VASK_OK) {
            if (!entry->renewalScheduled) {
                const int delayMs = entry->sub->GetResubTimeout() * 1000; // at most one day
                if (m_timer.Schedule(TimerTaskHandler, entry->renewal.get(), delayMs, TimerTaskCancelHandler,
                                     -1) == VASK_OK) {
                    entry->renewalScheduled = true;
                    entry->sub->SetTimerTask(entry->renewal.get());
                } else {
                    UPNP_LOG(UPNP_LOG_WARN, "renewal of %s not scheduled", entry->sub->GetUDN());
                }
            }
        } else if ((requeue || entry->subscribeAgain) && state == CclGenaSubscription::STATE_NOT_SUBSCRIBED) {
            result = queueSubscribe(entry);
            if (result == VASK_ERR_FAILURE) {
                result = VASK_OK; // refused by the full queue: logged, state 0 kept
            }
        }
    }
    entry->subscribeAgain = false;
    --entry->executing;
    PplCondBroadCast(&m_idle);
    m_mutex.Unlock();
    return result;
}

void CclGenaSubscriptionManager::DeviceListUpdated(CclDeviceListEvent event, CclDevice const& device)
{
    listUpdated(event, device);
}

void CclGenaSubscriptionManager::listUpdated(CclDeviceListEvent event, CclDevice const& device)
{
    const char* udn = device.GetUDN();
    if (udn == nullptr) {
        return;
    }
    const bool gone =
        event == CCL_DEVICE_LIST_REMOVED ||
        (event == CCL_DEVICE_LIST_UPDATED && device.GetDeviceState() == CCL_DEVICE_STATE_INACTIVE);
    const bool back = event == CCL_DEVICE_LIST_ADDED || (event == CCL_DEVICE_LIST_UPDATED &&
                                                         device.GetDeviceState() == CCL_DEVICE_STATE_ACTIVE);
    if (!gone && !back) {
        return; // network down (3) or error (4): subscriptions are left as they are
    }
    struct Work {
        Entry* entry;
        bool cancelRenewal;
        VaskString newUrl;
    };
    std::unique_ptr<Work[]> work;
    int count = 0;
    {
        VaskMutexGuard guard(m_mutex);
        if (!m_entries || m_entries->isEmpty()) {
            return;
        }
        work.reset(new (std::nothrow) Work[m_entries->size()]);
        if (!work) {
            return;
        }
        for (int i = 0; i < m_entries->size(); ++i) {
            Entry* entry = m_entries->get(i);
            const char* subUdn = entry->sub->GetUDN();
            if (subUdn == nullptr || strcmp(subUdn, udn) != 0) {
                continue;
            }
            VaskString newUrl(VaskString::NONE);
            if (back) {
                const int state = entry->sub->GetState();
                if (state == CclGenaSubscription::STATE_CANCELLED) {
                    continue;
                }
                UpnpCpService* service = CclServiceHandler::FindService(device, entry->sub->GetServiceType(),
                                                                        entry->sub->GetServiceVersion());
                const char* url = service != nullptr ? service->GetEventSubURL() : nullptr;
                const bool moved =
                    url != nullptr && url[0] != '\0' && !(entry->sub->GetCurrentEventSubURL() == url);
                // A live subscription at the same address stays as it is (a new friendly
                // name or MAC is no reason to subscribe again).
                if (state == CclGenaSubscription::STATE_SUBSCRIBED && !moved) {
                    continue;
                }
                if (moved) {
                    newUrl = url;
                }
            }
            work[count].entry = entry;
            work[count].cancelRenewal = entry->renewalScheduled;
            work[count].newUrl = newUrl;
            entry->renewalScheduled = false;
            ++entry->busy;
            ++count;
        }
    }
    for (int i = 0; i < count; ++i) {
        Entry* entry = work[i].entry;
        if (work[i].cancelRenewal) {
            // Without our mutex: waits for a renewal running on the timer thread.
            m_timer.Cancel(TimerTaskHandler, entry->renewal.get(), TimerTaskCancelHandler);
            entry->sub->SetTimerTask(nullptr);
        }
        bool queue = false;
        if (gone) {
            entry->sub->DeviceStateChanged(CclGenaSubscription::DEVICE_GONE);
        } else {
            if (!work[i].newUrl.IsNull()) {
                entry->sub->SetNextEventSubURL(work[i].newUrl.CStr());
            }
            queue = entry->sub->DeviceStateChanged(CclGenaSubscription::DEVICE_BACK);
        }
        VaskMutexGuard guard(m_mutex);
        if (queue && entry->listed) {
            if (entry->executing > 0) {
                entry->subscribeAgain = true;
            } else {
                queueSubscribe(entry);
            }
        }
        --entry->busy;
        PplCondBroadCast(&m_idle);
    }
}

void CclGenaSubscriptionManager::TimerTaskHandler(void* task, PplTime const&)
{
    if (task != nullptr) {
        static_cast<cclGenaTask*>(task)->Run();
    }
}

void CclGenaSubscriptionManager::TimerTaskCancelHandler(void*, PplTime const&) {}
