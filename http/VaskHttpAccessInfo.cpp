// The per-request record of the access check.
#include "VaskHttpAccessInfo.h"

#include "VaskStatus.h"

// Carries one request's pointers and the results of its access check between creator and access
// control.
VaskHttpAccessInfo::VaskHttpAccessInfo(VaskHttpRequest* request, VaskHttpResponse* response,
                                       const VaskAddress* clientAddress, const VaskAddress* localAddress)
    : m_request(request), m_response(response), m_clientAddress(clientAddress), m_localAddress(localAddress),
      m_macAddress(), m_responseSent(false), m_bodyDropLimit(m_NO_DROP_LIMIT)
{
}

VaskHttpAccessInfo::~VaskHttpAccessInfo() {}

int VaskHttpAccessInfo::SetMacAddress(const char* mac)
{
    m_macAddress = (mac != nullptr) ? mac : "";
    // A null string after the assignment is reported as lack of memory; the reset first leaves the
    // member an empty string.
    if (m_macAddress.IsNull()) {
        m_macAddress = VaskString();
        return VASK_ERR_NO_MEMORY;
    }
    return VASK_OK;
}
