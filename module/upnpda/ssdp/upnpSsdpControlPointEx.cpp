// The repeated-search control point and its prepared M-SEARCH.
#include "upnpSsdpControlPointEx.h"

#include <stdio.h>

#include "UpnpStatus.h"

// Prepares one M-SEARCH at construction and writes it out on every createSearchRequest call. The
// constructor sets HOST, MAN, ST and MX and notes in m_memoryAllocated whether that worked;
// createSearchRequest adds the method, URI, version and the optional X-AV lines before building
// the text. Both work on the same m_request, so what one call adds is still there in the next.
upnpSsdpControlPointEx::upnpSsdpControlPointEx(const char* target, int mx, int ttl, UpnpSsdpCallback callback)
    : upnpSsdpControlPoint(callback), m_target(target), m_mx(mx), m_ttl(ttl), m_memoryAllocated(false)
{
    char mxText[16];
    snprintf(mxText, sizeof mxText, "%d", mx);
    m_memoryAllocated = m_request.IsMemoryAllocated() && (target == nullptr || !m_target.IsNull()) &&
                        m_request.SetHeader("HOST", m_HOST_VALUE) == VASK_OK &&
                        m_request.SetHeader("MAN", "\"ssdp:discover\"") == VASK_OK;
    if (m_memoryAllocated && target != nullptr) {
        m_request.SetHeader("ST", target); // an over-long target is simply left out
    }
    m_memoryAllocated = m_memoryAllocated && m_request.SetHeader("MX", mxText) == VASK_OK;
}

upnpSsdpControlPointEx::~upnpSsdpControlPointEx() {}

int upnpSsdpControlPointEx::createSearchRequest(const char*, int, char* buffer)
{
    if (m_request.SetMethod("M-SEARCH") != VASK_OK || m_request.SetURI("*") != VASK_OK) {
        return VASK_ERR_NO_MEMORY;
    }
    m_request.SetVersion(VASK_HTTP_VERSION_1_1);
    // An earlier call may have left this line in m_request, so it is added only while missing.
    if (GetXAvPhysicalUnitInfo() != nullptr && m_request.GetHeader("X-AV-Physical-Unit-Info") == nullptr) {
        m_request.SetHeader("X-AV-Physical-Unit-Info", GetXAvPhysicalUnitInfo());
    }
    if (GetXAvClientInfo() != nullptr && m_request.GetHeader("X-AV-Client-Info") == nullptr) {
        m_request.SetHeader("X-AV-Client-Info", GetXAvClientInfo());
    }
    return m_request.BuildHeader(buffer, m_SEND_BUFFER_SIZE);
}
