// Request kinds by method and local port.
#include "VaskDevNacAccessClassifierImpl.h"

#include <string.h>

namespace
{

// Neither argument may be null; Classify turns away a request without a method before it calls
// this.
bool is(const char* method, const char* name)
{
    return strcmp(method, name) == 0;
}

} // namespace

int VaskDevNacAccessClassifierImpl::Classify(VaskHttpAccessInfo const& info)
{
    const VaskHttpRequest* request = info.GetRequest();
    const char* method = request != nullptr ? request->GetMethod() : nullptr;
    if (method == nullptr) {
        return VASK_DEV_NAC_KIND_NONE;
    }
    const VaskAddress* local = info.GetLocalAddress();
    // A negative port has to go before the cast below: -1 would become 4294967295 and be compared
    // like a real port.
    if (local == nullptr || local->GetPort() < 0) {
        return VASK_DEV_NAC_KIND_NONE;
    }
    const unsigned int port = static_cast<unsigned int>(local->GetPort());
    if (port == m_SSDP_PORT && is(method, "M-SEARCH")) {
        return VASK_DEV_NAC_KIND_SEARCH;
    }
    // A method not named in this block falls through. If both configured ports were equal, GET
    // would still be a description request, but PUT would reach the streaming block and become
    // STREAM_OTHER.
    if (port == m_httpPort) {
        if (is(method, "HEAD") || is(method, "GET")) {
            return VASK_DEV_NAC_KIND_DESCRIPTION;
        }
        if (is(method, "POST") || is(method, "M-POST")) {
            return VASK_DEV_NAC_KIND_CONTROL;
        }
        if (is(method, "SUBSCRIBE") || is(method, "UNSUBSCRIBE")) {
            return VASK_DEV_NAC_KIND_EVENTING;
        }
    }
    if (port == m_streamingPort) {
        if (is(method, "HEAD") || is(method, "GET")) {
            return VASK_DEV_NAC_KIND_STREAM_GET;
        }
        if (is(method, "POST")) {
            return VASK_DEV_NAC_KIND_STREAM_POST;
        }
        return VASK_DEV_NAC_KIND_STREAM_OTHER;
    }
    return VASK_DEV_NAC_KIND_NONE;
}
