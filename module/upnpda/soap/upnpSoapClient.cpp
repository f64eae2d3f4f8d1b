// One SOAP call: request, POST or M-POST, response body, and the response or fault reader.
#include "upnpSoapClient.h"

#include <new>

#include "UpnpStatus.h"
#include "VaskXmlSchemaParser.h"
#include "upnpHttpCommon.h"
#include "upnpSoapErrorResponseSchema.h"
#include "upnpSoapRequest.h"
#include "upnpSoapResponseSchema.h"

namespace
{
// A document that is not XML is a malformed SOAP body; the reader's own verdict comes first.
int ReaderResult(int parsed, int recorded)
{
    // The schema's own status is tested first because it is the more exact one: if the reader
    // recorded 2002 and the parser also failed, 2002 is what the caller gets.
    if (recorded != VASK_OK) {
        return recorded;
    }
    // Folds the hundred parser codes from VASK_ERR_XML_FIRST to VASK_ERR_XML_FIRST + 99 into 4405;
    // a code outside that range, success included, passes through unchanged.
    if (parsed >= VASK_ERR_XML_FIRST && parsed <= VASK_ERR_XML_FIRST + 99) {
        return UPNP_ERR_SOAP_MALFORMED;
    }
    return parsed;
}
} // namespace

upnpSoapClient::upnpSoapClient() : m_out(nullptr) {}

upnpSoapClient::~upnpSoapClient()
{
    Finalize();
}

// May be called again: an existing client is kept. A new one that reports failed allocation is
// dropped, so a non-null m_http means a usable client, which is what the other methods test.
int upnpSoapClient::Initialize()
{
    if (m_http) {
        return VASK_OK;
    }
    m_http.reset(new (std::nothrow) upnpHttpClient());
    if (!m_http || !m_http->IsMemoryAllocated()) {
        m_http.reset();
        return VASK_ERR_NO_MEMORY;
    }
    return VASK_OK;
}

int upnpSoapClient::Finalize()
{
    freeResults();
    m_http.reset();
    return VASK_OK;
}

// The argument texts must go while m_response still exists, since it holds the only list of them.
// m_out holds copies of the same pointers, so only the array itself is deleted. Everything is null
// afterwards, so repeated calls do no harm.
void upnpSoapClient::freeResults()
{
    if (m_response) {
        m_response->RemoveAllArguments(true);
    }
    m_response.reset();
    m_fault.reset();
    delete[] m_out;
    m_out = nullptr;
}

// Builds the body once and posts it, leaving the status and response in m_http for SendRequest.
// VASK_OK means only that an exchange took place; the HTTP status may still be an error.
int upnpSoapClient::handleRequest(const char* host, int port, const char* path, const char* serviceType,
                                  const char* actionName, const UpnpArgument* in, int inCount)
{
    // The headers set so far (the X-AV values) survive the M-POST retry.
    int result = m_http->ClearRequestHeader(upnpHttpClient::PROTECT);
    if (result != VASK_OK) {
        return result;
    }
    std::unique_ptr<upnpSoapRequest> request(new (std::nothrow) upnpSoapRequest());
    if (!request || !request->IsMemoryAllocated()) {
        return VASK_ERR_NO_MEMORY;
    }
    result = request->SetActionName(actionName);
    if (result == VASK_OK) {
        result = request->SetServiceType(serviceType);
    }
    // The loop condition carries the result, so the first argument that fails ends the loop and
    // also skips Serialize.
    for (int i = 0; result == VASK_OK && i < inCount; ++i) {
        result = request->AddArgument(in[i].name, in[i].value);
    }
    char* text = nullptr;
    unsigned long length = 0;
    if (result == VASK_OK) {
        result = request->Serialize(MAX_BODY_LENGTH, &text, &length);
    }
    // Takes ownership before the result is checked, so each return below releases the text; it is
    // null when Serialize was not reached.
    std::unique_ptr<char[]> body(text);
    if (result != VASK_OK) {
        return result;
    }
    result = m_http->Post(upnpHttpClient::POST, host, port, path, serviceType, actionName, body.get(),
                          static_cast<int>(length));
    // A 405 leads to one retry as M-POST with the same body. Clearing the unprotected headers
    // first keeps those of the first attempt out of the second. A second 405 is not retried and
    // reaches the caller as the status.
    if (result == VASK_OK && m_http->GetStatusCode() == 405) {
        result = m_http->ClearRequestHeader(upnpHttpClient::CLEAR_UNPROTECTED);
        if (result == VASK_OK) {
            result = m_http->Post(upnpHttpClient::M_POST, host, port, path, serviceType, actionName,
                                  body.get(), static_cast<int>(length));
        }
    }
    return result;
}

int upnpSoapClient::handleResponse(const char* body, const char* serviceType, const char* actionName,
                                   UpnpArgument** out, int* outCount)
{
    m_response.reset(new (std::nothrow) upnpSoapResponse());
    if (!m_response || !m_response->IsMemoryAllocated()) {
        m_response.reset();
        return VASK_ERR_NO_MEMORY;
    }
    int result;
    {
        // The parser is declared after the schema it points to, so it is destroyed first.
        upnpSoapResponseSchema schema(m_response.get(), serviceType, actionName, RESPONSE_TEXT_SIZE);
        VaskXmlSchemaParser parser;
        parser.SetSchema(&schema);
        const int parsed = parser.Parse(body);
        result = ReaderResult(parsed, schema.GetStatus());
    }
    if (result != VASK_OK) {
        return result;
    }
    // Well-formed XML can still lack the action element; a response that left either name unset is
    // treated as malformed.
    if (!m_response->GetServiceType() || !m_response->GetActionName()) {
        return UPNP_ERR_SOAP_MALFORMED;
    }
    const unsigned int count = m_response->GetArgumentNum();
    // With no arguments m_out stays null from freeResults, and the call succeeds with a null array
    // and a count of 0.
    if (count >= 1) {
        m_out = new (std::nothrow) UpnpArgument[count];
        if (!m_out) {
            return VASK_ERR_NO_MEMORY;
        }
        for (unsigned int i = 0; i < count; ++i) {
            // Copies the name and value pointers, not the texts, so m_response has to live as long
            // as m_out.
            m_out[i] = *m_response->GetArgument(i);
        }
    }
    *out = m_out;
    *outCount = static_cast<int>(count);
    return VASK_OK;
}

int upnpSoapClient::handleErrorResponse(const char* body, int status, int* errorCode,
                                        const char** errorDescription)
{
    m_fault.reset(new (std::nothrow) upnpSoapErrorResponse());
    if (!m_fault) {
        return VASK_ERR_NO_MEMORY;
    }
    int result;
    {
        upnpSoapErrorResponseSchema schema(m_fault.get(), FAULT_TEXT_SIZE);
        VaskXmlSchemaParser parser;
        parser.SetSchema(&schema);
        const int parsed = parser.Parse(body);
        result = ReaderResult(parsed, schema.GetStatus());
    }
    if (result != VASK_OK) {
        return result;
    }
    // The fault starts with code -1 and no description, so this catches a missing element. It also
    // catches a negative code: "-5" is stored as -5 and ends here as 4405.
    if (m_fault->GetErrorCode() < 0 || !m_fault->GetErrorDescription()) {
        return UPNP_ERR_SOAP_MALFORMED;
    }
    *errorCode = m_fault->GetErrorCode();
    *errorDescription = m_fault->GetErrorDescription();
    // A fault that was read correctly still returns the HTTP status, for example 500, with the
    // UPnP code in errorCode. The description points into m_fault and ends with it.
    return status;
}

int upnpSoapClient::SendRequest(const char* host, int port, const char* path, const char* serviceType,
                                const char* actionName, const UpnpArgument* in, int inCount,
                                UpnpArgument** out, int* outCount, int* errorCode,
                                const char** errorDescription)
{
    // Bad arguments return before the outputs are touched; from here on each failure leaves them
    // cleared or filled.
    if (!host || !path || path[0] == '\0' || !serviceType || !actionName || !out || !outCount || !errorCode ||
        !errorDescription || inCount < 0 || (inCount > 0 && !in)) {
        return VASK_ERR_INVALID;
    }
    *errorCode = -1;
    *errorDescription = nullptr;
    *outCount = 0;
    *out = nullptr;
    if (!m_http) {
        return VASK_ERR_STATE;
    }
    freeResults(); // a caller that skipped FreeRequest
    int result = handleRequest(host, port, path, serviceType, actionName, in, inCount);
    if (result != VASK_OK) {
        return result;
    }
    const int status = m_http->GetStatusCode();
    const bool success = status >= 200 && status <= 299;
    const bool failure = status >= 500 && status <= 599;
    // Other statuses, such as 404, are returned as they are, without reading the body.
    if (!success && !failure) {
        return status;
    }
    char* text = nullptr;
    long length = 0;
    result = m_http->ReceiveResponseBody(&text, &length, BODY_TIMEOUT_MS, MAX_BODY_LENGTH);
    std::unique_ptr<char[]> body(text);
    if (result != VASK_OK) {
        return result;
    }
    // Tested before the Content-Type, so an empty 500 without that header still returns 500, with
    // errorCode left at -1.
    if (length == 0) {
        return success ? VASK_ERR_MALFORMED : status;
    }
    if (!upnpHttpCommon::CheckContentTypeHeader(m_http->GetResponseHeader("Content-Type"))) {
        return VASK_ERR_MALFORMED;
    }
    if (success) {
        return handleResponse(body.get(), serviceType, actionName, out, outCount);
    }
    return handleErrorResponse(body.get(), status, errorCode, errorDescription);
}

// Both parameters are ignored, because the instance tracks its own results. CLEAR_ALL also drops
// the protected headers, so values set for one call do not reach the next.
int upnpSoapClient::FreeRequest(UpnpArgument*, int)
{
    freeResults();
    if (m_http) {
        m_http->ClearRequestHeader(upnpHttpClient::CLEAR_ALL);
    }
    return VASK_OK;
}

int upnpSoapClient::Close()
{
    return m_http ? m_http->CloseConnection() : VASK_ERR_STATE;
}

int upnpSoapClient::Cancel()
{
    return m_http ? m_http->Cancel() : VASK_ERR_STATE;
}

int upnpSoapClient::SetRequestHeader(const char* name, const char* value)
{
    if (!name || !value) {
        return VASK_ERR_INVALID;
    }
    return m_http ? m_http->SetRequestHeader(name, value) : VASK_ERR_STATE;
}

// Without an HTTP client the value is null and the result is 2000, not the state error that
// SetRequestHeader gives.
int upnpSoapClient::GetResponseHeader(const char* name, const char** value)
{
    if (!name || !value) {
        return VASK_ERR_INVALID;
    }
    *value = m_http ? m_http->GetResponseHeader(name) : nullptr;
    return *value ? VASK_OK : VASK_ERR_FAILURE;
}

unsigned int upnpSoapClient::GetResponseHeaderNum()
{
    return m_http ? m_http->GetResponseHeaderNum() : 0;
}

const VaskHttpHeaderLine* upnpSoapClient::GetResponseHeaderLine(unsigned int index)
{
    return m_http ? m_http->GetResponseHeaderLine(index) : nullptr;
}
