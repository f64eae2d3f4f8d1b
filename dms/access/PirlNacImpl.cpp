// The media server's access check: the app first, then the device access-control table.
#include "PirlNacImpl.h"

#include <stdio.h>
#include <string.h>

#include "PirlJniLog.h"
#include "VaskStatus.h"

using namespace _PirlNetworkAccessControlInterface;

namespace
{

// Replaces a null text with an empty one for the fields of the check record. It hands back the
// same pointer and makes no copy, so the result lives only as long as its source.
const char* orEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

// Both a request that is missing and a header that is missing come out as an empty text, so the
// app cannot tell the two apart.
const char* header(const VaskHttpAccessInfo& info, const char* name)
{
    const VaskHttpRequest* request = info.GetRequest();
    return orEmpty(request != nullptr ? request->GetHeader(name) : nullptr);
}

const char* ipOf(const VaskAddress* address)
{
    return address != nullptr ? address->GetIpAddress() : nullptr;
}

// Narrows the port to 16 bits only within 1 to 65535. A missing address, a negative number or
// 70000 gives 0, where a bare cast would turn 70000 into 4464.
uint16_t portOf(const VaskAddress* address)
{
    int port = address != nullptr ? address->GetPort() : 0;
    return port > 0 && port <= 65535 ? static_cast<uint16_t>(port) : 0;
}

// Two missing addresses do not count as equal, so a request whose addresses are unknown is not
// taken for a local one.
bool sameAddress(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && strcmp(a, b) == 0;
}

} // namespace

PirlNacImpl::PirlNacImpl(VaskDevNacAccessClassifier& classifier, VaskDeviceObserver* observer, int maxAllowed,
                         int maxDenied, int maxPending, unsigned int arpTimeoutMs, unsigned int arpRetries)
    : VaskDevNacImpl(classifier, observer, maxAllowed, maxDenied, maxPending, arpTimeoutMs, arpRetries),
      m_callback(nullptr), m_skipGettingMacAddress(false)
{
}

PirlNacImpl::~PirlNacImpl() {}

// Every return of CheckAccess goes through here, so the outcome is notified for allowed and denied
// requests alike, and before completeDenial finishes a refusal.
int PirlNacImpl::decided(VaskHttpAccessInfo& info, int result)
{
    NotifyAccessInfo(info, result);
    return result == VASK_ACCESS_ALLOWED ? result : completeDenial(info);
}

int PirlNacImpl::CheckAccess(VaskHttpAccessInfo& info)
{
    // A failed or skipped lookup leaves the MAC empty; the check goes on without it.
    if (!m_skipGettingMacAddress.load()) {
        (void)GetClientMacAddress(info);
    }
    const char* client = ipOf(info.GetClientAddress());
    const char* local = ipOf(info.GetLocalAddress());

    // The pointer is loaded once, so the null test and the call use the same callback even if
    // SetCallback stores another one meanwhile.
    IPirlDeviceNac* callback = m_callback.load();
    if (callback != nullptr) {
        const VaskHttpRequest* request = info.GetRequest();
        // The record lives on the stack and ends with this block, so the callback must not keep
        // its address after it returns.
        _ACCESS_CHECK_INFO check;
        check.clientMacAddress = info.GetMacAddress().Length() > 0 ? info.GetMacAddress().CStr() : "";
        check.clientIpAddress = orEmpty(client);
        check.clientPort = portOf(info.GetClientAddress());
        check.method = orEmpty(request != nullptr ? request->GetMethod() : nullptr);
        check.uri = orEmpty(request != nullptr ? request->GetURI() : nullptr);
        check.localIpAddress = orEmpty(local);
        check.localPort = portOf(info.GetLocalAddress());
        check.accessFromLocal = sameAddress(client, local);
        check.avClientInfo = header(info, "X-AV-Client-Info");
        check.physicalUnitInfo = header(info, "X-AV-Physical-Unit-Info");
        check.soapAction = header(info, "SOAPACTION");
        // A verdict of 0 or 1 ends the check at once: an app's allowance also skips the interface
        // check, local access and the table.
        switch (callback->CheckAccess(&check)) {
        case 0:
            return decided(info, VASK_ACCESS_ALLOWED);
        case 1:
            return decided(info, VASK_ERR_ACCESS_DENIED);
        default:
            break; // no verdict: the table decides
        }
    }

    // This runs before the local access test, so even a client on the same address is refused when
    // the interface is not registered.
    if (GetAccessedInterface(info, nullptr) < 0) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Accessed to not registered interface IP = [%s]", orEmpty(local));
        return decided(info, VASK_ERR_ACCESS_DENIED);
    }

    if (sameAddress(client, local)) {
        // Any result other than these two verdicts is no decision, and the request goes on to the
        // table like a remote one.
        int result = OfferLocalAccess(info);
        if (result == VASK_ACCESS_ALLOWED || result == VASK_ERR_ACCESS_DENIED) {
            return decided(info, result);
        }
    }

    // Without a MAC the client is keyed by its address: an empty key would make one client's
    // verdict every MAC-less client's.
    if (info.GetMacAddress().Length() == 0 && client != nullptr) {
        // The prefix takes 3 characters, an IPv4 text at most 15 and the terminator 1, so 19 of
        // the 32 bytes are used at most.
        char key[32];
        snprintf(key, sizeof(key), "%s%s", m_IP_KEY_PREFIX, client);
        // Going on after a failed store would leave the key empty, so the request is denied
        // instead.
        if (info.SetMacAddress(key) != VASK_OK) {
            return decided(info, VASK_ERR_ACCESS_DENIED);
        }
    }

    int result;
    // The result has no value until offerByKind reports success; a false return therefore sets the
    // denial before it is read.
    if (!offerByKind(info, &result)) {
        result = VASK_ERR_ACCESS_DENIED;
    }
    // Only an explicit allowance lets a request through.
    return decided(info, result == VASK_ACCESS_ALLOWED ? result : VASK_ERR_ACCESS_DENIED);
}
