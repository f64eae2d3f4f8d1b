// Fuzz target: the UPnP header value parsers (Content-Type, MAN, SOAPACTION, SID, CALLBACK,
// TIMEOUT, SEQ) on one text each; outputs are checked and always freed.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "UpnpStatus.h"
#include "upnpHttpCommon.h"

namespace
{

void Check(bool ok)
{
    if (!ok) {
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    const char* value = text.c_str(); // a NUL ends the text
    // Measured up to the first NUL, not taken from size, because the parsers see only that much
    // and the bounds below depend on it.
    const size_t length = strlen(value);

    (void)upnpHttpCommon::CheckContentTypeHeader(value);

    const char* ns = upnpHttpCommon::ParseManHeader(value);
    // A result must point into the value itself; its terminator counts, so an empty remainder
    // passes.
    Check(ns == nullptr || (ns >= value && ns <= value + length));

    char* type = nullptr;
    char* action = nullptr;
    int rc = upnpHttpCommon::ParseSoapActionHeader(value, &type, &action);
    if (rc == 0) {
        // The value must be at least three characters longer than both parts together: a type of
        // 10 and an action of 6 need 19 or more.
        Check(type != nullptr && action != nullptr && strlen(type) + strlen(action) + 3 <= length);
    } else {
        Check(rc == VASK_ERR_MALFORMED && type == nullptr && action == nullptr);
    }
    delete[] type;
    delete[] action;

    const char* sid = upnpHttpCommon::ParseSIDHeader(value);
    // The result is the argument pointer or null, not a new string, so there is nothing to free.
    Check(sid == nullptr || sid == value);

    char* host = nullptr;
    char* path = nullptr;
    int port = 0;
    rc = upnpHttpCommon::ParseCallbackHeader(value, &host, &port, &path);
    // The conditional binds last, so rc picks which whole condition applies. Port 0 is allowed,
    // and a failure must leave both strings null.
    Check(rc == 0 ? host != nullptr && path != nullptr && port >= 0 && port <= 65535
                  : host == nullptr && path == nullptr);
    Check(rc == 0 || rc == VASK_ERR_INVALID || rc == UPNP_ERR_URL_MALFORMED);
    upnpHttpCommon::FreeCallbackURL(&host, &path);

    (void)upnpHttpCommon::ParseTimeoutHeader(value);
    unsigned int seq = 0;
    (void)upnpHttpCommon::ParseSeqHeader(value, &seq);
    return 0;
}
