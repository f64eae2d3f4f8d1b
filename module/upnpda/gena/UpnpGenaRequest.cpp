// GENA exchanges of the subscriber side and the checks of a device's answer.
#include "UpnpGenaRequest.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "UpnpGenaControlPoint.h"
#include "UpnpGenaSubscription.h"
#include "UpnpStatus.h"

// Carries out one SUBSCRIBE, renewal or UNSUBSCRIBE for a subscription and keeps the control
// point's table in step with the outcome. Execute checks its arguments, claims the request through
// begin, copies the X-AV values for the client and then runs subscribe or unsubscribe. Three flags
// under the mutex tie it to Cancel, which may come from another thread before or during the
// exchange. A request object serves once: when finished, it refuses another Execute.
UpnpGenaRequest::UpnpGenaRequest(RequestMethod method, upnpHttpClient* client)
    : m_method(method), m_client(client != nullptr ? client : new (std::nothrow) upnpHttpClient()),
      m_inProgress(false), m_finished(false), m_cancelled(false)
{
}

UpnpGenaRequest::~UpnpGenaRequest() {}

bool UpnpGenaRequest::ParseGrantedTimeout(const char* value, int* seconds)
{
    if (value == nullptr || strncmp(value, "Second-", 7) != 0) {
        return false;
    }
    const char* rest = value + 7;
    if (strcmp(rest, "infinite") == 0) {
        *seconds = -1;
        return true;
    }
    // At most ten digits keep n below 10000000000, so the loop cannot overflow its 64 bits.
    // Leading zeros count towards the ten.
    if (*rest == '\0' || strlen(rest) > 10) {
        return false;
    }
    unsigned long long n = 0;
    for (const char* p = rest; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
        n = n * 10 + (unsigned long long)(*p - '0');
    }
    if (n > 0xFFFFFFFFull) {
        return false;
    }
    // The number is read as a signed 32-bit value: 1800 stays 1800, 4294967295 becomes -1 and
    // counts as infinite, 2147483648 becomes negative and is refused, and so is 0.
    int32_t signedValue = (int32_t)(uint32_t)n;
    if (signedValue == 0 || signedValue < -1) {
        return false;
    }
    *seconds = signedValue;
    return true;
}

bool UpnpGenaRequest::begin(int* result)
{
    VaskMutexGuard guard(m_mutex);
    // A Cancel that came before Execute takes effect here, before anything is sent.
    if (m_cancelled) {
        m_finished = true;
        *result = VASK_ERR_CANCELLED;
        return false;
    }
    if (m_inProgress || m_finished) {
        m_finished = true;
        *result = VASK_ERR_STATE;
        return false;
    }
    m_inProgress = true;
    return true;
}

void UpnpGenaRequest::end()
{
    VaskMutexGuard guard(m_mutex);
    m_inProgress = false;
    m_finished = true;
}

int UpnpGenaRequest::Execute(UpnpGenaControlPoint* cp, UpnpGenaSubscription* s)
{
    // Ends a request that fails its checks. Marking it finished makes a later Cancel return
    // VASK_ERR_FAILURE and a later Execute VASK_ERR_STATE.
    auto finish = [this](int code) {
        VaskMutexGuard guard(m_mutex);
        m_finished = true;
        return code;
    };
    if (cp == nullptr || s == nullptr) {
        return finish(VASK_ERR_INVALID);
    }
    if (s->GetEventSubURL() == nullptr || s->GetCallbackPath() == nullptr) {
        return finish(VASK_ERR_STATE);
    }
    if ((m_method == REQUEST_RENEW || m_method == REQUEST_UNSUBSCRIBE) && s->GetSID() == nullptr) {
        return finish(VASK_ERR_INVALID);
    }
    // A renewal needs the subscription to be in the table still, under its present SID; one that
    // was removed must subscribe anew.
    if (m_method == REQUEST_RENEW && cp->GetSubscription(s->GetSID()) != s) {
        return finish(VASK_ERR_STATE);
    }
    if (m_method != REQUEST_SUBSCRIBE && m_method != REQUEST_RENEW && m_method != REQUEST_UNSUBSCRIBE) {
        return finish(VASK_ERR_STATE);
    }
    if (!m_client) {
        return finish(VASK_ERR_NO_MEMORY);
    }
    int result = VASK_OK;
    if (!begin(&result)) {
        return result;
    }
    char* physicalUnitInfo = nullptr;
    char* clientInfo = nullptr;
    result = cp->CopyXAvValues(&physicalUnitInfo, &clientInfo);
    // Kept in members, not locals, so the pointers handed to the client stay valid beyond this
    // call. After a failed copy both are null.
    m_physicalUnitInfo.reset(physicalUnitInfo);
    m_clientInfo.reset(clientInfo);
    if (result != VASK_OK) {
        end();
        return result;
    }
    m_client->SetXAvPhysicalUnitInfo(m_physicalUnitInfo.get());
    m_client->SetXAvClientInfo(m_clientInfo.get());
    if (m_method == REQUEST_UNSUBSCRIBE) {
        result = unsubscribe(cp, s);
    } else {
        result = subscribe(cp, s, m_method == REQUEST_RENEW);
    }
    end();
    return result;
}

int UpnpGenaRequest::subscribe(UpnpGenaControlPoint* cp, UpnpGenaSubscription* s, bool renewal)
{
    if (!renewal) {
        // Entered before the SUBSCRIBE is sent, so that an initial event overtaking the response
        // finds the entry through subscribeInFlight. Every failure below must therefore take it
        // out again.
        int added = cp->AddSubscription(s);
        if (added != VASK_OK) {
            return added;
        }
    }
    VaskHttpResponse* response = nullptr;
    // A renewal names its SID and sends no callback path; a first SUBSCRIBE does the opposite.
    int result = renewal ? m_client->Subscribe(s->GetEventSubURL(), nullptr, s->GetSID(), s->GetTimeout(), cp,
                                               &response)
                         : m_client->Subscribe(s->GetEventSubURL(), s->GetCallbackPath(), nullptr,
                                               s->GetTimeout(), cp, &response);
    const int failure = renewal ? (int)UPNP_ERR_GENA_RENEW_FAILED : (int)VASK_ERR_FAILURE;
    if (result != VASK_OK) {
        // A failed renewal also drops the subscription from the table, so its events are no longer
        // delivered.
        cp->RemoveSubscription(s);
        return result == VASK_ERR_CANCELLED ? (int)VASK_ERR_CANCELLED : failure;
    }
    const int status = m_client->GetStatusCode();
    int timeout = 0;
    const char* sid = m_client->GetResponseHeader("SID");
    // StoreGrant stands last in the chain, so nothing is stored unless status, SERVER, TIMEOUT and
    // SID have all passed, and timeout is already filled in when it is used.
    if (status < 200 || status > 299 || m_client->GetResponseHeader("SERVER") == nullptr ||
        !ParseGrantedTimeout(m_client->GetResponseHeader("TIMEOUT"), &timeout) || sid == nullptr ||
        strlen(sid) < 5 || strncmp(sid, "uuid:", 5) != 0 || cp->StoreGrant(s, sid, timeout) != VASK_OK) {
        cp->RemoveSubscription(s);
        return failure;
    }
    return VASK_OK;
}

int UpnpGenaRequest::unsubscribe(UpnpGenaControlPoint* cp, UpnpGenaSubscription* s)
{
    VaskHttpResponse* response = nullptr;
    int result = m_client->UnSubscribe(s->GetEventSubURL(), s->GetSID(), &response);
    // Removed whatever the device answered, so an unreachable device cannot keep the entry alive.
    // Until this point its events are still delivered.
    int removed = cp->RemoveSubscription(s);
    if (result == VASK_OK) {
        return removed == VASK_OK ? (int)VASK_OK : (int)VASK_ERR_FAILURE;
    }
    return result == VASK_ERR_CANCELLED ? (int)VASK_ERR_CANCELLED : (int)VASK_ERR_FAILURE;
}

int UpnpGenaRequest::Cancel()
{
    VaskMutexGuard guard(m_mutex);
    if (m_finished) {
        return VASK_ERR_FAILURE;
    }
    if (m_cancelled) {
        return VASK_ERR_CANCELLED;
    }
    m_cancelled = true;
    // Without an exchange under way, setting the flag is enough, as begin reads it later.
    if (!m_inProgress || !m_client) {
        return VASK_OK;
    }
    // Called with the mutex held, so end has to wait and the request cannot become finished in the
    // middle of the cancel.
    int result = m_client->Cancel();
    return result == VASK_OK || result == VASK_ERR_NO_MEMORY ? result : (int)VASK_ERR_CANCELLED;
}
