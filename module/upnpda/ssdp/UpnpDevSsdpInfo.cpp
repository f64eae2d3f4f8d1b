// M-SEARCH reader of the SSDP device.
#include "UpnpDevSsdpInfo.h"

#include <arpa/inet.h>
#include <string.h>

#include <memory>
#include <new>

#include "UpnpStatus.h"
#include "upnpSsdpBase.h"

// Turns one M-SEARCH datagram into a heap record, or refuses it with an error code. The text is
// cut in place at each CRLF and fed line by line to the record's own request object, which then
// answers the checks on method, URI, version and headers. MX and the sender's address are stored
// only after those checks pass, so a caller never sees a half-filled record.
UpnpDevSsdpInfo::UpnpDevSsdpInfo() : m_mx(0), m_port(-1)
{
    m_ipAddress[0] = '\0';
}

UpnpDevSsdpInfo::~UpnpDevSsdpInfo() {}

namespace
{

// A null value matches nothing, so an absent header is refused like a wrong one. The comparison is
// exact, including case.
bool equalsAny(const char* value, const char* a, const char* b)
{
    return value != nullptr && (strcmp(value, a) == 0 || strcmp(value, b) == 0);
}

// Decimal MX of at least 1; values above the cap become the cap. False for anything else.
bool readMx(const char* value, int* mx)
{
    if (value == nullptr || *value == '\0') {
        return false;
    }
    long long number = 0;
    for (const char* p = value; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
        // Growth stops once the number passes the cap, so a long digit string cannot overflow:
        // "99999" stays at 999 and becomes 120. The loop still runs on to the end, so "999x" is
        // refused.
        if (number <= UpnpDevSsdpInfo::m_MAX_MX) {
            number = number * 10 + (*p - '0');
        }
    }
    if (number < 1) {
        return false;
    }
    *mx = number > UpnpDevSsdpInfo::m_MAX_MX ? UpnpDevSsdpInfo::m_MAX_MX : static_cast<int>(number);
    return true;
}

} // namespace

UpnpDevSsdpInfo* UpnpDevSsdpInfo::ParseSearchRequest(char* text, const sockaddr_in& sender, int* error)
{
    int ignored = 0;
    int& rc = error != nullptr ? *error : ignored;
    // Set in advance, so each plain null return below reports a malformed request.
    rc = VASK_ERR_MALFORMED;
    if (text == nullptr) {
        return nullptr;
    }
    std::unique_ptr<UpnpDevSsdpInfo> record(new (std::nothrow) UpnpDevSsdpInfo);
    if (!record || !record->m_request.IsMemoryAllocated()) {
        rc = VASK_ERR_NO_MEMORY;
        return nullptr;
    }
    VaskHttpRequest& request = record->m_request;
    char* end = strstr(text, "\r\n");
    if (end == nullptr) {
        return nullptr;
    }
    *end = '\0';
    int step = request.ParseRequestLine(text, end - text);
    if (step != VASK_OK) {
        rc = step == VASK_ERR_NO_MEMORY ? step : VASK_ERR_MALFORMED;
        return nullptr;
    }
    // The step of 2 skips the CR, now a NUL, and the LF. Only the parser's end-of-header result
    // leaves the loop for the checks; a datagram that runs out of CRLFs first is refused.
    for (char* cursor = end + 2;; cursor = end + 2) {
        end = strstr(cursor, "\r\n");
        if (end == nullptr) {
            return nullptr;
        }
        *end = '\0';
        step = request.ParseHeader(cursor, end - cursor);
        if (step == VASK_ERR_END_OF_HEADER) {
            break;
        }
        if (step != VASK_OK) {
            rc = step == VASK_ERR_NO_MEMORY ? step : VASK_ERR_MALFORMED;
            return nullptr;
        }
    }
    int mx = 0;
    // Host passes with or without the port, and MAN with or without its quotes. ST only has to be
    // present; its value is not judged here.
    if (request.GetMethod() == nullptr || strcmp(request.GetMethod(), "M-SEARCH") != 0 ||
        request.GetURI() == nullptr || strcmp(request.GetURI(), "*") != 0 ||
        request.GetVersion() != VASK_HTTP_VERSION_1_1 ||
        !equalsAny(request.GetHeader("Host"), upnpSsdpBase::m_HOST_VALUE, upnpSsdpBase::m_MULTICAST_GROUP) ||
        !equalsAny(request.GetHeader("MAN"), "\"ssdp:discover\"", "ssdp:discover") ||
        request.GetHeader("ST") == nullptr || !readMx(request.GetHeader("MX"), &mx)) {
        return nullptr;
    }
    record->m_mx = mx;
    if (inet_ntop(AF_INET, &sender.sin_addr, record->m_ipAddress, sizeof record->m_ipAddress) == nullptr) {
        return nullptr;
    }
    record->m_port = ntohs(sender.sin_port);
    rc = VASK_OK;
    return record.release();
}
