// The UPnP fault and its writer.
#include "upnpSoapErrorResponse.h"

#include <cstdio>
#include <new>

#include "UpnpStatus.h"
#include "VaskUtil.h"
#include "upnpSoapWireInternal.h"

// Holds one UPnP error and writes it as a SOAP fault. Code -1 and a null description mean "not
// set", and Serialize refuses to write until both are filled. It adds up the length of all pieces
// first, then allocates once and copies them in the same order.
upnpSoapErrorResponse::upnpSoapErrorResponse() : m_errorCode(-1), m_errorDescription(nullptr) {}

upnpSoapErrorResponse::~upnpSoapErrorResponse()
{
    delete[] m_errorDescription;
}

int upnpSoapErrorResponse::SetErrorDescription(const char* description)
{
    if (!description) {
        return VASK_ERR_INVALID;
    }
    delete[] m_errorDescription;
    m_errorDescription = vaskUtilStrDup(description);
    return m_errorDescription ? VASK_OK : VASK_ERR_NO_MEMORY;
}

int upnpSoapErrorResponse::Serialize(unsigned long maxLength, char** text, unsigned long* length) const
{
    using namespace upnpSoapWire;
    if (m_errorCode < 0 || !m_errorDescription) {
        return VASK_ERR_STATE;
    }
    if (!text || !length) {
        return VASK_ERR_INVALID;
    }
    *text = nullptr;
    // Negative codes were refused above, so at most 10 digits and the terminator are needed.
    char code[16];
    const int codeLength = snprintf(code, sizeof code, "%d", m_errorCode);
    const size_t descriptionLength = strlen(m_errorDescription);
    Length total;
    total.Add(Len(kHead) + Len(kFaultHead) + Len(kFaultMiddle) + Len(kFaultTail) + Len(kTail));
    total.Add(static_cast<uint64_t>(codeLength));
    total.Add(descriptionLength);
    if (!total.Fits()) {
        *length = 0;
        return VASK_ERR_NO_MEMORY;
    }
    *length = static_cast<unsigned long>(total.Total());
    // The needed length is already in *length and *text is null: with a limit of 500 and a total
    // of 620, the caller gets 620 and no buffer.
    if (total.Total() > maxLength) {
        return VASK_ERR_BUFFER_TOO_SMALL;
    }
    // The extra byte is for the terminator, which *length does not count.
    char* buffer = new (std::nothrow) char[total.Total() + 1];
    if (!buffer) {
        return VASK_ERR_NO_MEMORY;
    }
    char* out = Put(buffer, kHead, Len(kHead));
    out = Put(out, kFaultHead, Len(kFaultHead));
    out = Put(out, code, static_cast<size_t>(codeLength));
    out = Put(out, kFaultMiddle, Len(kFaultMiddle));
    out = Put(out, m_errorDescription, descriptionLength);
    out = Put(out, kFaultTail, Len(kFaultTail));
    out = Put(out, kTail, Len(kTail));
    *out = '\0';
    *text = buffer;
    return VASK_OK;
}
