// Subscribe and renewal steps of one application subscription, its state under its own
// mutex, and the hand-over of events and state changes to the application's listener.
#include "CclGenaSubscription.h"

#include <new>

#include "UpnpGenaControlPoint.h"
#include "UpnpGenaRequest.h"
#include "UpnpLog.h"
#include "VaskStatus.h"

CclGenaSubscription::CclGenaSubscription(const char* udn, UpnpGenaControlPoint* controlPoint)
    : UpnpGenaSubscription(this), m_mutex(VASK_LOCK_RANK_CCL_GENA_SUBSCRIPTION, "CclGenaSubscription"),
      m_udn(udn != nullptr ? udn : ""), m_state(STATE_NOT_SUBSCRIBED), m_request(nullptr),
      m_listener(nullptr), m_controlPoint(controlPoint), m_genericCP(nullptr), m_timerTask(nullptr),
      m_minimumTimeout(m_DEFAULT_MINIMUM_TIMEOUT), m_timeoutMargin(m_DEFAULT_TIMEOUT_MARGIN),
      m_nextEventSubURL(VaskString::NONE), m_serviceType(VaskString::NONE), m_serviceVersion(1)
{
}

CclGenaSubscription::~CclGenaSubscription()
{
    Detach();
}

int CclGenaSubscription::AttachGenericCP(UpnpGenericCP& genericCP)
{
    int rc = genericCP.AttachGenaClient(this);
    if (rc == 0) {
        VaskMutexGuard guard(m_mutex);
        m_genericCP = &genericCP;
    }
    return rc;
}

void CclGenaSubscription::Detach()
{
    UpnpGenericCP* generic = nullptr;
    {
        VaskMutexGuard guard(m_mutex);
        generic = m_genericCP;
    }
    // Through the generic control point when attached, so that its stop and this never both
    // detach; DetachGena has then run.
    if (generic != nullptr && generic->DetachGenaClient(this)) {
        return;
    }
    DetachGena();
}

void CclGenaSubscription::DetachGena()
{
    UpnpGenaControlPoint* controlPoint = nullptr;
    {
        VaskMutexGuard guard(m_mutex);
        controlPoint = m_controlPoint;
        m_controlPoint = nullptr;
        m_genericCP = nullptr;
    }
    // Outside our mutex: NOTIFY delivery takes the table mutex and then ours.
    if (controlPoint != nullptr) {
        controlPoint->RemoveSubscription(this);
    }
}

int CclGenaSubscription::GetState()
{
    VaskMutexGuard guard(m_mutex);
    return m_state;
}

void CclGenaSubscription::SetState(int state)
{
    VaskMutexGuard guard(m_mutex);
    if (m_state != STATE_CANCELLED) {
        m_state = state;
    }
}

void CclGenaSubscription::SetGenaEventListener(CclGenaEventListener* listener)
{
    VaskMutexGuard guard(m_mutex);
    m_listener = listener;
}

void CclGenaSubscription::SetMinimumTimeout(int seconds)
{
    VaskMutexGuard guard(m_mutex);
    m_minimumTimeout = seconds;
}

int CclGenaSubscription::GetMinimumTimeout()
{
    VaskMutexGuard guard(m_mutex);
    return m_minimumTimeout;
}

void CclGenaSubscription::SetTimeoutMargin(int seconds)
{
    VaskMutexGuard guard(m_mutex);
    m_timeoutMargin = seconds;
}

int CclGenaSubscription::GetTimeoutMargin()
{
    VaskMutexGuard guard(m_mutex);
    return m_timeoutMargin;
}

int CclGenaSubscription::ComputeResubTimeout(int granted, int minimum, int margin)
{
    // 64 bits: a large grant must not overflow, and a margin not below the timeout must
    // still leave a pause between renewals.
    int64_t base = granted < 0 ? 0 : granted;
    if (base < minimum) {
        base = minimum;
    }
    int64_t seconds = base - static_cast<int64_t>(margin);
    if (seconds < 1) {
        seconds = 1;
    }
    if (seconds > m_MAX_RESUB_TIMEOUT) {
        seconds = m_MAX_RESUB_TIMEOUT;
    }
    return static_cast<int>(seconds);
}

int CclGenaSubscription::GetResubTimeout()
{
    VaskMutexGuard guard(m_mutex);
    return ComputeResubTimeout(GetTimeout(), m_minimumTimeout, m_timeoutMargin);
}

int CclGenaSubscription::SetNextEventSubURL(const char* url)
{
    VaskString copy(url);
    if (url != nullptr && copy.IsNull()) {
        return VASK_ERR_NO_MEMORY;
    }
    VaskMutexGuard guard(m_mutex);
    m_nextEventSubURL = copy;
    return VASK_OK;
}

VaskString CclGenaSubscription::GetCurrentEventSubURL()
{
    VaskMutexGuard guard(m_mutex);
    if (!m_nextEventSubURL.IsNull()) {
        return m_nextEventSubURL;
    }
    return VaskString(GetEventSubURL());
}

int CclGenaSubscription::SetServiceType(const char* serviceType, int version)
{
    VaskString copy(serviceType);
    if (serviceType != nullptr && copy.IsNull()) {
        return VASK_ERR_NO_MEMORY;
    }
    m_serviceType = copy;
    m_serviceVersion = version;
    return VASK_OK;
}

int CclGenaSubscription::Execute(bool* requeue)
{
    bool again = false;
    int result = VASK_OK;
    int before = STATE_NOT_SUBSCRIBED;
    bool takeOut = false;
    UpnpGenaRequest* request = nullptr;
    UpnpGenaControlPoint* controlPoint = nullptr;
    {
        VaskMutexGuard guard(m_mutex);
        controlPoint = m_controlPoint; // null once detached: the exchange then fails
        before = m_state;
        if (before != STATE_NOT_SUBSCRIBED && before != STATE_SUBSCRIBED) {
            if (requeue != nullptr) {
                *requeue = false;
            }
            return VASK_ERR_FAILURE;
        }
        if (!m_nextEventSubURL.IsNull() && m_request == nullptr) {
            if (SetEventSubURL(m_nextEventSubURL.CStr()) == VASK_OK) {
                m_nextEventSubURL = VaskString(VaskString::NONE);
            }
        }
        std::unique_ptr<UpnpGenaRequest> made(new (std::nothrow) UpnpGenaRequest(
            before == STATE_SUBSCRIBED ? UpnpGenaRequest::REQUEST_RENEW
                                       : UpnpGenaRequest::REQUEST_SUBSCRIBE));
        if (!made || !made->IsMemoryAllocated()) {
            if (requeue != nullptr) {
                *requeue = false;
            }
            return VASK_ERR_NO_MEMORY;
        }
        request = made.release();
        m_request = request;
    }
    // Unlocked during the exchange: Cancel reaches the request, and events are delivered.
    result = request->Execute(controlPoint, this);
    {
        VaskMutexGuard guard(m_mutex);
        controlPoint = m_controlPoint;
        m_request = nullptr;
        delete request;
        const bool goneMeanwhile = m_state == STATE_CANCELLED || m_state == STATE_DEVICE_GONE;
        if (result == VASK_OK) {
            if (goneMeanwhile) {
                // The device went (or we were cancelled) during the exchange: no live grant.
                takeOut = true;
            } else {
                m_state = STATE_SUBSCRIBED;
                if (before == STATE_NOT_SUBSCRIBED && m_listener != nullptr && !m_udn.IsNull()) {
                    again = m_listener->StateChanged(m_udn.CStr(), CclGenaEventListener::SUBSCRIBED);
                }
            }
        } else if (result == VASK_ERR_CANCELLED) {
            m_state = STATE_CANCELLED;
        } else if (!goneMeanwhile) {
            m_state = STATE_NOT_SUBSCRIBED;
            if (m_listener != nullptr && !m_udn.IsNull()) {
                again = m_listener->StateChanged(m_udn.CStr(), before == STATE_SUBSCRIBED
                                                                   ? CclGenaEventListener::RENEW_FAILED
                                                                   : CclGenaEventListener::SUBSCRIBE_FAILED);
            }
        }
    }
    if (takeOut && controlPoint != nullptr) {
        controlPoint->RemoveSubscription(this);
    }
    if (requeue != nullptr) {
        *requeue = again;
    }
    return result;
}

void CclGenaSubscription::Cancel()
{
    VaskMutexGuard guard(m_mutex);
    if (m_request != nullptr) {
        m_request->Cancel();
    }
}

void CclGenaSubscription::Notify(const UpnpGenaEvent* event)
{
    if (event == nullptr) {
        return;
    }
    VaskMutexGuard guard(m_mutex);
    if (m_listener != nullptr && !m_udn.IsNull()) {
        m_listener->EventOccured(m_udn.CStr(), *event);
    }
}

bool CclGenaSubscription::DeviceStateChanged(int event)
{
    UpnpGenaControlPoint* controlPoint = nullptr;
    if (event == DEVICE_BACK) {
        {
            VaskMutexGuard guard(m_mutex);
            if (m_state == STATE_CANCELLED) {
                return false;
            }
            controlPoint = m_controlPoint;
        }
        // A grant at the old address is dead: out of the table, so the fresh SUBSCRIBE can
        // enter it again. Outside our mutex (NOTIFY delivery takes the table mutex first).
        if (controlPoint != nullptr) {
            controlPoint->RemoveSubscription(this);
        }
        VaskMutexGuard guard(m_mutex);
        if (m_state == STATE_CANCELLED) {
            return false;
        }
        m_state = STATE_NOT_SUBSCRIBED;
        if (m_listener != nullptr && !m_udn.IsNull()) {
            m_listener->StateChanged(m_udn.CStr(), CclGenaEventListener::DEVICE_BACK);
        }
        // Queued whatever the listener answers: a device that is back must be subscribed again.
        return true;
    }
    if (event == DEVICE_GONE) {
        {
            VaskMutexGuard guard(m_mutex);
            if (m_state == STATE_CANCELLED) {
                return false;
            }
            m_state = STATE_DEVICE_GONE;
            controlPoint = m_controlPoint;
        }
        // Outside our mutex: NOTIFY delivery takes the table mutex and then ours.
        if (controlPoint != nullptr) {
            controlPoint->RemoveSubscription(this);
        }
        VaskMutexGuard guard(m_mutex);
        if (m_listener != nullptr && !m_udn.IsNull()) {
            m_listener->StateChanged(m_udn.CStr(), CclGenaEventListener::DEVICE_REMOVED);
        }
    }
    return false;
}
